#include "platform/win32/Desktop.h"

#include "platform/Forms.h"
#include "platform/win32/Dpi.h"

namespace {

constexpr wchar_t ApplicationClass[] = L"TorvaniApplication";

HWND applicationWindow = nullptr;
HWND mainWindow = nullptr;
HWND openBox = nullptr;
bool mainHiddenByMinimize = false;

// The taskbar's side of the program: closing from there closes the main form, going down and
// coming back take the main form along, and whatever activates this window really means the
// main form, or the box in front of it.
LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (mainWindow != nullptr && wParam == SIZE_MINIMIZED && IsWindowVisible(mainWindow)) {
            ShowWindow(mainWindow, SW_HIDE);
            mainHiddenByMinimize = true;
        } else if (mainWindow != nullptr && wParam == SIZE_RESTORED && mainHiddenByMinimize) {
            mainHiddenByMinimize = false;
            ShowWindow(mainWindow, SW_SHOW);
        }
        return 0;
    case WM_CLOSE:
        if (mainWindow != nullptr)
            PostMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETFOCUS:
        if (openBox != nullptr)
            SetFocus(openBox);
        else if (mainWindow != nullptr && IsWindowVisible(mainWindow))
            SetFocus(mainWindow);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

void SetUpProcess()
{
    static const bool done = [] {
        // Without it the system reports 96 pixels per inch whatever the desktop uses, and
        // stretches the window's bitmap instead: the layout must scale with the real text.
        BecomeDpiAware();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ApplicationProc;
        windowClass.hInstance = Instance();
        windowClass.lpszClassName = ApplicationClass;
        RegisterClassExW(&windowClass);
        return true;
    }();
    (void)done;
}

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

std::wstring Widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

COLORREF ToColorRef(TColor color)
{
    if (color == clBtnFace)
        return GetSysColor(COLOR_BTNFACE);
    return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

HWND ApplicationWindow()
{
    if (applicationWindow == nullptr) {
        SetUpProcess();
        const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
        const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
        applicationWindow = CreateWindowExW(0, ApplicationClass, Widen(Application->Title()).c_str(),
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                                            x, y, 0, 0, nullptr, nullptr, Instance(), nullptr);
    }
    return applicationWindow;
}

void SetMainWindow(HWND window)
{
    mainWindow = window;
}

HWND MainWindow()
{
    return mainWindow;
}

HWND OpenExceptionBox()
{
    return openBox;
}

void SetOpenExceptionBox(HWND box)
{
    openBox = box;
}
