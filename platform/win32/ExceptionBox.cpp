// The exception box is a small window of our own rather than MessageBoxW: a message box disables
// its owner, and a disabled window hears no close request, while the main window's close must
// still end the program with the box open. So the forms stay enabled, and the box's own loop
// keeps their input from them instead.
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

#include "platform/Forms.h"
#include "platform/win32/Desktop.h"

namespace {

constexpr wchar_t BoxClass[] = L"TorvaniExceptionBox";
constexpr int Margin = 12;
constexpr int MaxTextWidth = 420;
constexpr int MinTextWidth = 160;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 25;

struct TBox {
    std::wstring text;
    HFONT font = nullptr;
    HICON icon = nullptr;
    RECT iconRect{};
    RECT textRect{};
    bool dismissed = false;
};

LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* box = reinterpret_cast<TBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (box == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        DrawIconEx(dc, box->iconRect.left, box->iconRect.top, box->icon, 0, 0, 0, nullptr, DI_NORMAL);
        HGDIOBJ previous = SelectObject(dc, box->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(dc, box->text.c_str(), static_cast<int>(box->text.size()), &box->textRect,
                  DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, previous);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            box->dismissed = true;
        return 0;
    case WM_CLOSE:
        box->dismissed = true;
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

// Closes the box at once if the loop it runs in is left by an exception or a quit.
struct TBoxWindow {
    HWND window = nullptr;
    HWND previousActive = nullptr;
    ~TBoxWindow()
    {
        SetOpenExceptionBox(nullptr);
        if (window != nullptr)
            DestroyWindow(window);
        if (previousActive != nullptr && IsWindow(previousActive))
            SetActiveWindow(previousActive);
    }
};

} // namespace

void ShowExceptionBox(const std::string& caption, const std::string& text)
{
    SetUpProcess();
    RegisterBoxClass();

    TBox box;
    box.text = Widen(text);
    box.icon = LoadIconW(nullptr, IDI_HAND);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    box.font = CreateFontIndirectW(&metrics.lfMessageFont);

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    const auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    HGDIOBJ previousFont = SelectObject(screen, box.font);
    RECT measured{0, 0, scaled(MaxTextWidth), 0};
    DrawTextW(screen, box.text.empty() ? L" " : box.text.c_str(), box.text.empty() ? 1 : static_cast<int>(box.text.size()),
              &measured, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(screen, previousFont);
    ReleaseDC(nullptr, screen);

    const int margin = scaled(Margin);
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int textWidth = std::max<int>(measured.right, scaled(MinTextWidth));
    const int textHeight = measured.bottom;
    const int bodyHeight = std::max(iconSize, textHeight);
    const int clientWidth = margin + iconSize + margin + textWidth + margin;
    const int clientHeight = margin + bodyHeight + margin + scaled(ButtonHeight) + margin;
    box.iconRect = {margin, margin + (bodyHeight - iconSize) / 2, margin + iconSize, margin + iconSize};
    box.textRect = {2 * margin + iconSize, margin + (bodyHeight - textHeight) / 2, 2 * margin + iconSize + textWidth,
                    margin + (bodyHeight - textHeight) / 2 + textHeight};

    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;

    // Centred over the window it interrupts, or on the screen when there is none yet.
    HWND owner = MainWindow() != nullptr && IsWindowVisible(MainWindow()) ? MainWindow() : nullptr;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner != nullptr)
        GetWindowRect(owner, &area);
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;

    TBoxWindow shown;
    shown.previousActive = GetActiveWindow();
    shown.window = CreateWindowExW(exStyle | (owner == nullptr ? WS_EX_APPWINDOW : 0), BoxClass,
                                   Widen(caption).c_str(), style, x, y, width, height, owner, nullptr, Instance(), &box);
    if (shown.window == nullptr) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        DeleteObject(box.font);
        return;
    }
    HWND ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                              (clientWidth - scaled(ButtonWidth)) / 2, clientHeight - margin - scaled(ButtonHeight),
                              scaled(ButtonWidth), scaled(ButtonHeight), shown.window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), Instance(), nullptr);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
    SetOpenExceptionBox(shown.window);
    ShowWindow(shown.window, SW_SHOW);
    SetForegroundWindow(shown.window);
    SetFocus(ok);

    // The box's own loop: it raises no idle event, so no frame runs while the box is up.
    MSG message;
    while (!box.dismissed && !Application->Terminated()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            Application->Terminate();
            break;
        }
        if (got < 0)
            break;
        if (KeptFromForms(message, shown.window))
            continue;
        if (IsDismissKey(message, shown.window)) {
            box.dismissed = true;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(shown.window);
    shown.window = nullptr;
    DeleteObject(box.font);
}
