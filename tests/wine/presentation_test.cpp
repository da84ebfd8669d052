// What of torvani.exe's presentation reaches the screen under Wine, sampled at random moments:
// in flicker mode the erased page is a state of its own, on screen for a good share of the time;
// in normal mode every shot is a whole page the frame step composed; paced, one frame a refresh
// at little CPU, and the same pages as unpaced. These measure screen states, so they run alone.
#include <sys/types.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <unordered_map>

#include <gtest/gtest.h>

#include "PageStates.h"
#include "WineE2e.h"

namespace {

constexpr int Shots = 300;

// A hash of every eighth row: enough to tell a page from one put together from two frames.
template <class Row>
std::uint64_t PageHash(int width, int height, Row row)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; ++x)
            hash = (hash ^ row(y)[x]) * 1099511628211ull;
    return hash;
}

std::uint64_t PageHash(const TBitmap& shot)
{
    return PageHash(shot.Width(), shot.Height(), [&](int y) { return shot.Row(y); });
}

std::uint64_t PageHash(const TPixels& page)
{
    return PageHash(page.Width, page.Height, [&](int y) { return page.Row(y); });
}

class WinePresentationTest : public WineProgramTest {
protected:
    // Shots of the page at random moments, a few milliseconds apart, while the program runs.
    template <class Each>
    int Sample(TXClient& client, TXWindow window, const TRect& page, TProcess& program, Each each)
    {
        std::uniform_int_distribution<int> pause(0, 6000);
        int taken = 0;
        while (taken < Shots && program.Running()) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random_)));
            each(client.Screenshot(window, page));
            ++taken;
        }
        return taken;
    }

    std::mt19937 random_{13};
};

TEST_F(WinePresentationTest, FlickerModeShowsTheErasedPageAsAStateOfItsOwn)
{
    UseAssets();
    std::unique_ptr<TProcess> program = StartExe("torvani.exe");
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    const TRect clientArea = ClientIn(client.Geometry(window), 801, 509);
    const TRect page = Offset(PageRect, clientArea);
    const TRect box = Offset({176, 488, 176 + 217, 488 + 17}, clientArea);
    const TColor face = WindowColour(client, window, clientArea);
    const TBitmap unchecked = client.Screenshot(window, box);
    // The box has the focus, and the keyboard goes to the window under the pointer.
    KeyTo(client, window, "space");
    ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "Space did not check the box";

    TPageStateCount states;
    Sample(client, window, page, *program, [&](const TBitmap& shot) { states.Add(PageStateOf(shot, face)); });
    std::cout << "flicker mode under Wine: " << states.Describe() << std::endl;
    EXPECT_EQ(states.Total(), Shots) << "the program ended";
    EXPECT_GE(states.Percent(states.Erased), 25.0) << states.Describe();
    EXPECT_LE(states.Percent(states.Erased), 95.0) << states.Describe();

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

// The frames tool presents every frame as the program does, and stops after a known number of
// them, so every shot can be looked up among the pages the frame step composes here.
TEST_F(WinePresentationTest, NormalModeShowsOnlyWholePages)
{
    constexpr long Frames = 60000;
    UseAssets();
    std::unique_ptr<TProcess> program = StartExe("torvani-frames.exe", {"--window", "--frames", std::to_string(Frames)});
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    const TRect page = Offset(PageRect, ClientIn(client.Geometry(window), 801, 509));
    const TColor face = WindowColour(client, window, ClientIn(client.Geometry(window), 801, 509));

    std::unordered_map<std::uint64_t, int> unmatched; // hash -> shots
    TPageStateCount states;
    const int taken = Sample(client, window, page, *program, [&](const TBitmap& shot) {
        states.Add(PageStateOf(shot, face));
        ++unmatched[PageHash(shot)];
    });
    ASSERT_GE(taken, 200) << "the program ended after " << taken << " shots";
    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));

    CreateForm();
    for (long frame = 1; frame <= Frames && !unmatched.empty(); ++frame) {
        RunFrames(1);
        unmatched.erase(PageHash(Form1->DrawImage.Canvas()->Pixels()));
    }
    int notWhole = 0;
    for (const auto& [hash, shots] : unmatched)
        notWhole += shots;
    std::cout << "normal mode under Wine: " << taken - notWhole << " of " << taken << " shots whole pages; "
              << states.Describe() << std::endl;
    EXPECT_EQ(notWhole, 0) << "shots that are no page the frame step composed";
}

} // namespace
