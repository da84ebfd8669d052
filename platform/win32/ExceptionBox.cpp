// The exception box is a small window of our own rather than MessageBoxW: a message box disables
// its owner, and a disabled window hears no close request, while the main window's close must
// still end the program with the box open. So the forms stay enabled, and the box's own loop
// keeps their input from them instead.
#include "platform/win32/ExceptionBox.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

#include "platform/Forms.h"
#include "platform/ExceptionBoxLayout.h"
#include "platform/win32/ApplicationWindow.h"
#include "platform/win32/Process.h"
#include "platform/win32/Text.h"

namespace {

constexpr wchar_t BoxClass[] = L"TorvaniExceptionBox";

HWND openBox = nullptr;

// The box's only state: whether the user has dismissed it.
LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* dismissed = reinterpret_cast<bool*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
        if (dismissed != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            *dismissed = true;
        return 0;
    case WM_CLOSE:
        if (dismissed != nullptr)
            *dismissed = true;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterBoxClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = BoxProc;
        windowClass.hInstance = Instance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = BoxClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

bool IsInput(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_DEADCHAR;
}

// The forms take no input while the box is up. What the system does with a window's frame (its
// close box, moving it, Alt+F4 and the system menu) still goes through: a close request must.
bool KeptFromForms(const MSG& message, HWND box)
{
    return message.hwnd != nullptr && IsInput(message.message) && GetAncestor(message.hwnd, GA_ROOT) != box;
}

bool IsDismissKey(const MSG& message, HWND box)
{
    return message.message == WM_KEYDOWN && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) &&
           message.hwnd != nullptr && GetAncestor(message.hwnd, GA_ROOT) == box;
}

// However the box's loop ends, the box goes and the window active before it is active again.
struct TBoxWindow {
    HWND window = nullptr;
    HWND previousActive = nullptr;
    ~TBoxWindow()
    {
        openBox = nullptr;
        if (window != nullptr)
            DestroyWindow(window);
        if (previousActive != nullptr && IsWindow(previousActive))
            SetActiveWindow(previousActive);
    }
};

HWND CreateChild(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style, const TRect& rect,
                 int id, HFONT font)
{
    HWND child = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.Left, rect.Top,
                                 rect.Width(), rect.Height(), parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    if (child != nullptr)
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

} // namespace

HWND OpenExceptionBox()
{
    return openBox;
}

void ShowBox(const std::string& caption, const std::string& text)
{
    SetUpProcess();
    RegisterBoxClass();

    const std::wstring message = Widen(text);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    struct TFont {
        HFONT handle;
        ~TFont() { DeleteObject(handle); }
    } font{CreateFontIndirectW(&metrics.lfMessageFont)};

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    HGDIOBJ previousFont = SelectObject(screen, font.handle);
    RECT measured{0, 0, ExceptionBoxTextWidthLimit(dpi), 0};
    DrawTextW(screen, message.empty() ? L" " : message.c_str(), message.empty() ? 1 : static_cast<int>(message.size()),
              &measured, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(screen, previousFont);
    ReleaseDC(nullptr, screen);
    const TExceptionBoxLayout layout =
        LayOutExceptionBox(measured.right, measured.bottom, GetSystemMetrics(SM_CXICON), dpi);

    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT outer{0, 0, layout.Width, layout.Height};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;

    // Centred over the window it interrupts, or on the screen when there is none yet.
    HWND owner = MainWindow() != nullptr && IsWindowVisible(MainWindow()) ? MainWindow() : nullptr;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner != nullptr)
        GetWindowRect(owner, &area);
    const int x = CentredAt(area.left, area.right - area.left, width);
    const int y = CentredAt(area.top, area.bottom - area.top, height);

    bool dismissed = false;
    TBoxWindow shown;
    shown.previousActive = GetActiveWindow();
    shown.window = CreateWindowExW(exStyle | (owner == nullptr ? WS_EX_APPWINDOW : 0), BoxClass,
                                   Widen(caption).c_str(), style, x, y, width, height, owner, nullptr, Instance(),
                                   &dismissed);
    if (shown.window == nullptr) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    HWND icon = CreateChild(shown.window, L"STATIC", L"", SS_ICON, layout.Icon, -1, font.handle);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_HAND)), 0);
    CreateChild(shown.window, L"STATIC", message, SS_LEFT | SS_NOPREFIX, layout.Text, -1, font.handle);
    HWND ok = CreateChild(shown.window, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, layout.Button, IDOK,
                          font.handle);
    openBox = shown.window;
    ShowWindow(shown.window, SW_SHOW);
    SetForegroundWindow(shown.window);
    SetFocus(ok);

    // The box's own loop: it raises no idle event, so no frame runs while the box is up.
    MSG msg;
    while (!dismissed && !Application->Terminated()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            Application->Terminate();
            break;
        }
        if (got < 0)
            break;
        if (KeptFromForms(msg, shown.window))
            continue;
        if (IsDismissKey(msg, shown.window))
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
