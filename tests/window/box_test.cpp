// The exception box stops the frames, on every window system: while it waits for the user the
// idle step must not run, or a failing frame would raise box after box, and a frame would draw
// under the box; the form takes no input meanwhile; Return, Escape and the box's close box
// dismiss it; the main window's close request still ends the loop; and a check box's click that
// fails, inside the window system's own dispatch, is reported by the loop as a failing frame is.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "FailingFramesFixture.h"

namespace {

TEST_F(ExceptionBoxTest, NoFrameRunsAndTheFormTakesNoInputWhileItIsOpen)
{
    struct Row {
        const char* what;
        TDismiss how;
        TBoxInput input;
    };
    for (const Row row : {Row{"Return", TDismiss::Return, TBoxInput::Click},
                          Row{"Escape", TDismiss::Escape, TBoxInput::Space},
                          Row{"close box", TDismiss::CloseBox, TBoxInput::Click},
                          Row{"Return", TDismiss::Return, TBoxInput::Space}}) {
        SCOPED_TRACE(std::string(row.what) + ", " + NameOf(row.input));
        const std::string noKeyUnderBox =
            row.input == TBoxInput::Space ? WhyNoKeyReachesTheFormUnderTheBox() : std::string();
        if (!noKeyUnderBox.empty())
            std::printf("%s, %s: no Space under the box, as %s\n", row.what, NameOf(row.input),
                        noKeyUnderBox.c_str());
        frames_ = 0;
        clicks_ = 0;
        bool boxWent = false;
        int afterDismiss = -1;
        int clicksUnderBox = -1;
        bool clickedAfter = false;
        const Sighting seen = RunWatched([&](Sighting& sighting) {
            if (!WatchBox(sighting))
                return;
            if (noKeyUnderBox.empty())
                UserInputOnCheckBox(row.input);
            DismissBox(row.how);
            boxWent = WaitForShown(TTopWindow::Box, false);
            const int before = sighting.highestWhileOpen;
            WaitUntil([&] { return frames_ > before; });
            afterDismiss = frames_;
            // The input sent under the box has been handled by now, or lost; the same input
            // with the box gone reaches the check box, so the fixture aims it right.
            clicksUnderBox = clicks_;
            UserInputOnCheckBox(row.input);
            clickedAfter = WaitUntil([&] { return clicks_ > clicksUnderBox; });
        });

        ASSERT_TRUE(seen.mainWindow) << "the main window was never shown";
        ASSERT_TRUE(seen.box) << "the failing frame raised no box";
        EXPECT_EQ(seen.atBox, FailingFrame) << "frames counted when the box appeared";
        EXPECT_EQ(seen.highestWhileOpen, FailingFrame) << "frames ran while the box was open";
        EXPECT_TRUE(boxWent) << "the box did not go";
        EXPECT_GT(afterDismiss, FailingFrame) << "frames did not resume";
        EXPECT_EQ(clicksUnderBox, 0) << "the form took input under the box";
        EXPECT_TRUE(clickedAfter) << "the form took no input after the box had gone";
        TearDown();
        SetUp();
    }
}

TEST_F(ExceptionBoxTest, MainWindowCloseWhileItIsOpenEndsTheLoop)
{
    const Sighting seen = RunWatched([&](Sighting& sighting) { WatchBox(sighting); });

    ASSERT_TRUE(seen.mainWindow) << "the main window was never shown";
    ASSERT_TRUE(seen.box) << "the failing frame raised no box";
    EXPECT_EQ(seen.highestWhileOpen, FailingFrame) << "frames ran while the box was open";
    EXPECT_EQ(frames_.load(), FailingFrame) << "a frame ran between the close request and the end of the loop";
    // What the box's end asked of the window system goes out with the next pass over its events.
    Application->ProcessMessages();
    EXPECT_TRUE(WaitForShown(TTopWindow::Box, false)) << "the box outlived the loop";
}

TEST_F(ExceptionBoxTest, AFailingClickIsReportedByTheLoopAndAnAbortedOneSilently)
{
    struct Row {
        bool abort;
        TBoxInput input;
    };
    for (const Row row : {Row{false, TBoxInput::Click}, Row{false, TBoxInput::Space}, Row{true, TBoxInput::Click},
                          Row{true, TBoxInput::Space}}) {
        const bool abort = row.abort;
        SCOPED_TRACE(std::string(abort ? "EAbort" : "Exception") + ", " + NameOf(row.input));
        frames_ = 0;
        clicks_ = 0;
        form_->Events.OnIdle = [this](TObject*, bool& done) {
            if (giveUp_)
                Application->Terminate();
            done = false;
            ++frames_;
        };
        form_->Box.OnClick = [this, abort](TObject*) {
            ++clicks_;
            if (abort)
                throw EAbort("Click aborted");
            throw Exception("Click failed");
        };
        bool clicked = false, boxShown = false, framesWentOn = false;
        const Sighting seen = RunWatched([&](Sighting& sighting) {
            // The form may take its first input a little after it is shown.
            for (int tries = 0; tries < 5 && !clicked; ++tries) {
                UserInputOnCheckBox(row.input);
                clicked = WaitUntil([&] { return clicks_ > 0; }, std::chrono::seconds(2));
            }
            if (!clicked)
                return;
            if (abort) {
                const int atClick = frames_;
                framesWentOn = WaitUntil([&] { return frames_ > atClick + 10; });
                boxShown = WaitForShown(TTopWindow::Box, true, std::chrono::milliseconds(500));
                return;
            }
            boxShown = WatchBox(sighting);
            if (!boxShown)
                return;
            DismissBox(TDismiss::Return);
            WaitForShown(TTopWindow::Box, false);
            framesWentOn = WaitUntil([&] { return frames_ > sighting.highestWhileOpen; });
        });

        ASSERT_TRUE(seen.mainWindow) << "the main window was never shown";
        ASSERT_TRUE(clicked) << "the click never reached the check box";
        EXPECT_EQ(boxShown, !abort) << "the box after the click";
        EXPECT_EQ(seen.highestWhileOpen, seen.atBox) << "frames ran while the box was open";
        EXPECT_TRUE(framesWentOn) << "frames did not go on after the click";
        TearDown();
        SetUp();
    }
}

} // namespace
