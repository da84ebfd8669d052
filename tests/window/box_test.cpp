// The exception box stops the frames, on either window system: while it waits for the user the
// idle step must not run, or a failing frame would raise box after box, and a frame would draw
// under the box; the form takes no input meanwhile; Return, Escape and the box's close box
// dismiss it; and the main window's close request still ends the loop.
#include <gtest/gtest.h>

#include "FailingFramesFixture.h"

namespace {

TEST_F(ExceptionBoxTest, NoFrameRunsAndTheFormTakesNoInputWhileItIsOpen)
{
    struct Row {
        const char* what;
        TDismiss how;
    };
    for (const Row row : {Row{"Return", TDismiss::Return}, Row{"Escape", TDismiss::Escape},
                          Row{"close box", TDismiss::CloseBox}}) {
        SCOPED_TRACE(row.what);
        frames_ = 0;
        clicks_ = 0;
        bool boxWent = false;
        int afterDismiss = -1;
        int clicksUnderBox = -1;
        bool clickedAfter = false;
        const Sighting seen = RunWatched([&](Sighting& sighting) {
            if (!WatchBox(sighting))
                return;
            UserInputOnCheckBox();
            DismissBox(row.how);
            boxWent = WaitForShown(TTopWindow::Box, false);
            const int before = sighting.highestWhileOpen;
            WaitUntil([&] { return frames_ > before; });
            afterDismiss = frames_;
            // The input sent under the box has been handled by now, or lost; the same input
            // with the box gone reaches the check box, so the fixture aims it right.
            clicksUnderBox = clicks_;
            UserInputOnCheckBox();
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

} // namespace
