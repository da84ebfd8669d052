// The main window on Win32, shown in this process: what the system knows of it (styles, place,
// client size, icon, the taskbar's window, the check box and its font), what its check box does,
// and how it minimizes and closes. What each frame draws on it is in tests/window/, shared with
// the FLTK window.
#include <vector>

#include <gtest/gtest.h>

#include "Win32Windows.h"
#include "WindowDrawingFixture.h"

namespace {

const std::vector<Drawing> EraseAndPaint{{TWindowDrawing::Erase, PageRect}, {TWindowDrawing::PagePaint, PageRect}};

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

SIZE IconSize(HICON icon)
{
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return {0, 0};
    const SIZE size = BitmapSize(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}

class MainWindow : public WindowDrawingTest {
protected:
    void SetUp() override
    {
        WindowDrawingTest::SetUp();
        window_ = FindShownWindow(MainCaption);
        ASSERT_NE(window_, nullptr) << "no window captioned exactly as designed";
        box_ = FindChild(window_, L"Button");
        ASSERT_NE(box_, nullptr) << "no check box";
    }

    TBitmap ClientPixels(const TRect& rect) { return ::ClientPixels(window_, rect); }

    HWND window_ = nullptr;
    HWND box_ = nullptr;
};

TEST_F(MainWindow, IsTheDesignedFixedWindowAtItsPlace)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, 96) << "the sizes below are those of a 96 dpi desktop";

    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "the user cannot maximize it";
    EXPECT_FALSE(style & WS_THICKFRAME) << "nor size it";

    RECT outer{}, client{};
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    EXPECT_EQ(outer.left, 358);
    EXPECT_EQ(outer.top, 272);
    EXPECT_EQ(client.right, 801);
    EXPECT_EQ(client.bottom, 509);

    EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, ICON_BIG, 0))).cx, 32);
    EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, ICON_SMALL, 0))).cx,
              GetSystemMetrics(SM_CXSMICON));

    // The taskbar button belongs to the window that owns the main window: the title and the icon.
    HWND owner = GetWindow(window_, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(Text(owner), Title);
    EXPECT_TRUE(IsWindowVisible(owner));
    EXPECT_EQ(GetWindow(owner, GW_OWNER), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(owner, WM_GETICON, ICON_BIG, 0))).cx, 32);
    EXPECT_FALSE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "a second button";

    // The client area outside the page, once painted, is the system's button face.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const TColor expected = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    const TBitmap column = ClientPixels({800, 0, 801, 509});
    const TBitmap band = ClientPixels({0, 475, 170, 509});
    for (int y = 0; y < column.Height(); ++y)
        ASSERT_EQ(column.Row(y)[0], expected) << "right column, row " << y;
    for (int y = 0; y < band.Height(); ++y)
        for (int x = 0; x < band.Width(); ++x)
            ASSERT_EQ(band.Row(y)[x], expected) << "band below the page at " << x << ", " << y;
}

