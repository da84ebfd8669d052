// Minimised as a user's minimise button does it, the window gets no frame callbacks (weston) or a
// few a second (mutter), counts as out of view, and nothing is drawn on it: the modes that keep a
// pace keep the timer's, at the rate the callbacks came at before, and uncapped frames go on being
// composed as fast as they come. Where the desktop's user can bring the window back, the pace is
// the callbacks' again and the window is drawn on again.
#include <time.h>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "PaceRules.h"
#include "WestonForTheWindowTests.h"
#include "WindowDrawingFixture.h"
#include "platform/wayland/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

struct TRun {
    int Frames = 0;
    double Seconds = 0, ProcessorShare = 0;
    std::vector<Drawing> Drawn;
};

class MinimisedTest : public WindowDrawingTest {
protected:
    void TearDown() override
    {
        Application->SetPaced(false);
        WindowDrawingTest::TearDown();
    }

    TRun RunFrames(int frames)
    {
        TRun run;
        const Clock::time_point start = Clock::now();
        const double processor = ProcessorSeconds();
        for (; run.Frames < frames; ++run.Frames)
            for (const Drawing& drawing : Frame())
                run.Drawn.push_back(drawing);
        run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.ProcessorShare = (ProcessorSeconds() - processor) / run.Seconds;
        return run;
    }

    // The check box as a click would tick it: mutter's seat has no pointer to click with.
    void SetFlicker(bool on)
    {
        if (Form1->CheckBox1.Checked() != on)
            Form1->CheckBox1.Toggle();
    }
};

// The test desktops' outputs refresh at 60 Hz. The rate seen in view is no measure of it on a
// busy machine, where frames late for a processor bring it down.
constexpr double OutputRefresh = 60;

TEST_F(MinimisedTest, NothingIsDrawnThePacedModesKeepTheTimersPaceAndFramesGoOn)
{
    // A second in view, paced, as a window is before its user minimises it: its frames come at
    // the compositor's refreshes, the rate the timer is to keep out of view.
    Application->SetPaced(true);
    RunFrames(3);
    const TRun inView = RunFrames(60);
    const double rate = inView.Frames / inView.Seconds;
    ASSERT_GT(rate, 30) << "no refreshes in view to keep";
    TWaylandWindow* window = MainWaylandWindow();
    ASSERT_NE(window, nullptr);
    HideMainWindowAsTheUser(true);
    struct Row {
        const char* what;
        bool flicker, paced;
    };
    for (const Row row : {Row{"paced", false, true}, Row{"flicker mode", true, false},
                          Row{"flicker mode, paced", true, true}, Row{"uncapped", false, false}}) {
        SCOPED_TRACE(row.what);
        Application->SetPaced(row.paced);
        SetFlicker(row.flicker);
        RunFrames(3);
        const TRun run = RunFrames(row.flicker || row.paced ? 60 : 3000);
        EXPECT_FALSE(window->InView());
        const double perSecond = run.Frames / run.Seconds;
        if (row.flicker || row.paced) {
            EXPECT_TRUE(pace::OutOfViewKeepsThePaceAndDrawsNothing(perSecond, OutputRefresh, run.Drawn.size()));
            EXPECT_TRUE(pace::AsleepWhileWaiting(run.ProcessorShare * run.Seconds, run.Seconds,
                                                 pace::MostProcessorShareCopying));
        } else {
            EXPECT_EQ(run.Drawn, std::vector<Drawing>{}) << "the minimised window was drawn on";
            EXPECT_GT(perSecond, 5 * rate) << "uncapped frames held to a pace";
        }
    }
    SetFlicker(false);
    Application->SetPaced(true);
    if (!WhyMainWindowCannotBeHidden().empty())
        return;
    HideMainWindowAsTheUser(false);
    // Back in view: the callbacks pace the frames again, and each is drawn.
    RunFrames(3);
    const TRun back = RunFrames(30);
    EXPECT_TRUE(window->InView());
    EXPECT_EQ(back.Drawn.size(), 30u) << "a block copy a frame";
    EXPECT_TRUE(pace::PacedAtTheRefresh(back.Frames / back.Seconds, OutputRefresh));
}

} // namespace
