// What a person sees depends on duties no drawing order shows, on any window system: paced frames
// come one a refresh, flicker mode's erase stays on the screen for a refresh before the page is
// painted over it, a page on its way to the screen is not drawn on, and a window out of view gets
// no drawing while the modes that keep a pace keep it there too, rather than spin.
#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "PaceRules.h"
#include "WindowDrawingFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Screens run at 60 Hz here, and where a window system tells no rate its timer does too.
constexpr double Refresh = 60;
// The erase is on the screen from one refresh to the next; a refresh's length, less what a loaded
// machine may take off the wait's start.
constexpr double ShortestHoldMs = 1000.0 / 75;

class PaceTest : public WindowDrawingTest {
protected:
    void TearDown() override
    {
        Application->SetPaced(false);
        WindowDrawingTest::TearDown();
    }

    // Frames a second over `frames` passes of the loop.
    // Timed from the end of a frame, so that the count is of whole waits: a first frame that
    // meets a pace already under way would otherwise add a frame for a part of a wait.
    double Rate(int frames)
    {
        Frame();
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            Frame();
        return frames / std::chrono::duration<double>(Clock::now() - start).count();
    }
};

TEST_F(PaceTest, PacedFramesComeOneARefresh)
{
    const double unpaced = Rate(30);
    Application->SetPaced(true);
    Rate(3);
    const double paced = Rate(30);
    EXPECT_TRUE(pace::PacedAtTheRefresh(paced, Refresh));
    EXPECT_GT(unpaced, paced) << "unpaced frames are held too";
    ExpectWindowShowsThePage();
}

TEST_F(PaceTest, FlickerModeHoldsTheErasedWindowForARefreshBeforeThePaint)
{
    RunFrames(3);
    ClickCheckBox();
    std::vector<Clock::time_point> erased, painted;
    Form1->SetDrawingObserver([&](TWindowDrawing kind, const TRect&) {
        (kind == TWindowDrawing::Erase ? erased : painted).push_back(Clock::now());
    });
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    ASSERT_EQ(erased.size(), 12u) << "one erase a frame";
    ASSERT_EQ(painted.size(), 12u) << "one paint a frame";
    std::vector<double> held;
    for (std::size_t i = 2; i < erased.size(); ++i)
        held.push_back(Milliseconds(painted[i] - erased[i]).count());
    std::nth_element(held.begin(), held.begin() + held.size() / 2, held.end());
    EXPECT_GE(held[held.size() / 2], ShortestHoldMs)
        << "the median time the erased window stays on the screen before the paint, in ms";
}

TEST_F(PaceTest, APageOnItsWayToTheScreenIsNotDrawnOn)
{
    RunFrames(3);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    bool done = true;
    Application->Idle(done);
    const TPixels& sent = Form1->DrawImage.Canvas()->Pixels();
    TBitmap expected(sent.Width, sent.Height);
    for (int y = 0; y < sent.Height; ++y)
        std::copy(sent.Row(y), sent.Row(y) + sent.Width, expected.Pixels().Row(y));
    // Drawn on at once, before the window system has said it is done with the page.
    Form1->DrawImage.Canvas()->FillRect(PageRect, 0xFF0000);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int wrong = 0;
    do {
        const TBitmap shot = ShownClientArea(PageRect);
        wrong = 0;
        for (int y = 0; y < expected.Height(); ++y)
            for (int x = 0; x < expected.Width(); ++x)
                wrong += shot.Row(y)[x] != expected.Row(y)[x];
    } while (wrong != 0 && Clock::now() < deadline);
    EXPECT_EQ(wrong, 0) << "pixels on the screen that are not the page sent";
}

TEST_F(PaceTest, OutOfViewNothingIsDrawnAndThePacedModesKeepTheirPace)
{
    if (const std::string why = WhyMainWindowCannotBeHidden(); !why.empty())
        GTEST_SKIP() << why;
    struct Row {
        const char* what;
        bool flicker, paced;
    };
    for (const Row row : {Row{"flicker mode", true, false}, Row{"flicker mode, paced", true, true},
                          Row{"paced", false, true}}) {
        SCOPED_TRACE(row.what);
        Application->SetPaced(row.paced);
        if (row.flicker)
            ClickCheckBox();
        HideMainWindowAsTheUser(true);
        Frame();
        std::size_t drawings = 0;
        std::vector<double> frames;
        for (auto last = Clock::now(); frames.size() < 20;) {
            drawings += Frame().size();
            const auto now = Clock::now();
            frames.push_back(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        // The pace of the median frame: on a busy machine a frame now and then waits for a
        // processor, which says nothing of how long the program itself waited.
        std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
        const double rate = 1 / frames[frames.size() / 2];
        EXPECT_TRUE(pace::OutOfViewKeepsThePaceAndDrawsNothing(rate, Refresh, drawings));
        HideMainWindowAsTheUser(false);
        const bool drawnAgain = PumpUntil([&] { return !Frame().empty(); });
        EXPECT_TRUE(drawnAgain) << "the window back in view is not drawn on again";
        if (row.flicker)
            ClickCheckBox();
        Application->SetPaced(false);
    }
    ExpectWindowShowsThePage();
}

} // namespace
