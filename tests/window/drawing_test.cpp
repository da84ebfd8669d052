// What a frame does to the main window, on every window system, seen from inside through the
// platform layer's record of its drawings: a screenshot can never catch the erased half of a
// flicker-mode frame, because an X server carries out one client's requests before it serves
// another's.
#include <vector>

#include <gtest/gtest.h>

#include "WindowDrawingFixture.h"

namespace {

const std::vector<Drawing> EraseAndPaint{{TWindowDrawing::Erase, PageRect}, {TWindowDrawing::PagePaint, PageRect}};

TEST_F(WindowDrawingTest, WithTheBoxClearEachFrameIsOneBlockCopyAndNothingElse)
{
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), OneCopy);
    }
    ExpectWindowShowsThePage();
}

TEST_F(WindowDrawingTest, FlickerModeErasesThenPaintsThePageAfterEveryFrame)
{
    RunFrames(5);
    EXPECT_EQ(ClickCheckBox(), EraseAndPaint) << "showing the page repaints it at once";
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), EraseAndPaint);
    }
    ExpectWindowShowsThePage();

    EXPECT_EQ(ClickCheckBox(), (std::vector<Drawing>{{TWindowDrawing::Erase, PageRect}}))
        << "hiding the page leaves the window colour until the next copy";
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), OneCopy);
    }
    ExpectWindowShowsThePage();
}

} // namespace
