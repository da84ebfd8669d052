// What a frame does to the main window, on every window system, seen from inside through the
// platform layer's record of its drawings: a screenshot can never catch the erased half of a
// flicker-mode frame, because a display server carries out one client's requests before it serves
// another's.
#include <algorithm>
#include <cstdint>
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
    for (const TBoxInput input : {TBoxInput::Click, TBoxInput::Space}) {
        SCOPED_TRACE(NameOf(input));
        EXPECT_EQ(ClickCheckBox(input), EraseAndPaint) << "showing the page repaints it at once";
        for (int frame = 1; frame <= 30; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(Frame(), EraseAndPaint);
        }
        ExpectWindowShowsThePage();

        EXPECT_EQ(ClickCheckBox(input), (std::vector<Drawing>{{TWindowDrawing::Erase, PageRect}}))
            << "hiding the page leaves the window colour until the next copy";
        for (int frame = 1; frame <= 5; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(Frame(), OneCopy);
        }
        ExpectWindowShowsThePage();
    }
}

// The check box lies outside the page, so only an erase of the whole window reaches it: the one
// the window system's repaint makes, which must draw the box again, ticked or not.
TEST_F(WindowDrawingTest, AnEraseDrawsTheCheckBoxAgainInBothStates)
{
    const TRect box = Form1->CheckBox1.BoundsRect();
    const TRect whole{0, 0, Form1->ClientWidth(), Form1->ClientHeight()};
    // Beside the box, under the page: nothing but the form's colour.
    const TRect formOnly{0, PageRect.Bottom + 5, 4, PageRect.Bottom + 9};
    std::vector<std::uint32_t> clearFace;
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "clear");
        if (Form1->CheckBox1.Checked() != ticked)
            ClickCheckBox();
        Frame();
        Form1->InvalidateRect(whole);
        Application->ProcessMessages();
        std::vector<std::uint32_t> face;
        const auto shown = [&] {
            const TBitmap form = ShownClientArea(formOnly);
            const TBitmap shot = ShownClientArea(box);
            face.assign(shot.Row(0), shot.Row(0) + shot.Width() * shot.Height());
            const bool formColourOnly =
                std::all_of(face.begin(), face.end(), [&](std::uint32_t pixel) { return pixel == form.Row(0)[0]; });
            return !formColourOnly && (!ticked || face != clearFace);
        };
        EXPECT_TRUE(WaitUntil(shown)) << "the check box's area shows the form's colour, or the box as it was before";
        if (!ticked)
            clearFace = face;
    }
    ClickCheckBox();
}

// What each refresh of the screen showed of the page in flicker mode: first the erase, for a
// refresh at least, then the page, whole, frame after frame; never a mixture of the two, nor an
// erase that the paint caught up with before a refresh.
TEST_F(WindowDrawingTest, FlickerModeShowsEachEraseForARefreshThenThePageWhole)
{
    if (const std::string why = WhyScreenKeepsNoRecord(); !why.empty())
        GTEST_SKIP() << why;
    constexpr int Frames = 12;
    // The page, and the column of the form's colour beside it.
    const TRect watched{0, 0, PageRect.Right + 1, PageRect.Bottom};
    const auto page = [] {
        const TPixels& pixels = Form1->DrawImage.Canvas()->Pixels();
        TBitmap copy(pixels.Width, pixels.Height);
        for (int y = 0; y < pixels.Height; ++y)
            std::copy(pixels.Row(y), pixels.Row(y) + pixels.Width, copy.Row(y));
        return copy;
    };
    const auto samePage = [](const TBitmap& shown, const TBitmap& drawn) {
        for (int y = 0; y < PageRect.Bottom; ++y)
            if (!std::equal(drawn.Row(y), drawn.Row(y) + PageRect.Right, shown.Row(y)))
                return false;
        return true;
    };
    const auto erased = [](const TBitmap& shown) {
        const std::uint32_t form = shown.Row(0)[PageRect.Right];
        for (int y = 0; y < PageRect.Bottom; ++y)
            if (std::any_of(shown.Row(y), shown.Row(y) + PageRect.Right, [&](std::uint32_t p) { return p != form; }))
                return false;
        return true;
    };
    for (const TBoxInput input : {TBoxInput::Click, TBoxInput::Space}) {
        SCOPED_TRACE(NameOf(input));
        RunFrames(3);
        Frame();
        const std::uint64_t since = RefreshesSoFar();
        ClickCheckBox(input);
        std::vector<TBitmap> pages{page()};
        for (int frame = 0; frame < Frames; ++frame) {
            Frame();
            pages.push_back(page());
        }
        // The last paint has its refresh.
        const std::uint64_t painted = RefreshesSoFar() + 1;
        ASSERT_TRUE(WaitUntil([&] { return RefreshesSoFar() > painted; })) << "the screen stopped refreshing";
        const std::vector<TBitmap> shown = RefreshesSince(since, watched);

        // Refresh after refresh, one state each while it lasts: from the first erase on, an erase
        // and a page by turns.
        std::vector<const TBitmap*> states;
        for (const TBitmap& refresh : shown) {
            const bool same = !states.empty() && erased(*states.back()) == erased(refresh) &&
                              (erased(refresh) || samePage(refresh, *states.back()));
            if (!same && (!states.empty() || erased(refresh)))
                states.push_back(&refresh);
        }
        int erases = 0;
        for (const TBitmap* state : states)
            erases += erased(*state);
        EXPECT_EQ(erases, Frames + 1) << "erases seen for a refresh, of " << Frames + 1 << " drawn, in "
                                      << shown.size() << " refreshes";
        ASSERT_EQ(states.size(), pages.size() * 2) << "states the screen showed from the first erase on";
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(erased(*states[2 * i])) << "a page where its erase should be";
            EXPECT_TRUE(samePage(*states[2 * i + 1], pages[i])) << "a refresh showed no page drawn, or a mixture";
        }
        ClickCheckBox(input);
    }
}

} // namespace
