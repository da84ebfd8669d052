// The program follows the scale of the output its window is on, read from what it tells the
// compositor (libwayland's protocol log, WAYLAND_DEBUG=1): sway's output scale changed while it
// runs, and a window on the scale-1 output of two, 1 and 2, then moved to the other; and KWin's
// preferred fractional scale, drawn through viewports.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "WaitUntil.h"
#include "WaylandDesktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What each surface shows by the protocol log's end: the size of the buffer last attached to it
// and the buffer scale last set.
struct TSurfaceShows {
    int Width = 0, Height = 0, Scale = 1;
    int ShownWidth = -1, ShownHeight = -1; // the viewport's destination; -1 where none is set
};

std::map<std::string, TSurfaceShows> ReadSurfaces(const std::string& log)
{
    std::map<std::string, std::pair<int, int>> buffers;
    std::map<std::string, TSurfaceShows> surfaces;
    std::map<std::string, std::string> viewports; // of which surface
    std::istringstream lines(log);
    char id[32], surface[32];
    int width = 0, height = 0, scale = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t request = line.find("-> ");
        if (request == std::string::npos)
            continue;
        const char* text = line.c_str() + request + 3;
        if (std::sscanf(text, "wl_shm_pool@%*u.create_buffer(new id wl_buffer@%31[0-9], %*d, %d, %d", id, &width,
                        &height) == 3)
            buffers[id] = {width, height};
        else if (std::sscanf(text, "wl_surface@%31[0-9].attach(wl_buffer@%31[0-9]", surface, id) == 2)
            std::tie(surfaces[surface].Width, surfaces[surface].Height) = buffers[id];
        else if (std::sscanf(text, "wl_surface@%31[0-9].set_buffer_scale(%d)", surface, &scale) == 2)
            surfaces[surface].Scale = scale;
        else if (std::sscanf(text, "wp_viewporter@%*u.get_viewport(new id wp_viewport@%31[0-9], wl_surface@%31[0-9]",
                             id, surface) == 2)
            viewports[id] = surface;
        else if (std::sscanf(text, "wp_viewport@%31[0-9].set_destination(%d, %d)", id, &width, &height) == 3)
            std::tie(surfaces[viewports[id]].ShownWidth, surfaces[viewports[id]].ShownHeight) = std::pair{width, height};
    }
    return surfaces;
}

// Whether the window shows the band and the page at `scale`, each buffer `scale` times the size.
bool ShownAt(const std::map<std::string, TSurfaceShows>& surfaces, int scale)
{
    bool band = false, page = false;
    for (const auto& [id, shows] : surfaces) {
        if (shows.Width == 0)
            continue;
        if (shows.Scale != scale)
            return false;
        band = band || (shows.Width == 801 * scale && shows.Height == 509 * scale);
        page = page || (shows.Width == 800 * scale && shows.Height == 475 * scale);
    }
    return band && page;
}

class ScaleTest : public ::testing::Test {
protected:
    void SetUp() override { scratch_ = MakeScratchFolder("torvani-scale"); }
    void TearDown() override
    {
        program_.reset();
        desktop_.reset();
        if (!HasFailure())
            fs::remove_all(scratch_);
    }

    void Start(int outputs, const std::vector<std::string>& config, TCompositor kind = TCompositor::Sway)
    {
        desktop_ = std::make_unique<TWaylandDesktop>(kind, scratch_ / "desktop", 1, config, outputs);
        std::vector<std::string> environment = desktop_->Environment();
        environment.push_back("WAYLAND_DEBUG=1");
        program_ = std::make_unique<TProcessGroup>(std::vector<std::string>{std::string(TORVANI_BIN_DIR) + "/torvani"},
                                                   TORVANI_ASSETS_DIR, environment, scratch_ / "program.log");
    }
    std::string Log() const { return Slurp(scratch_ / "program.log"); }

    // Waits until the window shows its band and its page at `scale` and nothing at another.
    bool SettlesAt(int scale)
    {
        return WaitUntil(
            [&] {
                std::this_thread::sleep_for(50ms);
                return ShownAt(ReadSurfaces(Log()), scale);
            },
            15s);
    }

    fs::path scratch_;
    std::unique_ptr<TWaylandDesktop> desktop_;
    std::unique_ptr<TProcessGroup> program_;
};

TEST_F(ScaleTest, AScaleSetWhileTheProgramRunsIsTakenForTheBandAndThePage)
{
    Start(1, {});
    ASSERT_TRUE(SettlesAt(1)) << "the window is not shown at scale 1";
    for (const int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        desktop_->SwayMessage("output HEADLESS-1 scale " + std::to_string(scale));
        EXPECT_TRUE(SettlesAt(scale)) << "the window's buffers did not follow the output to scale " << scale;
    }
    desktop_->SwayMessage("[pid=" + std::to_string(program_->Id()) + "] kill");
    EXPECT_EQ(program_->WaitForExit(10s), std::optional<int>(0));
}

TEST_F(ScaleTest, TheScaleIsTheOutputsTheWindowIsOnOfTwoOfScalesOneAndTwo)
{
    Start(2, {"output HEADLESS-2 scale 2", "focus output HEADLESS-1"});
    ASSERT_TRUE(SettlesAt(1)) << "the window on the scale-1 output is not shown at scale 1";
    desktop_->SwayMessage("move container to output HEADLESS-2");
    EXPECT_TRUE(SettlesAt(2)) << "moved onto the scale-2 output, the window stayed at its scale";
    desktop_->SwayMessage("[pid=" + std::to_string(program_->Id()) + "] kill");
    EXPECT_EQ(program_->WaitForExit(10s), std::optional<int>(0));
}

// KWin prefers 1.5: the band (and its text) drawn at 1.5, the page's own buffer, both shown through
// viewports at their size with buffer scale 1; at 2 the buffer scale and blocks, as an output's.
TEST_F(ScaleTest, KWinsPreferredFractionalScaleIsDrawnThroughViewports)
{
    struct Row {
        const char* scale;
        int bandWidth, bandHeight, pageWidth, pageHeight, bufferScale, shown;
    };
    for (const Row& row : {Row{"1.5", 1202, 764, 800, 475, 1, 1}, Row{"2", 1602, 1018, 1600, 950, 2, -1}}) {
        SCOPED_TRACE(row.scale);
        Start(1, {"--scale", row.scale}, TCompositor::KWin);
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::this_thread::sleep_for(50ms);
                const auto surfaces = ReadSurfaces(Log());
                int matching = 0;
                for (const auto& [id, shows] : surfaces)
                    matching += shows.Scale == row.bufferScale &&
                                ((shows.Width == row.bandWidth && shows.Height == row.bandHeight &&
                                  shows.ShownWidth == (row.shown > 0 ? 801 : -1)) ||
                                 (shows.Width == row.pageWidth && shows.Height == row.pageHeight &&
                                  shows.ShownWidth == (row.shown > 0 ? 800 : -1)));
                return matching == 2;
            },
            20s))
            << Log().substr(0, 20000);
        EXPECT_NE(Log().find("get_fractional_scale("), std::string::npos);
        program_.reset();
        desktop_.reset();
    }
}

} // namespace
