// The main form shown in this process and driven one loop pass at a time, its drawings recorded
// through the platform layer's observer: the fixture of the window tests in tests/window/, which
// run on every window system. What differs between them is what each window system's folder
// (tests/reference/, tests/x11/, tests/wayland/window/, tests/win32/) defines below.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Drawings.h"
#include "SceneFixture.h"
#include "ui/Unit2.h"

// The user's click on the main window's check box, or Space while it has the focus, as the window
// system delivers it.
void ClickCheckBoxAsTheUser(TBoxInput input);
// The user minimising the main window (hidden), or bringing it back, and the window system's word
// of it handled; where a user of this desktop cannot, the reason, and "" where one can.
void HideMainWindowAsTheUser(bool hidden);
std::string WhyMainWindowCannotBeHidden();
// What the main window shows now in that rectangle of its client area, read back from the screen.
TBitmap ShownClientArea(const TRect& rect);
// Where the screen keeps a record of what each refresh showed, "": the tests that read it run
// there; elsewhere the reason it cannot (a screenshot is a round trip to the display, which
// carries out whatever was pending first), and those tests are skipped.
std::string WhyScreenKeepsNoRecord();
// The refreshes of the screen so far.
std::uint64_t RefreshesSoFar();
// What each refresh after `since` showed of that rectangle of the main window's client area, in
// the order shown; as far back as the record reaches, at least the last four seconds.
std::vector<TBitmap> RefreshesSince(std::uint64_t since, const TRect& rect);

class WindowDrawingTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        previousTitle_ = Application->Title();
        Application->SetTitle("Торвани");
        CreateForm();
        Form1->SetDrawingObserver([this](TWindowDrawing kind, const TRect& rect) { log_.push_back({kind, rect}); });
        Application->MainForm()->Show();
        // The first exposure paints the whole client area; frames are counted from then on.
        ASSERT_TRUE(PumpUntil([this] { return !log_.empty(); })) << "the window was never painted";
    }

    void TearDown() override
    {
        SceneTest::TearDown();
        Application->SetTitle(previousTitle_);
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

    // The user's click on the check box, or Space, then the repaint it asks for.
    std::vector<Drawing> ClickCheckBox(TBoxInput input = TBoxInput::Click)
    {
        log_.clear();
        ClickCheckBoxAsTheUser(input);
        Application->ProcessMessages();
        return log_;
    }

    // The last frame's page is on its way to the screen, not necessarily there: a window system
    // may carry out its requests in its own order. No frame runs meanwhile, so the screen must
    // come to show exactly the page.
    void ExpectWindowShowsThePage()
    {
        const TPixels& page = Form1->DrawImage.Canvas()->Pixels();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int wrong = 0;
        do {
            const TBitmap shot = ShownClientArea(PageRect);
            wrong = 0;
            for (int y = 0; y < page.Height; ++y)
                for (int x = 0; x < page.Width; ++x)
                    wrong += shot.Row(y)[x] != page.Row(y)[x];
        } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(wrong, 0) << "pixels of the page area that are not the page's";
    }

    std::vector<Drawing> log_;

private:
    std::string previousTitle_;
};
