// What a person sees on a Wayland desktop, the program running on it natively: sway (wlroots) on
// its headless output, read back through grim at random moments. With the box clear every sample
// is a whole page; ticked, the erased page shows in a good share of them, and no sample is caught
// between the two, as each is one commit. The same at the screen's pace (--vsync).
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
constexpr int Samples = 150;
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
    desktop_ = std::make_unique<TWaylandDesktop>(GetParam().compositor, scratch_ / "desktop");
    std::vector<std::string> command{std::string(TORVANI_BIN_DIR) + "/torvani"};
    if (GetParam().vsync)
        command.push_back("--vsync");
    program_ = std::make_unique<TProcessGroup>(command, TORVANI_ASSETS_DIR, desktop_->Environment(),
                                               scratch_ / "program.log");
    std::optional<TRect> client;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // grim fails until the output has shown a first frame.
            try {
                client = FindClientArea(desktop_->Screenshot(), ClientWidth, ClientHeight, PageHeight, Face);
            } catch (const std::runtime_error&) {
                return false;
            }
            return client.has_value();
        },
        20s))
        << "the window never showed\n" << Output();
    const TRect page{client->Left, client->Top, client->Left + PageWidth, client->Top + PageHeight};
    const auto take = [&] { return desktop_->Screenshot(page); };
    ASSERT_TRUE(WaitUntil([&] { return ClassifyScreen(take(), Face) == TScreenState::Page; }, 10s))
        << "no page reached the screen";

    const TScreenTally normal = SampleScreen(take, Face, Samples, MaxGap, 1);
    EXPECT_EQ(normal.Page, normal.Total()) << normal.Describe();

    // The box has the keyboard's focus from the start, and sway gives the keyboard to a new window.
    // wtype's keyboard is new to the seat: the window takes it up before the key comes.
    desktop_->Type({"-s", "300", "-k", "space", "-s", "100"});
    ASSERT_TRUE(WaitUntil([&] { return ClassifyScreen(take(), Face) == TScreenState::Erased; }, 10s))
        << "the erase never reached the screen";
    const TScreenTally flicker = SampleScreen(take, Face, Samples, MaxGap, 2);
    RecordProperty("erased_percent", static_cast<int>(flicker.Share(TScreenState::Erased) * 100));
    EXPECT_GE(flicker.Share(TScreenState::Erased), 0.25) << flicker.Describe();
    EXPECT_LE(flicker.Share(TScreenState::Erased), 0.95) << flicker.Describe();
    EXPECT_EQ(flicker.Mixed, 0) << flicker.Describe();
    std::printf("%s%s: normal %s; flicker %s\n", CompositorName(GetParam().compositor),
                GetParam().vsync ? " --vsync" : "", normal.Describe().c_str(), flicker.Describe().c_str());

    // The compositor's own close, as its key binding would ask.
    desktop_->SwayMessage("kill");
    EXPECT_EQ(program_->WaitForExit(10s), std::optional<int>(0)) << Output();
}

INSTANTIATE_TEST_SUITE_P(WaylandDesktops, WaylandScreenStates,
                         ::testing::Values(WaylandSetting{TCompositor::Sway, false},
                                           WaylandSetting{TCompositor::Sway, true}),
                         [](const ::testing::TestParamInfo<WaylandSetting>& info) {
                             return std::string(CompositorName(info.param.compositor)) +
                                    (info.param.vsync ? "Paced" : "");
                         });

} // namespace
