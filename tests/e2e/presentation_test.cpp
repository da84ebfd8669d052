// What a frame does to the window, seen from inside through the platform layer's record of its
// drawings: a screenshot can never catch the erased half of a flicker-mode frame, because the
// server carries out one client's requests before it serves another's.
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Drawings.h"
#include "E2e.h"
#include "SceneFixture.h"
#include "ui/Unit2.h"

namespace {

// The main window of the program, shown on the test server and driven one loop pass at a time.
class WindowDrawingTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        CreateForm();
        Form1->SetDrawingObserver([this](TWindowDrawing kind, const TRect& rect) { log_.push_back({kind, rect}); });
        Application->MainForm()->Show();
        // The first exposure paints the whole client area; frames are counted from then on.
        ASSERT_TRUE(PumpUntil([this] { return !log_.empty(); })) << "the window was never painted";
        client_ = std::make_unique<TXClient>(TestDisplay());
        window_ = client_->WaitForWindow(MainCaption, 5s);
        ASSERT_NE(window_, 0u);
    }

    // One pass of the program's loop: the idle step, then what is pending, merged repaints too.
    std::vector<Drawing> Frame()
    {
        log_.clear();
        bool done = true;
        Application->Idle(done);
        Application->ProcessMessages();
        return log_;
    }

    // What the user's click or Space does to the check box, then the repaint it asks for.
    std::vector<Drawing> ToggleCheckBox()
    {
        log_.clear();
        Form1->CheckBox1.Toggle();
        Application->ProcessMessages();
        return log_;
    }

    // The put of the last frame is on its way, not necessarily carried out: the server serves
    // our screenshot and the program's requests in its own order. No frame runs meanwhile, so
    // the screen must come to show exactly the page.
    void ExpectScreenShowsThePage()
    {
        const TPixels& page = Form1->DrawImage.Canvas()->Pixels();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        int wrong = 0;
        do {
            const TBitmap shot = client_->Screenshot(window_, PageRect);
            wrong = 0;
            for (int y = 0; y < page.Height; ++y)
                for (int x = 0; x < page.Width; ++x)
                    wrong += shot.Row(y)[x] != page.Row(y)[x];
        } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(wrong, 0) << "pixels of the page area that are not the page's";
    }

    std::vector<Drawing> log_;
    std::unique_ptr<TXClient> client_;
    TXWindow window_ = 0;
};

TEST_F(WindowDrawingTest, WithTheBoxClearEachFrameIsOneBlockCopyAndNothingElse)
{
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), (std::vector<Drawing>{{TWindowDrawing::BlockCopy, PageRect}}));
    }
    ExpectScreenShowsThePage();
}

TEST_F(WindowDrawingTest, FlickerModeErasesThenPaintsThePageAfterEveryFrame)
{
    RunFrames(5);
    const std::vector<Drawing> eraseAndPaint{{TWindowDrawing::Erase, PageRect}, {TWindowDrawing::PagePaint, PageRect}};
    EXPECT_EQ(ToggleCheckBox(), eraseAndPaint) << "showing the page repaints it at once";
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), eraseAndPaint);
    }
    ExpectScreenShowsThePage();

    EXPECT_EQ(ToggleCheckBox(), (std::vector<Drawing>{{TWindowDrawing::Erase, PageRect}}))
        << "hiding the page leaves the window colour until the next copy";
    for (int frame = 1; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Frame(), (std::vector<Drawing>{{TWindowDrawing::BlockCopy, PageRect}}));
    }
    ExpectScreenShowsThePage();
}

} // namespace
