#include "platform/win32/Window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <windows.h>

#include "platform/FormWindow.h"
#include "platform/Forms.h"
#include "platform/win32/ApplicationWindow.h"
#include "platform/win32/Colour.h"
#include "platform/win32/DibPage.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/ExceptionBox.h"
#include "platform/win32/Process.h"
#include "platform/win32/RefreshClock.h"
#include "platform/win32/Text.h"

namespace {

constexpr wchar_t FormClass[] = L"TorvaniForm";
// The face the layout was designed with; it has no Cyrillic on a Western code page, so the
// controls show their text in Tahoma, which has, at the same pixel height.
constexpr wchar_t DesignFace[] = L"MS Sans Serif";
constexpr wchar_t ControlFace[] = L"Tahoma";
constexpr DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD ExStyle = 0;
constexpr int FirstControlId = 100;
// Sent before WM_DPICHANGED on Windows 10 1703 and later; the headers name it only for those.
constexpr UINT GetDpiScaledSize = 0x02E4;

HFONT CreateFormFont(const wchar_t* face, int pixelHeight)
{
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// The real text height of the form's font at that many pixels per inch: a desktop set for larger
// text makes it taller, and the layout grows with it. The design face is a bitmap face with only a
// few sizes (Wine's stays at 20 pixels from 144 to 240 pixels per inch); where the one it has is
// smaller than the DPI asks for, the DPI's own height is taken, so that the layout never grows
// less than the DPI does.
int TextHeight(const TForm& form, int dpi)
{
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFormFont(DesignFace, MulDiv(std::abs(form.FontHeight()), dpi, DesignDpi));
    TEXTMETRICW metrics{};
    if (font != nullptr) {
        HGDIOBJ previous = SelectObject(screen, font);
        if (!GetTextMetricsW(screen, &metrics))
            metrics.tmHeight = 0;
        SelectObject(screen, previous);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
    return std::max(static_cast<int>(metrics.tmHeight), MulDiv(DesignTextHeight, dpi, DesignDpi));
}

// How wide a check box must be for its whole caption in that font: the mark, the gap the button
// leaves after it (half a digit), then the text.
int CheckBoxWidthFor(const std::wstring& caption, HFONT font, int dpi)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE extent{}, digit{};
    GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &extent);
    GetTextExtentPoint32W(screen, L"0", 1, &digit);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return CheckMarkWidth(dpi) + digit.cx / 2 + extent.cx;
}

// A colour bitmap with no alpha and an all-opaque mask: the icon exactly as drawn.
HICON CreateIconFrom(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return nullptr;
    std::unique_ptr<TDibPage> colour = TDibPage::Create(bitmap.Width(), bitmap.Height());
    if (colour == nullptr)
        return nullptr;
    const TPixels pixels = colour->Pixels();
    for (int y = 0; y < bitmap.Height(); ++y)
        std::copy(bitmap.Row(y), bitmap.Row(y) + bitmap.Width(), pixels.Row(y));
    GdiFlush();
    HBITMAP colourBitmap = static_cast<HBITMAP>(GetCurrentObject(colour->Dc(), OBJ_BITMAP));
    const std::vector<BYTE> maskBits(static_cast<std::size_t>((bitmap.Width() + 15) / 16 * 2) * bitmap.Height(), 0);
    HBITMAP mask = CreateBitmap(bitmap.Width(), bitmap.Height(), 1, 1, maskBits.data());
    ICONINFO info{TRUE, 0, 0, mask, colourBitmap};
    HICON icon = CreateIconIndirect(&info);
    if (mask != nullptr)
        DeleteObject(mask);
    return icon;
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterFormClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // A DC of its own, kept for the window's life: no GetDC and ReleaseDC for each frame.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = FormProc;
        windowClass.hInstance = Instance();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = FormClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

} // namespace

// The form's window. Each drawing on it reaches the screen on its own, whatever the system keeps in
// between: pushed there when the common layer says, and no drawing is made before the last one is
// there. That is what lets flicker mode show its flicker, and what keeps a page in normal mode whole.
struct TWin32Window : TNativeWindow {
    TWin32Window(TForm& form, TFormWindow& owner) : form(form), owner(owner) {}
    ~TWin32Window() override;
    // Apart from construction, so that what a failure leaves behind is released by the destructor.
    void Create();
    TWin32Window(const TWin32Window&) = delete;
    TWin32Window& operator=(const TWin32Window&) = delete;

