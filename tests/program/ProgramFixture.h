// The real program of the build under test started in a folder of its own, and the means to look
// at it from outside: screenshots compared with the pages the frame step composes here, waits for
// the screen to change or come back, and the exception box found among the windows.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Drawings.h"
#include "E2e.h"
#include "ProgramTarget.h"
#include "SceneFixture.h"
#include "ui/Unit2.h"

inline constexpr auto StartTimeout = 10s;
inline constexpr auto EndTimeout = 10s;

inline bool SamePixels(const TBitmap& shot, const TPixels& page)
{
    if (shot.Width() != page.Width || shot.Height() != page.Height)
        return false;
    for (int y = 0; y < page.Height; ++y)
        if (std::memcmp(shot.Row(y), page.Row(y), static_cast<std::size_t>(page.Width) * 4) != 0)
            return false;
    return true;
}

inline bool SamePixels(const TBitmap& a, const TBitmap& b)
{
    TBitmap copy = b;
    return SamePixels(a, copy.Pixels());
}

// The pictures in the folder, as the program finds them: our own assets, a missing file, or a
// file that is not a bitmap.
class ProgramTest : public SceneTest {
protected:
    void UseAssets()
    {
        for (const char* name : {"BG1.bmp", "BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
            std::filesystem::copy_file(AssetPath(name), dir_ / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void Remove(const char* name) { std::filesystem::remove(dir_ / name); }
    void WriteText(const char* name) { std::ofstream(dir_ / name) << "this is not a bitmap\n"; }

    std::unique_ptr<TProcess> Start(const std::string& display) { return Target().Start(dir_, display); }

    // Runs the program's own frame step here, on the same pictures, until its page is exactly
    // the screenshot; returns that frame's number, or 0 when none up to the limit is. The search
    // goes on from the frame found last, so a later screenshot must show a later frame.
    long FindFrame(const TBitmap& shot, long limit = 200000)
    {
        if (Form1 == nullptr) {
            CreateForm();
            frame_ = 0;
        }
        while (frame_ < limit) {
            RunFrames(1);
            ++frame_;
            if (SamePixels(shot, Form1->DrawImage.Canvas()->Pixels()))
                return frame_;
        }
        return 0;
    }

    // Polls screenshots of a rectangle until one differs from `from`.
    bool WaitForChange(TXClient& client, TXWindow window, const TRect& rect, const TBitmap& from,
                       std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (!SamePixels(client.Screenshot(window, rect), from))
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    bool WaitForSame(TXClient& client, TXWindow window, const TRect& rect, const TBitmap& as,
                     std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (SamePixels(client.Screenshot(window, rect), as))
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // A click at the middle of that rectangle of the window.
    // A click at the rectangle's centre, then the pointer away over the page: a themed check box
    // marks the pointer over it, which would read as a change of its own.
    static void ClickInside(TXClient& client, TXWindow window, const TRect& rect)
    {
        const TXGeometry geometry = client.Geometry(window);
        client.Click(geometry.Left + (rect.Left + rect.Right) / 2, geometry.Top + (rect.Top + rect.Bottom) / 2);
        client.MovePointer(geometry.Left + rect.Left + 5, geometry.Top + 5);
    }

    // A click on the check box, showing `unchecked` until then, turns flicker mode on: the box
    // shows its mark and the page goes on changing; a second click clears the box again.
    void ExpectClicksToggleFlickerMode(TXClient& client, TXWindow window, const TRect& box, const TRect& page,
                                       const TBitmap& unchecked)
    {
        ClickInside(client, window, box);
        ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "the box did not take the click";
        const TBitmap flickering = client.Screenshot(window, page);
        EXPECT_TRUE(WaitForChange(client, window, page, flickering)) << "no frames in flicker mode";
        ClickInside(client, window, box);
        ASSERT_TRUE(WaitForSame(client, window, box, unchecked)) << "the second click did not clear the box";
    }

    // The page area with the program held still. Until the first frame is presented, and for
    // a moment after (the first exposure erases the window), it shows only the window colour.
    // The page area is given in the window's own coordinates where they are not the client's.
    TBitmap PausedPage(TProcess& program, TXClient& client, TXWindow window, const TRect& page = PageRect,
                       TColor windowColour = clBtnFace)
    {
        const TBitmap blank(page.Width(), page.Height(), windowColour);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (true) {
            program.Pause();
            TBitmap shot = client.Screenshot(window, page);
            if (!SamePixels(shot, blank) || std::chrono::steady_clock::now() >= deadline)
                return shot;
            program.Resume();
            std::this_thread::sleep_for(5ms);
        }
    }

    // Shown windows of that name; 1 x 1 ones, which only stand for the program on a taskbar, do
    // not count.
    static std::vector<TXWindow> ShownWindowsNamed(TXClient& client, const std::string& name)
    {
        std::vector<TXWindow> shown;
        for (TXWindow window : client.AllWindows()) {
            const TXGeometry geometry = client.Geometry(window);
            if (geometry.Viewable && geometry.Width > 1 && client.Name(window) == name)
                shown.push_back(window);
        }
        return shown;
    }

    static int ViewableWindowsNamed(TXClient& client, const std::string& name)
    {
        return static_cast<int>(ShownWindowsNamed(client, name).size());
    }

    // The exception box, captioned with the title; 0 if none is shown by the deadline.
    static TXWindow WaitForBox(TXClient& client, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const std::vector<TXWindow> boxes = ShownWindowsNamed(client, Title);
            if (!boxes.empty())
                return boxes.front();
            if (std::chrono::steady_clock::now() >= deadline)
                return 0;
            std::this_thread::sleep_for(5ms);
        }
    }

    static bool WaitForNoBox(TXClient& client, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ShownWindowsNamed(client, Title).empty()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    long frame_ = 0;
};

inline TRect Offset(const TRect& rect, const TRect& clientArea)
{
    return {rect.Left + clientArea.Left, rect.Top + clientArea.Top, rect.Right + clientArea.Left,
            rect.Bottom + clientArea.Top};
}

// The main window's outer corner at 358, 272 where it fits on the screen, its size fixed by the size hints as both the
// smallest and the largest, and its position given by the program; the X window holds a client
// area of the given size as the build frames it. Returns that client area in the X window, or
// nothing (and a failure) when it holds none.
inline std::optional<TRect> ExpectFixedWindow(TXClient& client, TXWindow window, int clientWidth, int clientHeight)
{
    const TXGeometry geometry = client.Geometry(window);
    // The designed place, or as near to it as keeps the window on the screen.
    const TXGeometry screen = client.Geometry(client.Root());
    const int left = std::max(0, std::min(358, screen.Width - geometry.Width));
    const int top = std::max(0, std::min(272, screen.Height - geometry.Height));
    EXPECT_EQ(geometry.Left, left);
    EXPECT_EQ(geometry.Top, top);
    const std::optional<TRect> clientArea = Target().ClientArea(geometry, clientWidth, clientHeight);
    EXPECT_TRUE(clientArea.has_value()) << "a window of " << geometry.Width << " x " << geometry.Height
                                        << " holds no client area of " << clientWidth << " x " << clientHeight;

    const std::optional<TXSizeHints> hints = client.NormalHints(window);
    EXPECT_TRUE(hints.has_value());
    if (hints.has_value()) {
        EXPECT_TRUE(hints->ProgramPosition);
        EXPECT_TRUE(hints->MinSize);
        EXPECT_TRUE(hints->MaxSize);
        EXPECT_EQ(hints->MinWidth, geometry.Width);
        EXPECT_EQ(hints->MaxWidth, geometry.Width);
        EXPECT_EQ(hints->MinHeight, geometry.Height);
        EXPECT_EQ(hints->MaxHeight, geometry.Height);
        EXPECT_EQ(hints->X, left);
        EXPECT_EQ(hints->Y, top);
    }
    return clientArea;
}

// The check box's caption, drawn in the window's font, lies wholly inside the box: there is ink
// near the box's right end, and none to the right of it in the band up to the client area's
// right edge, where a caption too wide for its box would run past the focus rectangle drawn
// around the box. The band is judged once it has ink and holds still, so that a box caught half
// drawn does not count. Box and client area are in the X window's coordinates.
inline void ExpectCaptionInsideBox(TXClient& client, TXWindow window, const TRect& box, const TRect& clientArea,
                                   TColor windowColour)
{
    const TRect band{box.Left, box.Top, clientArea.Right, box.Bottom};
    const TBitmap blank(band.Width(), band.Height(), windowColour);
    TBitmap shot = client.Screenshot(window, band);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        TBitmap next = client.Screenshot(window, band);
        const bool settled = !SamePixels(next, blank) && SamePixels(next, shot);
        shot = std::move(next);
        if (settled)
            break;
    }
    int rightmostInk = -1;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (shot.Row(y)[x] != windowColour)
                rightmostInk = std::max(rightmostInk, band.Left + x);
    if (Target().CaptionCanRunPastItsBox()) {
        EXPECT_LT(rightmostInk, box.Right) << "the caption runs past the box (is fonts-liberation installed?)";
    }
    EXPECT_GT(rightmostInk, box.Left + box.Width() * 3 / 4) << "the caption does not reach near the box's end";
}
