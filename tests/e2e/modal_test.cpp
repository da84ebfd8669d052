// The exception box stops the frames: while it waits for the user the idle step must not run,
// or a failing frame would raise box after box, and a frame would draw under the box. The
// program's own loop runs here while a second thread, on a connection of its own, plays the user
// and the window manager.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "E2e.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto Timeout = 10s;
constexpr auto StillFor = 300ms;
constexpr int FailingFrame = 5;
const std::string FormCaption = "Кадры под окном ошибки";

class TFrameForm : public TForm {
public:
    explicit TFrameForm(TComponent* owner) : TForm(owner), Events(this)
    {
        SetCaption(FormCaption);
        SetClientWidth(320);
        SetClientHeight(200);
    }

    TApplicationEvents Events;
};

// True once condition holds, polling until the deadline.
template <class Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the watching thread saw; read by the test only after the thread has been joined.
struct Sighting {
    bool mainWindow = false;
    bool box = false;
    int atBox = -1;
    int highestWhileStill = -1;
};

// A main form whose idle step counts the frames and fails the fifth one, run by the program's
// loop until the watcher ends it.
class ExceptionBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTitle_ = Application->Title();
        Application->SetTitle(Title);
        TFrameForm* form = nullptr;
        Application->CreateForm(form);
        form->Events.OnIdle = [this](TObject*, bool& done) {
            if (giveUp_)
                Application->Terminate();
            done = false;
            if (++frames_ == FailingFrame)
                throw Exception("Frame failed");
        };
    }

    // The windows' end must reach the server before the next test looks for windows of the same
    // names, or its watcher could find these.
    void TearDown() override
    {
        Application->ReleaseForms();
        Application->ProcessMessages();
        Application->SetTitle(previousTitle_);
        TXClient client(TestDisplay());
        EXPECT_TRUE(client.WaitForNoWindow(FormCaption, Timeout));
        EXPECT_TRUE(client.WaitForNoWindow(Title, Timeout));
    }

    // Application->Run() here, watch(client, sighting) on a thread of its own. The watcher ends
    // with the main window's close request; should Run() not return from it, the test cannot go
    // on, and the process stops rather than hang.
    Sighting RunWatched(const std::function<void(TXClient&, Sighting&)>& watch)
    {
        Sighting sighting;
        std::atomic<bool> returned{false};
        std::thread watcher([&] {
            TXClient client(TestDisplay());
            const TXWindow window = client.WaitForWindow(FormCaption, Timeout);
            sighting.mainWindow = window != 0;
            if (window == 0) {
                giveUp_ = true;
                return;
            }
            watch(client, sighting);
            client.SendDeleteWindow(window);
            if (!PollUntil([&] { return returned.load(); }, Timeout)) {
                std::fprintf(stderr, "Application->Run() did not return after the main window's close request\n");
                std::abort();
            }
        });
        Application->Run();
        returned = true;
        watcher.join();
        return sighting;
    }

    // Waits for the box, then watches the frame count stand still under it; returns the box.
    TXWindow WatchBox(TXClient& client, Sighting& sighting)
    {
        const TXWindow box = client.WaitForWindow(Title, Timeout);
        sighting.box = box != 0;
        if (box == 0)
            return 0;
        sighting.atBox = frames_;
        const Clock::time_point end = Clock::now() + StillFor;
        sighting.highestWhileStill = sighting.atBox;
        while (Clock::now() < end) {
            sighting.highestWhileStill = std::max(sighting.highestWhileStill, frames_.load());
            std::this_thread::sleep_for(1ms);
        }
        return box;
    }

    std::atomic<int> frames_{0};
    std::atomic<bool> giveUp_{false};

private:
    std::string previousTitle_;
};

TEST_F(ExceptionBoxTest, NoFrameRunsWhileTheBoxIsOpenAndFramesResumeAfterOk)
{
    bool boxWent = false;
    int afterOk = -1;
    const Sighting seen = RunWatched([&](TXClient& client, Sighting& sighting) {
        const TXWindow box = WatchBox(client, sighting);
        if (box == 0)
            return;
        client.Focus(box);
        client.Key("Return");
        boxWent = client.WaitForNoWindow(Title, Timeout);
        const int before = sighting.highestWhileStill;
        PollUntil([&] { return frames_ > before; }, Timeout);
        afterOk = frames_;
    });

    ASSERT_TRUE(seen.mainWindow) << "the main window was never shown";
    ASSERT_TRUE(seen.box) << "the failing frame raised no box";
    EXPECT_EQ(seen.atBox, FailingFrame) << "frames counted when the box appeared";
    EXPECT_EQ(seen.highestWhileStill, FailingFrame) << "frames ran while the box was open";
    EXPECT_TRUE(boxWent) << "Return did not close the box";
    EXPECT_GT(afterOk, FailingFrame) << "frames did not resume after OK";
}

TEST_F(ExceptionBoxTest, MainWindowCloseWhileTheBoxIsOpenEndsTheLoop)
{
    const Sighting seen = RunWatched(
        [&](TXClient& client, Sighting& sighting) { WatchBox(client, sighting); });

    ASSERT_TRUE(seen.mainWindow) << "the main window was never shown";
    ASSERT_TRUE(seen.box) << "the failing frame raised no box";
    EXPECT_EQ(seen.highestWhileStill, FailingFrame) << "frames ran while the box was open";
    EXPECT_EQ(frames_.load(), FailingFrame) << "a frame ran between the close request and the end of the loop";
    // What the box's end asked of the server goes out with the next pass over the display.
    Application->ProcessMessages();
    TXClient client(TestDisplay());
    EXPECT_TRUE(client.WaitForNoWindow(Title, Timeout)) << "the box outlived the loop";
}

} // namespace