    void Show() override;
    bool InView() override { return IsWindowVisible(window) && !IsIconic(window); }
    int ClientWidth() const override { return Client().right; }
    int ClientHeight() const override { return Client().bottom; }
    void Invalidate(const TRect& rect) override;
    // Sends part of a page to the window and waits until GDI has carried it out.
    void Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest) override;
    void Erase(const TRect& area) override;
    void Push() override { PushToScreen(window); }
    TRefreshClock* Clock() override { return DesktopClock(); }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    RECT Client() const
    {
        RECT client{};
        GetClientRect(window, &client);
        return client;
    }
    void Close()
    {
        CloseForm(form, [this] { ShowWindow(window, SW_HIDE); });
    }
    bool IsMain() const { return &form == Application->MainForm(); }
    int Scaled(int value) const { return ScaledToText(value, textHeight); }
    // The layout at a DPI: the text height there and the font for it, the check boxes' places
    // and sizes, and the window's size. The window takes `place` when given, else the place the
    // form asks for, moved onto the work area as far as it must.
    void Layout(int newDpi, const RECT* place);
    // The text height and the font for a DPI; then, at that scale, where the window goes and its
    // size, and where a box goes.
    void SetScale(int newDpi);
    RECT WindowPlace() const;
    RECT BoxPlace(const TCheckBox& box) const;
    SIZE OuterAt(int atDpi) const;

    struct Box {
        TCheckBox* control;
        HWND window;
    };

    TForm& form;
    TFormWindow& owner;
    int dpi = DesignDpi;
    int textHeight = DesignTextHeight;
    HWND window = nullptr;
    HDC dc = nullptr;
    HBRUSH background = nullptr;
    bool ownBackground = false;
    HFONT font = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::vector<Box> boxes;
    HWND firstFocus = nullptr;
    HWND lastFocus = nullptr;
    bool shownBefore = false;
    // What this form has asked to repaint since the last repaint began: a part of the update
    // region, which the system empties only when it is painted.
    TRect invalid;
};

