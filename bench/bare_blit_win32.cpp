// torvani-bare-blit.exe: the yardstick for the Windows build's windowed frame rate, a bare Win32
// loop with nothing of the program in it, on a window and a page of the program's sizes: each
// frame BitBlts an 800 x 475 DIB section to the window and waits for GDI with GdiFlush, and
// dispatches whatever messages are waiting.
//
// With --await-screen each frame first reads a pixel of the screen, as the program does under
// Wine before each drawing: Wine hands the window's memory to the X server without waiting for it
// to be read, and only a round trip to the server makes sure the last frame left whole before the
// next is drawn into it. That loop is the fastest that shows only whole pages there.
//
//   torvani-bare-blit.exe [--frames N] [--await-screen]
//
// The last line on standard output is "frames N seconds S fps F", as torvani-frames prints it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;
constexpr int ClientWidth = 801;
constexpr int ClientHeight = 509;
constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvani-bare-blit: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 3200;
    bool awaitScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--await-screen") == 0)
            awaitScreen = true;
        else
            Fail("usage: torvani-bare-blit.exe [--frames N] [--await-screen]");
    }
    if (frames <= 0)
        Fail("the frame count must be positive");

    SetProcessDPIAware();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.style = CS_OWNDC;
    windowClass.lpszClassName = L"TorvaniBareBlit";
    if (!RegisterClassW(&windowClass))
        Fail("cannot register the window class");
    RECT outer{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRect(&outer, Style, FALSE);
    HWND window = CreateWindowW(L"TorvaniBareBlit", L"torvani-bare-blit", Style, 358, 272, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        Fail("cannot create the window");
    ShowWindow(window, SW_SHOWNORMAL);
    HDC dc = GetDC(window);
    HDC screen = awaitScreen ? GetDC(nullptr) : nullptr;
    if (awaitScreen && screen == nullptr)
        Fail("cannot get the screen's device context");

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), PageWidth, -PageHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC pageDc = CreateCompatibleDC(dc);
    if (page == nullptr || pageDc == nullptr)
        Fail("cannot create the page");
    SelectObject(pageDc, page);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < PageWidth * PageHeight; ++i)
        pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;

    const auto start = std::chrono::steady_clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (screen != nullptr)
            GetPixel(screen, 0, 0);
        BitBlt(dc, 0, 0, PageWidth, PageHeight, pageDc, 0, 0, SRCCOPY);
        GdiFlush();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames %ld seconds %.3f fps %.1f\n", frames, seconds, static_cast<double>(frames) / seconds);
    DestroyWindow(window);
    return 0;
}
