// The real program started in a folder of its own, and the means to look at it from outside:
// screenshots compared with the pages the frame step composes here, and waits for the screen to
// change or come back.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "E2e.h"
#include "SceneFixture.h"
#include "ui/Unit2.h"

inline constexpr auto StartTimeout = 10s;
inline constexpr auto EndTimeout = 10s;
// Where the page goes in the client area, whatever the text size.
inline const TRect PageRect{0, 0, 800, 475};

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

    std::unique_ptr<TProcess> Start(const std::string& display)
    {
        return std::make_unique<TProcess>(ProgramPath("torvani"), std::vector<std::string>{}, dir_.string(),
                                          display);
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

    int ViewableWindowsNamed(TXClient& client, const std::string& name)
    {
        int count = 0;
        for (TXWindow window : client.AllWindows())
            if (client.Name(window) == name && client.Geometry(window).Viewable)
                ++count;
        return count;
    }

    long frame_ = 0;
};

// A test run twice: on the environment's server, where the page goes out through shared memory,
// and on one of its own without the extension, as on a remote display.
class SharedMemoryOrNot : public ProgramTest, public ::testing::WithParamInterface<bool> {
protected:
    const std::string& Display()
    {
        if (GetParam())
            return TestDisplay();
        if (ownServer_ == nullptr)
            ownServer_ = std::make_unique<TXServer>(std::vector<std::string>{"-extension", "MIT-SHM"});
        return ownServer_->Display();
    }

private:
    std::unique_ptr<TXServer> ownServer_;
};

inline std::string SharedMemoryOrNotName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "SharedMemory" : "WithoutSharedMemory";
}

// The main window at 358, 272 with the given client size, which the size hints fix as both the
// smallest and the largest size, and the position given by the program.
inline void ExpectFixedWindow(TXClient& client, TXWindow window, int width, int height)
{
    const TXGeometry geometry = client.Geometry(window);
    EXPECT_EQ(geometry.Left, 358);
    EXPECT_EQ(geometry.Top, 272);
    EXPECT_EQ(geometry.Width, width);
    EXPECT_EQ(geometry.Height, height);

    const std::optional<TXSizeHints> hints = client.NormalHints(window);
    ASSERT_TRUE(hints.has_value());
    EXPECT_TRUE(hints->ProgramPosition);
    EXPECT_TRUE(hints->MinSize);
    EXPECT_TRUE(hints->MaxSize);
    EXPECT_EQ(hints->MinWidth, width);
    EXPECT_EQ(hints->MaxWidth, width);
    EXPECT_EQ(hints->MinHeight, height);
    EXPECT_EQ(hints->MaxHeight, height);
    EXPECT_EQ(hints->X, 358);
    EXPECT_EQ(hints->Y, 272);
}

// The check box's caption, drawn in the window's font, lies wholly inside the box: there is ink
// near the box's right end, and none to the right of it in the band, where a caption too wide for
// its box would run past the focus rectangle drawn around the box. The band is judged once it has
// ink and holds still, so that a box caught half drawn does not count.
inline void ExpectCaptionInsideBox(TXClient& client, TXWindow window, const TRect& box)
{
    const TXGeometry geometry = client.Geometry(window);
    const TRect band{box.Left, box.Top, geometry.Width, box.Bottom};
    const TBitmap blank(band.Width(), band.Height(), clBtnFace);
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
            if (shot.Row(y)[x] != clBtnFace)
                rightmostInk = std::max(rightmostInk, band.Left + x);
    EXPECT_LT(rightmostInk, box.Right) << "the caption runs past the box (is fonts-liberation installed?)";
    EXPECT_GT(rightmostInk, box.Left + box.Width() * 3 / 4) << "the caption does not reach near the box's end";
}