void TWin32Window::Create()
{
    RegisterFormClass();
    if (form.Color() == clBtnFace) {
        background = GetSysColorBrush(COLOR_BTNFACE);
    } else {
        background = CreateSolidBrush(ToColorRef(form.Color()));
        ownBackground = true;
    }
    // Laid out at the system's DPI; laid out again below if the monitor it is on has another.
    // Sized once it is there: Wine cuts a window created larger than the screen to the screen.
    SetScale(WindowDpi(nullptr));
    const RECT place = WindowPlace();
    window = CreateWindowExW(ExStyle, FormClass, Widen(form.Caption()).c_str(), Style, place.left, place.top, 0, 0,
                             ApplicationWindow(), nullptr, Instance(), this);
    if (window == nullptr)
        throw EOutOfResources();
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    dc = GetDC(window);
    if (IsMain())
        SetMainWindow(window);

    bigIcon = CreateIconFrom(form.Icon());
    if (bigIcon != nullptr) {
        smallIcon = static_cast<HICON>(CopyImage(bigIcon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
        for (HWND target : {window, ApplicationWindow()}) {
            SendMessageW(target, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
            SendMessageW(target, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon ? smallIcon : bigIcon));
        }
    }

    // Created in tab order, which is the order Tab walks them in.
    int id = FirstControlId;
    for (TCheckBox* box : CheckBoxesInTabOrder(form)) {
        const DWORD style = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX | (box->Visible() ? WS_VISIBLE : 0);
        const RECT at = BoxPlace(*box);
        HWND button = CreateWindowExW(0, L"BUTTON", Widen(box->Caption()).c_str(), style, at.left, at.top,
                                      at.right - at.left, at.bottom - at.top, window,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), Instance(), nullptr);
        if (button == nullptr)
            throw EOutOfResources();
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageW(button, BM_SETCHECK, box->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        boxes.push_back({box, button});
        if (box->Visible() && firstFocus == nullptr)
            firstFocus = button;
    }
    if (WindowDpi(window) != dpi)
        Layout(WindowDpi(window), nullptr);
}

void TWin32Window::SetScale(int newDpi)
{
    dpi = newDpi;
    textHeight = TextHeight(form, dpi);
    HFONT previous = font;
    font = CreateFormFont(ControlFace, Scaled(std::abs(form.FontHeight())));
    for (const Box& box : boxes)
        SendMessageW(box.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (previous != nullptr)
        DeleteObject(previous);
}

RECT TWin32Window::WindowPlace() const
{
    const SIZE outer = OuterAt(dpi);
    const POINT at = FitToWorkArea({form.Left(), form.Top(), form.Left() + outer.cx, form.Top() + outer.cy});
    return {at.x, at.y, at.x + outer.cx, at.y + outer.cy};
}

// No text is cut: a caption wider than the scaled box widens it.
RECT TWin32Window::BoxPlace(const TCheckBox& box) const
{
    const int left = Scaled(box.Left()), top = Scaled(box.Top());
    const int width = std::max(Scaled(box.Width()), CheckBoxWidthFor(Widen(box.Caption()), font, dpi));
    return {left, top, left + width, top + Scaled(box.Height())};
}

void TWin32Window::Layout(int newDpi, const RECT* place)
{
    SetScale(newDpi);
    for (const Box& box : boxes) {
        const RECT at = BoxPlace(*box.control);
        SetWindowPos(box.window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const RECT target = place != nullptr ? *place : WindowPlace();
    SetWindowPos(window, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE TWin32Window::OuterAt(int atDpi) const
{
    const int height = atDpi == dpi ? textHeight : TextHeight(form, atDpi);
    return OuterSize(ScaledToText(form.ClientWidth(), height), ScaledToText(form.ClientHeight(), height), Style,
                     ExStyle, atDpi);
}

TWin32Window::~TWin32Window()
{
    if (window != nullptr) {
        if (MainWindow() == window)
            SetMainWindow(nullptr);
        // What the window is told while it goes must not reach this half-destroyed object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    if (font != nullptr)
        DeleteObject(font);
    if (ownBackground)
        DeleteObject(background);
    if (smallIcon != nullptr)
        DestroyIcon(smallIcon);
    if (bigIcon != nullptr)
        DestroyIcon(bigIcon);
}

namespace {

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* impl = reinterpret_cast<TWin32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (impl == nullptr || impl->window == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // Nothing may unwind through the system's code: the loop reports it once this has returned.
    try {
        return impl->Handle(message, wParam, lParam);
    } catch (...) {
        KeepException();
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

LRESULT TWin32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // The erase is part of the repaint, where it can be seen and flushed on its own.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetBkColor(reinterpret_cast<HDC>(wParam), ToColorRef(form.Color()));
        return reinterpret_cast<LRESULT>(background);
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            for (const Box& box : boxes)
                if (box.window == reinterpret_cast<HWND>(lParam)) {
                    try {
                        box.control->Toggle();
                    } catch (...) {
                        KeepException();
                    }
                    SendMessageW(box.window, BM_SETCHECK, box.control->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
                    return 0;
                }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case GetDpiScaledSize:
        // The size the layout will have there, so that the rectangle the system suggests next
        // holds it exactly.
        *reinterpret_cast<SIZE*>(lParam) = OuterAt(static_cast<int>(wParam));
        return TRUE;
    case WM_GETMINMAXINFO: {
        // At a larger scale the layout may be larger than the screen; it still keeps its size.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE outer = OuterAt(dpi);
        limits->ptMaxTrackSize.x = std::max(limits->ptMaxTrackSize.x, outer.cx);
        limits->ptMaxTrackSize.y = std::max(limits->ptMaxTrackSize.y, outer.cy);
        return 0;
    }
    case WM_DPICHANGED:
        // Moved to a screen of another scale: laid out again for it, in the rectangle suggested.
        Layout(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SYSCOMMAND:
        // The taskbar button is the application window's, so it is the one that goes down, and
        // the main form goes and comes back with it.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && IsMain()) {
            ShowWindow(ApplicationWindow(), SW_MINIMIZE);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window, focus))
                lastFocus = focus;
        }
        break;
    case WM_SETFOCUS:
        if (HWND target = lastFocus != nullptr ? lastFocus : firstFocus)
            SetFocus(target);
        return 0;
    case WM_MOUSEACTIVATE:
        // Under the exception box the form stays behind it, and the click goes nowhere.
        if (OpenExceptionBox() != nullptr)
            return MA_NOACTIVATE;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TWin32Window::Paint()
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    invalid = {};
    // The class's own DC, as every drawing uses: only its clipping is the repaint's.
    if (target != nullptr)
        owner.Repaint({paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom});
    EndPaint(window, &paint);
}

void TWin32Window::Erase(const TRect& area)
{
    AwaitScreen();
    const RECT rect{area.Left, area.Top, area.Right, area.Bottom};
    FillRect(dc, &rect, background);
}

void TWin32Window::Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest)
{
    AwaitScreen();
    if (const auto* page = dynamic_cast<const TDibPage*>(&memory)) {
        BitBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), page->Dc(), left, top, SRCCOPY);
    } else {
        // Pixels GDI did not allocate: described as a top-down DIB of just the rows needed.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = pixels.Stride;
        info.bmiHeader.biHeight = -dest.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), left, 0, dest.Width(), dest.Height(),
                      pixels.Row(top), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    // The next frame draws on the page again: GDI must be done reading it.
    GdiFlush();
}

namespace {

// How the process was asked to show its first window: normal, maximized, or minimized without
// being activated. Anything else shows it normally.
int FirstShowCommand()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0 &&
        (startup.wShowWindow == SW_SHOWMAXIMIZED || startup.wShowWindow == SW_SHOWMINNOACTIVE))
        return startup.wShowWindow;
    return SW_SHOWNORMAL;
}

} // namespace

std::unique_ptr<TNativeWindow> MakeWin32Window(TForm& form, TFormWindow& owner)
{
    auto window = std::make_unique<TWin32Window>(form, owner);
    window->Create();
    return window;
}

void TWin32Window::Show()
{
    if (shownBefore || !IsMain()) {
        ShowWindow(window, SW_SHOW);
    } else {
        const int command = FirstShowCommand();
        HWND application = ApplicationWindow();
        SetWindowTextW(application, Widen(Application->Title()).c_str());
        if (command == SW_SHOWMINNOACTIVE) {
            ShowWindow(application, SW_SHOWMINNOACTIVE);
            ShowWindow(window, SW_SHOWNA);
        } else {
            ShowWindow(application, SW_SHOWNOACTIVATE);
            ShowWindow(window, command);
        }
    }
    if (!shownBefore && firstFocus != nullptr && GetActiveWindow() == window)
        SetFocus(firstFocus);
    shownBefore = true;
    RethrowKeptException();
}

void TWin32Window::Invalidate(const TRect& rect)
{
    // Every drawing on a page in view asks for its repaint, a dozen a frame: the first, the whole
    // background, covers the rest, which need not each go to the system (under Wine, each is a
    // request to its server).
    if (!invalid.IsEmpty() && Intersect(invalid, rect) == rect)
        return;
    const RECT area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    InvalidateRect(window, &area, TRUE);
    if (invalid.IsEmpty() || Intersect(invalid, rect) == invalid)
        invalid = rect;
}
