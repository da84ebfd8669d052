// The real program of the build under test started in a folder of its own, and the means to look
// at it from outside through its target: screenshots compared with the pages the frame step
// composes here, waits for the screen to change or come back, the exception box found among the
// windows, and the parts of a test left out where the target cannot do what they need.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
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
    // A test that left out what its target cannot do, and failed in nothing else, is reported
    // skipped, with what it left out and why, rather than passed.
    void TearDown() override
    {
        SceneTest::TearDown();
        if (lacking_.empty() || HasFailure())
            return;
        std::string left;
        for (TCapability what : lacking_)
            left += std::string(left.empty() ? "" : "; ") + "[" + CapabilityName(what) + "] " + Target().Cannot(what);
        GTEST_SKIP() << "left out what the target cannot do: " << left;
    }

    // Whether the target can do that; where it cannot, the test leaves out what needs it, and
    // TearDown says so.
    bool Can(TCapability what)
    {
        if (Target().Can(what))
            return true;
        lacking_.insert(what);
        return false;
    }

    void UseAssets()
    {
        for (const char* name : {"BG1.bmp", "BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
            std::filesystem::copy_file(AssetPath(name), dir_ / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void Remove(const char* name) { std::filesystem::remove(dir_ / name); }
    void WriteText(const char* name) { std::ofstream(dir_ / name) << "this is not a bitmap\n"; }

    std::unique_ptr<TProcess> Start(const std::string& desktop, const std::vector<std::string>& args = {})
    {
        return Target().Start(dir_, desktop, args, {});
    }
    static std::unique_ptr<TDesktopConnection> Connect(const std::string& desktop)
    {
        return Target().Connect(desktop);
    }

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
    static bool WaitForChange(TDesktopConnection& desktop, TProgramWindow window, const TRect& rect,
                              const TBitmap& from, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (!SamePixels(desktop.Screenshot(window, rect), from))
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    static bool WaitForSame(TDesktopConnection& desktop, TProgramWindow window, const TRect& rect, const TBitmap& as,
                            std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (SamePixels(desktop.Screenshot(window, rect), as))
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // A click at the rectangle's centre, then the pointer away over the page: a themed check box
    // marks the pointer over it, which would read as a change of its own.
    static void ClickInside(TDesktopConnection& desktop, TProgramWindow window, const TRect& rect)
    {
        desktop.Click(window, (rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
        desktop.MovePointer(window, rect.Left + 5, 5);
    }

    // A click on the check box, showing `unchecked` until then, turns flicker mode on: the box
    // shows its mark and the page goes on changing; a second click clears the box again.
    static void ExpectClicksToggleFlickerMode(TDesktopConnection& desktop, TProgramWindow window, const TRect& box,
                                              const TRect& page, const TBitmap& unchecked)
    {
        ClickInside(desktop, window, box);
        ASSERT_TRUE(WaitForChange(desktop, window, box, unchecked)) << "the box did not take the click";
        const TBitmap flickering = desktop.Screenshot(window, page);
        EXPECT_TRUE(WaitForChange(desktop, window, page, flickering)) << "no frames in flicker mode";
        ClickInside(desktop, window, box);
        ASSERT_TRUE(WaitForSame(desktop, window, box, unchecked)) << "the second click did not clear the box";
    }

    // The page area with the program held still. Until the first frame is presented, and for
    // a moment after (the first exposure erases the window), it shows only the window colour.
    // The page area is given in the window's own coordinates where they are not the client's.
    static TBitmap PausedPage(TProcess& program, TDesktopConnection& desktop, TProgramWindow window,
                              const TRect& page = PageRect, TColor windowColour = clBtnFace)
    {
        const TBitmap blank(page.Width(), page.Height(), windowColour);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (true) {
            program.Pause();
            TBitmap shot = desktop.Screenshot(window, page);
            if (!SamePixels(shot, blank) || std::chrono::steady_clock::now() >= deadline)
                return shot;
            program.Resume();
            std::this_thread::sleep_for(5ms);
        }
    }

    static int ViewableWindowsNamed(TDesktopConnection& desktop, const std::string& name)
    {
        return static_cast<int>(desktop.ShownWindows(name).size());
    }

    // The exception box, captioned with the title; none if none is shown by the deadline.
    static TProgramWindow WaitForBox(TDesktopConnection& desktop, std::chrono::milliseconds timeout)
    {
        return desktop.WaitForWindow(Title, timeout);
    }

    static bool WaitForNoBox(TDesktopConnection& desktop, std::chrono::milliseconds timeout)
    {
        return desktop.WaitForNoWindow(Title, timeout);
    }

    // The window's close request ends the program, as a user's click on the close box does;
    // where the target can send none, the program is killed when its process object goes.
    void ExpectCloseEndsTheProgram(TDesktopConnection& desktop, TProgramWindow window, TProcess& program)
    {
        if (!Can(TCapability::CloseRequest))
            return;
        desktop.RequestClose(window);
        EXPECT_EQ(program.WaitForExit(EndTimeout), std::optional<int>(0));
    }

    // The main window's outer corner at 358, 272 where it fits on the screen, its size fixed by
    // the hints as both the smallest and the largest, and its position given by the program; the
    // window holds a client area of the given size as the target frames it. Returns that client
    // area in the window, or nothing (and a failure) when it holds none.
    std::optional<TRect> ExpectFixedWindow(TDesktopConnection& desktop, TProgramWindow window, int clientWidth,
                                           int clientHeight)
    {
        const TRect bounds = desktop.Bounds(window);
        // The designed place, or as near to it as keeps the window on the screen.
        const TRect screen = desktop.Screen();
        const int left = std::max(0, std::min(358, screen.Width() - bounds.Width()));
        const int top = std::max(0, std::min(272, screen.Height() - bounds.Height()));
        const bool placed = Can(TCapability::Placement);
        if (placed) {
            EXPECT_EQ(bounds.Left, left);
            EXPECT_EQ(bounds.Top, top);
        }
        const std::optional<TRect> clientArea = desktop.ClientArea(window, clientWidth, clientHeight);
        EXPECT_TRUE(clientArea.has_value()) << "a window of " << bounds.Width() << " x " << bounds.Height()
                                            << " holds no client area of " << clientWidth << " x " << clientHeight;

        const bool fixed = Can(TCapability::FixedSize);
        if (!placed && !fixed)
            return clientArea;
        const std::optional<TWindowHints> hints = desktop.Hints(window);
        EXPECT_TRUE(hints.has_value());
        if (hints.has_value() && placed) {
            EXPECT_TRUE(hints->Position);
            EXPECT_EQ(hints->X, left);
            EXPECT_EQ(hints->Y, top);
        }
        if (hints.has_value() && fixed) {
            EXPECT_TRUE(hints->MinSize);
            EXPECT_TRUE(hints->MaxSize);
            EXPECT_EQ(hints->MinWidth, bounds.Width());
            EXPECT_EQ(hints->MaxWidth, bounds.Width());
            EXPECT_EQ(hints->MinHeight, bounds.Height());
            EXPECT_EQ(hints->MaxHeight, bounds.Height());
        }
        return clientArea;
    }

    // The check box's caption, drawn in the window's font, lies wholly inside the box: there is
    // ink near the box's right end, and none to the right of it in the band up to the client
    // area's right edge, where a caption too wide for its box would run past the focus rectangle
    // drawn around the box. The band is judged once it has ink and holds still, so that a box
    // caught half drawn does not count. Box and client area are in the window's coordinates.
    static void ExpectCaptionInsideBox(TDesktopConnection& desktop, TProgramWindow window, const TRect& box,
                                       const TRect& clientArea, TColor windowColour)
    {
        const TRect band{box.Left, box.Top, clientArea.Right, box.Bottom};
        const TBitmap blank(band.Width(), band.Height(), windowColour);
        TBitmap shot = desktop.Screenshot(window, band);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            TBitmap next = desktop.Screenshot(window, band);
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

    long frame_ = 0;

private:
    std::set<TCapability> lacking_;
};

inline TRect Offset(const TRect& rect, const TRect& clientArea)
{
    return {rect.Left + clientArea.Left, rect.Top + clientArea.Top, rect.Right + clientArea.Left,
            rect.Bottom + clientArea.Top};
}
