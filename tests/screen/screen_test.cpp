// What a person sees on each desktop, sampled at random moments from outside the program: with
// the box clear every sample is a whole page; with it ticked the erased page is on the screen in
// a good share of them, so the flicker shows, and the painted page in the rest. The same holds
// at the screen's pace (--vsync).
#include <memory>

#include <gtest/gtest.h>

#include "Desktop.h"
#include "ProgramFixture.h"
#include "ScreenSampler.h"

namespace {

// The erased share needs the more samples; that every sample is whole with the box clear, fewer.
constexpr int FlickerSamples = 400;
constexpr int ClearSamples = 200;
constexpr auto MaxGap = 8ms;

struct Setting {
    TDesktopKind desktop;
    bool vsync;
};

class ScreenStates : public ProgramTest, public ::testing::WithParamInterface<Setting> {
protected:
    // Samples until one is in the given state, or the deadline passes.
    bool WaitForState(const std::function<TBitmap()>& take, TScreenState state)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            if (ClassifyScreen(take(), clBtnFace) == state)
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
};

TEST_P(ScreenStates, WholePagesWithTheBoxClearAndTheEraseSeenWithItTicked)
{
    TDesktop desktop(GetParam().desktop, dir_ / "desktop");
    UseAssets();
    const std::vector<std::string> args = GetParam().vsync ? std::vector<std::string>{"--vsync"} : std::vector<std::string>{};
    const std::unique_ptr<TProcess> program = Start(desktop.Display(), args);
    TXClient client(desktop.Display());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    client.WatchExposures(window);
    const auto take = [&] { return desktop.Screen(client, window, PageRect); };
    ASSERT_TRUE(WaitForState(take, TScreenState::Page)) << "no page reached the screen";

    // A repaint of what the desktop exposed erases first, by design, and a desktop settling in
    // may expose the window once more (a compositor that has just started takes it over). Such
    // samples are taken again; an erase with no exposure before it fails.
    TScreenTally normal;
    int exposures = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = client.Exposures(window);
        normal = SampleScreen(take, clBtnFace, ClearSamples, MaxGap, 1 + attempt);
        exposures = before + client.Exposures(window);
        if (normal.Page == normal.Total() || exposures == 0)
            break;
    }
    EXPECT_EQ(normal.Page, normal.Total()) << normal.Erased << " erased and " << normal.Mixed << " mixed, "
                                           << exposures << " exposures";

    // The keyboard, where a user might click: XTest pointer events bring XWayland down.
    desktop.GiveKeyboard(client, window);
    client.Key("space");
    ASSERT_TRUE(WaitForState(take, TScreenState::Erased)) << "the erase never reached the screen";
    const TScreenTally flicker = SampleScreen(take, clBtnFace, FlickerSamples, MaxGap, 2);
    RecordProperty("erased_percent", static_cast<int>(flicker.Share(TScreenState::Erased) * 100));
    EXPECT_GE(flicker.Share(TScreenState::Erased), FewestErasedShare) << flicker.Erased << " of " << flicker.Total();
    EXPECT_LE(flicker.Share(TScreenState::Erased), MostErasedShare) << flicker.Erased << " of " << flicker.Total();
    std::printf("%s%s: normal %d/%d whole; flicker %d erased, %d page, %d mixed\n", DesktopName(GetParam().desktop),
                GetParam().vsync ? " --vsync" : "", normal.Page, normal.Total(), flicker.Erased, flicker.Page,
                flicker.Mixed);

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenStates,
                         ::testing::Values(Setting{TDesktopKind::Xvfb, false}, Setting{TDesktopKind::Picom, false},
                                           Setting{TDesktopKind::Weston, false}, Setting{TDesktopKind::Xvfb, true}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::string(DesktopName(info.param.desktop)) + (info.param.vsync ? "Paced" : "");
                         });

} // namespace
