// What a person sees on a Wayland desktop, the program running on it natively: sway and cage (both
// wlroots) on their headless outputs, read back through grim, and KWin, at random moments. With the box clear
// every sample is a whole page; ticked, the erased page shows in a good share of them, and no
// sample is caught between the two, as each is one commit. The same at the screen's pace
// (--vsync). cage has no virtual keyboard to tick the box with, nor KWin a seat that wtype can
// type on: there the frames tool shows flicker mode from its start. KWin runs as a copy of its
// binary, its screen read through its ScreenShot2 interface.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "ScreenSampler.h"
#include "WaitUntil.h"
#include "WaylandDesktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TColor Face = 0xD4D0C8;
constexpr int ClientWidth = 801, ClientHeight = 509, PageWidth = 800, PageHeight = 475;
// The erased share needs the more samples; that every sample is whole with the box clear, fewer.
constexpr int FlickerSamples = 300;
constexpr int ClearSamples = 150;
constexpr auto MaxGap = 8ms;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct WaylandSetting {
    TCompositor compositor;
    bool vsync;
};

class WaylandScreenStates : public ::testing::TestWithParam<WaylandSetting> {
protected:
    void SetUp() override { scratch_ = MakeScratchFolder("torvani-wayland-screen"); }
    void TearDown() override
    {
        program_.reset();
        desktop_.reset();
        if (!HasFailure())
            fs::remove_all(scratch_);
    }
    std::string Output() const { return Slurp(scratch_ / "program.log"); }

    fs::path scratch_;
    std::unique_ptr<TWaylandDesktop> desktop_;
    std::unique_ptr<TProcessGroup> program_;
};

TEST_P(WaylandScreenStates, WholePagesWithTheBoxClearAndTheEraseSeenWithItTicked)
{
    const bool keys = GetParam().compositor == TCompositor::Sway;
    desktop_ = std::make_unique<TWaylandDesktop>(GetParam().compositor, scratch_ / "desktop");
    TRect page;
    const auto run = [&](std::vector<std::string> command) {
        command.front() = std::string(TORVANI_BIN_DIR) + "/" + command.front();
        if (GetParam().vsync)
            command.push_back("--vsync");
        program_.reset();
        program_ = std::make_unique<TProcessGroup>(command, TORVANI_ASSETS_DIR, desktop_->Environment(),
                                                   scratch_ / "program.log");
        std::optional<TRect> client;
        const bool shown = WaitUntil(
            [&] {
                // grim fails until the output has shown a first frame; the band may show before the
                // page, whose first row of the form's colour is then the band's top.
                try {
                    client = FindClientArea(desktop_->Screenshot(), ClientWidth, ClientHeight, PageHeight, Face);
                    return client.has_value() && client->Top >= 0 &&
                           ClassifyScreen(desktop_->Screenshot(TRect{client->Left, client->Top,
                                                                     client->Left + PageWidth,
                                                                     client->Top + PageHeight}),
                                          Face) == TScreenState::Page;
                } catch (const std::runtime_error&) {
                    return false;
                }
            },
            20s);
        page = client.has_value() ? TRect{client->Left, client->Top, client->Left + PageWidth, client->Top + PageHeight}
                                  : TRect{};
        return shown;
    };
    ASSERT_TRUE(run({"torvani"})) << "the window never showed\n" << Output();
    const auto take = [&] { return desktop_->Screenshot(page); };
    ASSERT_TRUE(WaitUntil([&] { return ClassifyScreen(take(), Face) == TScreenState::Page; }, 10s))
        << "no page reached the screen";

    const TScreenTally normal = SampleScreen(take, Face, ClearSamples, MaxGap, 1);
    EXPECT_EQ(normal.Page, normal.Total()) << normal.Describe();

    // The box has the keyboard's focus from the start, and sway gives the keyboard to a new window.
    // wtype's keyboard is new to the seat: the window takes it up before the key comes.
    if (keys)
        desktop_->Type({"-s", "300", "-k", "space", "-s", "100"});
    else
        ASSERT_TRUE(run({"torvani-frames", "--window", "--flicker", "--frames", "100000000"}))
            << "the frames tool's window never showed\n" << Output();
    ASSERT_TRUE(WaitUntil([&] { return ClassifyScreen(take(), Face) == TScreenState::Erased; }, 10s))
        << "the erase never reached the screen";
    const TScreenTally flicker = SampleScreen(take, Face, FlickerSamples, MaxGap, 2);
    RecordProperty("erased_percent", static_cast<int>(flicker.Share(TScreenState::Erased) * 100));
    EXPECT_GE(flicker.Share(TScreenState::Erased), FewestErasedShare) << flicker.Describe();
    EXPECT_LE(flicker.Share(TScreenState::Erased), MostErasedShare) << flicker.Describe();
    EXPECT_EQ(flicker.Mixed, 0) << flicker.Describe();
    std::printf("%s%s: normal %s; flicker %s\n", CompositorName(GetParam().compositor),
                GetParam().vsync ? " --vsync" : "", normal.Describe().c_str(), flicker.Describe().c_str());

    // The compositor's own close, as its key binding would ask.
    if (keys) {
        desktop_->SwayMessage("kill");
        EXPECT_EQ(program_->WaitForExit(10s), std::optional<int>(0)) << Output();
    }
}

INSTANTIATE_TEST_SUITE_P(WaylandDesktops, WaylandScreenStates,
                         ::testing::Values(WaylandSetting{TCompositor::Sway, false},
                                           WaylandSetting{TCompositor::Sway, true},
                                           WaylandSetting{TCompositor::Cage, false},
                                           WaylandSetting{TCompositor::Cage, true},
                                           WaylandSetting{TCompositor::KWin, false},
                                           WaylandSetting{TCompositor::KWin, true}),
                         [](const ::testing::TestParamInfo<WaylandSetting>& info) {
                             return std::string(CompositorName(info.param.compositor)) +
                                    (info.param.vsync ? "Paced" : "");
                         });

} // namespace