TEST_F(MainWindow, CheckBoxIsAnAutoCheckBoxInAFontWithCyrillicAndHasTheFocus)
{
    EXPECT_EQ(GetWindowLongPtrW(box_, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_TRUE(GetWindowLongPtrW(box_, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(Text(box_), L"CheckBox1 Мелькание обеспечено!!!!");
    const RECT rect = ClientRectOf(box_);
    EXPECT_EQ(rect.left, 176);
    EXPECT_EQ(rect.top, 488);
    // As designed, or wider where the caption needs more in the face used here.
    EXPECT_GE(rect.right - rect.left, 217);
    EXPECT_EQ(rect.bottom - rect.top, 17);
    EXPECT_EQ(GetFocus(), box_);

    HFONT font = reinterpret_cast<HFONT>(SendMessageW(box_, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont{};
    GetObjectW(font, sizeof logFont, &logFont);
    EXPECT_STREQ(logFont.lfFaceName, L"Tahoma");
    EXPECT_EQ(logFont.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(logFont.lfHeight, -11);

    // The caption fits the box beside the check mark, in a face that really has the letters.
    HDC dc = GetDC(box_);
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    const std::wstring caption = Text(box_);
    SIZE extent{}, digit{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    GetTextExtentPoint32W(dc, L"0", 1, &digit);
    std::vector<WORD> glyphs(caption.size());
    GetGlyphIndicesW(dc, caption.c_str(), static_cast<int>(caption.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    ReleaseDC(box_, dc);
    EXPECT_STREQ(face, L"Tahoma");
    // The button leaves the mark and half a digit before the text.
    EXPECT_LE(extent.cx, rect.right - rect.left - GetSystemMetrics(SM_CXMENUCHECK) - digit.cx / 2)
        << "caption wider than the box leaves for it";
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for character " << i;
}

TEST_F(MainWindow, CheckBoxTogglesFlickerModeByClickAndSpace)
{
    RunFrames(1);
    EXPECT_EQ(ClickCheckBox(), EraseAndPaint) << "showing the page repaints it at once";
    EXPECT_TRUE(Form1->CheckBox1.Checked());
    EXPECT_TRUE(Form1->DrawImage.Visible());
    EXPECT_EQ(SendMessageW(box_, BM_GETCHECK, 0, 0), BST_CHECKED);

    // Space on the focused box, as the keyboard delivers it.
    PostKey(box_, VK_SPACE);
    ASSERT_TRUE(PumpUntil([] { return !Form1->CheckBox1.Checked(); })) << "Space did not toggle the box";
    EXPECT_FALSE(Form1->DrawImage.Visible());
    EXPECT_EQ(SendMessageW(box_, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Escape is no close request.
    PostKey(box_, VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_FALSE(Application->Terminated());
}

// Moved to screens of other scales: the layout grows with the text height there (16, 20 and 26
// pixels instead of 13), in the rectangle the system suggests, which is the size the window
// asked for beforehand; the caption stays whole in the box, and the page stays as drawn.
TEST_F(MainWindow, AnotherScreensScaleLaysTheWindowOutAgainInTheSuggestedRectangle)
{
    struct Row {
        int dpi;
        SIZE client;
        RECT box; // as far as the scaled designed width goes
        int fontHeight;
    };
    constexpr UINT GetDpiScaledSize = 0x02E4;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    for (const Row& row : {Row{120, {986, 626}, {217, 601, 217 + 267, 601 + 21}, -14},
                           Row{144, {1232, 783}, {271, 751, 271 + 334, 751 + 26}, -17},
                           Row{192, {1602, 1018}, {352, 976, 352 + 434, 976 + 34}, -22},
                           Row{96, {801, 509}, {176, 488, 176 + 217, 488 + 17}, -11}}) {
        SCOPED_TRACE(row.dpi);
        SIZE asked{};
        ASSERT_TRUE(SendMessageW(window_, GetDpiScaledSize, static_cast<WPARAM>(row.dpi), reinterpret_cast<LPARAM>(&asked)));
        // The client area, and a frame at least as wide as at this screen's 96 pixels per inch.
        RECT frame{0, 0, row.client.cx, row.client.cy};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        EXPECT_GE(asked.cx, frame.right - frame.left);
        EXPECT_GE(asked.cy, frame.bottom - frame.top);
        EXPECT_LT(asked.cx, frame.right - frame.left + 40);

        // Larger than this screen at 192, as it may be on the other one.
        RECT suggested{40, 30, 40 + asked.cx, 30 + asked.cy};
        SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(row.dpi, row.dpi), reinterpret_cast<LPARAM>(&suggested));
        Application->ProcessMessages();
        RECT outer{};
        GetWindowRect(window_, &outer);
        EXPECT_EQ(outer.left, 40);
        EXPECT_EQ(outer.top, 30);
        EXPECT_EQ(outer.right - outer.left, asked.cx);
        EXPECT_EQ(outer.bottom - outer.top, asked.cy);

        const RECT box = ClientRectOf(box_);
        EXPECT_EQ(box.left, row.box.left);
        EXPECT_EQ(box.top, row.box.top);
        EXPECT_GE(box.right - box.left, row.box.right - row.box.left);
        EXPECT_EQ(box.bottom - box.top, row.box.bottom - row.box.top);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(box_, WM_GETFONT, 0, 0));
        LOGFONTW logFont{};
        GetObjectW(font, sizeof logFont, &logFont);
        EXPECT_EQ(logFont.lfHeight, row.fontHeight);
        // The caption in that font after the mark at that scale and the button's gap of half a digit.
        HDC dc = GetDC(box_);
        HGDIOBJ previous = SelectObject(dc, font);
        const std::wstring caption = Text(box_);
        SIZE extent{}, digit{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        GetTextExtentPoint32W(dc, L"0", 1, &digit);
        SelectObject(dc, previous);
        ReleaseDC(box_, dc);
        EXPECT_LE(MulDiv(GetSystemMetrics(SM_CXMENUCHECK), row.dpi, 96) + digit.cx / 2 + extent.cx, box.right - box.left)
            << "caption cut";

        EXPECT_EQ(Frame(), OneCopy);
        ExpectWindowShowsThePage();
    }
}

TEST_F(MainWindow, MinimizingTakesTheTaskbarWindowDownAndRestoringBringsBothBack)
{
    HWND owner = GetWindow(window_, GW_OWNER);
    PostMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    PumpUntil([&] { return IsIconic(owner) && !IsWindowVisible(window_); });
    ASSERT_TRUE(IsIconic(owner)) << "the taskbar window is not minimized";
    ASSERT_FALSE(IsWindowVisible(window_)) << "the main window did not go with it";
    // Frames go on meanwhile, and draw nothing that could be seen.
    RunFrames(3);
    PostMessageW(owner, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsIconic(owner) && IsWindowVisible(window_); }));
    EXPECT_FALSE(IsIconic(window_));
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(MainWindow, CloseRequestsFromTheWindowOrTheTaskbarEndTheLoop)
{
    struct Row {
        const char* what;
        bool fromTaskbar;
    };
    for (const Row row : {Row{"close box", false}, Row{"taskbar", true}}) {
        SCOPED_TRACE(row.what);
        HWND target = row.fromTaskbar ? GetWindow(window_, GW_OWNER) : window_;
        PostMessageW(target, row.fromTaskbar ? WM_CLOSE : WM_SYSCOMMAND, row.fromTaskbar ? 0 : SC_CLOSE, 0);
        EXPECT_TRUE(PumpUntil([] { return Application->Terminated(); }));
        EXPECT_TRUE(IsWindow(window_)) << "the window goes when the application releases it, not before";
        // What the loop's end does: the next Run would start again.
        Application->ReleaseForms();
        ResetScene();
        CreateForm();
        Application->MainForm()->Show();
        window_ = FindShownWindow(MainCaption);
        ASSERT_NE(window_, nullptr);
    }
}

} // namespace
