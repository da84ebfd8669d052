// Files that change while the program runs. The sprites are read at every spawn, so a sprite file
// replaced by something that is no picture is reported in the box at once, however it fails, and
// the program stays closable; the good file back, the animation goes on. The backgrounds are read
// only at start-up, so taking them away later changes nothing. Every swap is made with the
// program held still, so that it never sees a file missing or half-written.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace {

constexpr auto BoxTimeout = 10s;
// Long enough for dozens of sprites to spawn at the program's frame rate.
constexpr auto QuietFor = 1s;
constexpr TColor StopIconRed = 0xCC0000;

int CountPixels(const TBitmap& bitmap, TColor color)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        count += static_cast<int>(std::count(bitmap.Row(y), bitmap.Row(y) + bitmap.Width(), color));
    return count;
}

class SwapTest : public ProgramTest {
protected:
    void Swap(TProcess& program, const std::function<void()>& change)
    {
        program.Pause();
        change();
        program.Resume();
    }

    void PutBack(const char* name)
    {
        std::filesystem::remove_all(dir_ / name);
        std::filesystem::copy_file(AssetPath(name), dir_ / name);
    }

    // The box's client area once it is drawn (its stop icon shows), or an empty bitmap.
    TBitmap BoxShot(TDesktopConnection& desktop, TProgramWindow box)
    {
        const auto deadline = std::chrono::steady_clock::now() + BoxTimeout;
        do {
            const TRect bounds = desktop.Bounds(box);
            TBitmap shot = desktop.Screenshot(box, TRect{0, 0, bounds.Width(), bounds.Height()});
            if (CountPixels(shot, StopIconRed) > 0)
                return shot;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return TBitmap();
    }

    // The box the program shows for a folder set up by prepare() from the start, dismissed again.
    TBitmap ReferenceBox(TDesktopConnection& desktop, const std::function<void()>& prepare)
    {
        UseAssets();
        prepare();
        std::unique_ptr<TProcess> program = Start(TestDisplay());
        const TProgramWindow box = WaitForBox(desktop, BoxTimeout);
        TBitmap shot = box ? BoxShot(desktop, box) : TBitmap();
        const TProgramWindow window = desktop.WaitForWindow(MainCaption, StartTimeout);
        if (window)
            desktop.RequestClose(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_TRUE(WaitForNoBox(desktop, EndTimeout));
        UseAssets();
        return shot;
    }

    // True when no box shows up while the program runs on for QuietFor.
    bool NoBoxFor(TDesktopConnection& desktop)
    {
        const auto end = std::chrono::steady_clock::now() + QuietFor;
        while (std::chrono::steady_clock::now() < end) {
            if (ViewableWindowsNamed(desktop, Title) != 0)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

TEST_F(SwapTest, SpriteReplacedByWhatIsNoPictureIsReportedAndTheProgramGoesOnOrCloses)
{
    struct Row {
        const char* what;
        std::function<void(const std::filesystem::path&)> replace;
        // Sets up a folder in which the first spawn fails with the same message.
        std::function<void()> sameMessageFromStart;
    };
    const auto missing = [this] { Remove("UnitR.bmp"); };
    const Row rows[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, missing},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, missing},
        {"damaged file", [this](const std::filesystem::path&) { WriteText("UnitR.bmp"); },
         [this] { WriteText("UnitR.bmp"); }},
    };
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TBitmap reference = ReferenceBox(*desktop, row.sameMessageFromStart);
        ASSERT_FALSE(reference.Empty()) << "no reference box";

        std::unique_ptr<TProcess> program = Start(TestDisplay());
        const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
        ASSERT_TRUE(window);
        const TBitmap before = desktop->Screenshot(window, PageRect);
        ASSERT_TRUE(WaitForChange(*desktop, window, PageRect, before)) << "no animation before the swap";
        const auto replace = [&] {
            std::filesystem::remove(dir_ / "UnitR.bmp");
            row.replace(dir_ / "UnitR.bmp");
        };

        Swap(*program, replace);
        TProgramWindow box = WaitForBox(*desktop, BoxTimeout);
        ASSERT_TRUE(box) << "no box: the program is held by the new file";
        EXPECT_TRUE(WaitForSame(*desktop, box, TRect{0, 0, reference.Width(), reference.Height()}, reference))
            << "the box does not show the message the same failure gives at start-up";

        Swap(*program, [&] { PutBack("UnitR.bmp"); });
        desktop->Key(box, TKey::Return);
        ASSERT_TRUE(WaitForNoBox(*desktop, BoxTimeout)) << "OK did not close the box";
        const TBitmap afterOk = desktop->Screenshot(window, PageRect);
        EXPECT_TRUE(WaitForChange(*desktop, window, PageRect, afterOk)) << "the animation did not go on";
        EXPECT_TRUE(NoBoxFor(*desktop)) << "a box came back with the good file in place";

        // Once more, and the main window closed while the box is open.
        Swap(*program, replace);
        box = WaitForBox(*desktop, BoxTimeout);
        ASSERT_TRUE(box) << "no box the second time";
        ExpectCloseEndsTheProgram(*desktop, window, *program);
        EXPECT_TRUE(WaitForNoBox(*desktop, EndTimeout));
        PutBack("UnitR.bmp");
    }
}

// A colour neither the bundled pictures nor the page's grey use.
constexpr TColor NewSpriteColour = 0x13EC5A;

TEST_F(SwapTest, SpriteReplacedByAnotherPictureShowsAtTheNextSpawn)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    ASSERT_EQ(CountPixels(PausedPage(*program, *desktop, window), NewSpriteColour), 0);
    WritePicture((dir_ / "UnitR.bmp").string(), TBitmap(60, 41, NewSpriteColour));
    program->Resume();

    // Half a sprite at least: it comes in from the left edge, and others may pass over it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int most = 0;
    while (most < 60 * 41 / 2 && std::chrono::steady_clock::now() < deadline)
        most = std::max(most, CountPixels(desktop->Screenshot(window, PageRect), NewSpriteColour));
    EXPECT_GE(most, 60 * 41 / 2) << "the new picture never showed in the page";
    EXPECT_EQ(ViewableWindowsNamed(*desktop, Title), 0);

    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

TEST_F(SwapTest, BackgroundsRemovedAfterStartUpChangeNothing)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    // The frames composed here load the backgrounds while they are still there.
    const long first = FindFrame(PausedPage(*program, *desktop, window));
    ASSERT_GT(first, 0);
    Remove("BG1.bmp");
    Remove("BG2.bmp");
    program->Resume();

    EXPECT_TRUE(NoBoxFor(*desktop)) << "the removed backgrounds were missed";
    program->Pause();
    const long later = FindFrame(desktop->Screenshot(window, PageRect));
    EXPECT_GT(later, first) << "the page no longer shows the frames drawn on the pictures of the start";
    program->Resume();

    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

} // namespace
