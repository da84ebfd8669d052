// The program follows the scale of the output its window is on, read from what it tells the
// compositor (libwayland's protocol log, WAYLAND_DEBUG=1): sway's output scale changed while it
// runs, and a window on the scale-1 output of two, 1 and 2, then moved to the other; and KWin's
// preferred fractional scale, drawn through viewports, and its screen at 1.5 read back against the
// page resampled once.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFixture.h"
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

// A page the scroll leaves as it is: every column alike, its rows of two colours by turns, and
// the riders' files empty (no error: nothing drawn). No mix of the two colours is a grey, so
// nothing on the screen but the page lies between them.
constexpr TColor Dark = 0x1020A0, Light = 0xF0C828;

double Channel(TColor colour, int channel)
{
    return static_cast<double>((colour >> (16 - 8 * channel)) & 0xFF);
}

std::vector<TColor> StillPageColumn()
{
    std::vector<TColor> column;
    for (int y = 0; y < 475; ++y)
        column.push_back(y % 2 == 0 ? Dark : Light);
    return column;
}

void WriteStillPagePictures(const fs::path& folder)
{
    fs::create_directories(folder);
    const std::vector<TColor> column = StillPageColumn();
    TBitmap background(800, 475);
    for (int y = 0; y < background.Height(); ++y)
        std::fill_n(background.Row(y), background.Width(), column[static_cast<std::size_t>(y)]);
    for (const char* name : {"BG1.bmp", "BG2.bmp"})
        WritePicture((folder / name).string(), background);
    for (const char* name : {"UnitR.bmp", "UnitL.bmp"})
        WriteEmptyFile((folder / name).string());
}

// Whether a screen pixel is some mix of the page's two colours.
bool OnThePage(TColor pixel)
{
    double mix = 0, weight = 0;
    for (int c = 0; c < 3; ++c) {
        const double span = Channel(Light, c) - Channel(Dark, c);
        mix += (Channel(pixel, c) - Channel(Dark, c)) * span;
        weight += span * span;
    }
    mix /= weight;
    for (int c = 0; c < 3; ++c)
        if (std::abs(Channel(Dark, c) + mix * (Channel(Light, c) - Channel(Dark, c)) - Channel(pixel, c)) > 4)
            return false;
    return mix > -0.02 && mix < 1.02;
}

// The column resampled once onto `rows` screen rows, linearly between pixel centres as a
// compositor's filter does, `shift` screen rows down: the value of screen row y.
double Resampled(const std::vector<TColor>& column, int rows, double shift, int y, int channel)
{
    const double at = (y - shift + 0.5) * static_cast<double>(column.size()) / rows - 0.5;
    const int last = static_cast<int>(column.size()) - 1;
    if (at <= 0)
        return Channel(column.front(), channel);
    if (at >= last)
        return Channel(column.back(), channel);
    const int below = static_cast<int>(at);
    const double part = at - below;
    return Channel(column[below], channel) * (1 - part) + Channel(column[below + 1], channel) * part;
}

// The largest difference in a channel between the screen's rows [top, bottom) at column x and
// the column resampled once onto them, at the best of a few placements and sizes a compositor's
// rounding can give: the page's top within a row of `top`, its height `rows` rounded down or up.
double LeastDifference(const TBitmap& shot, int x, int top, int bottom, const std::vector<TColor>& column,
                       double rows)
{
    double least = 1e9;
    for (const int height : {static_cast<int>(std::floor(rows)), static_cast<int>(std::ceil(rows))})
        for (int eighth = -8; eighth <= 8; ++eighth) {
            const double shift = top + eighth / 8.0;
            double most = 0;
            // The first and last rows can mix with what is beside the page.
            for (int y = top + 2; y < bottom - 2; ++y)
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(Channel(shot.Row(y)[x], c) - Resampled(column, height, shift, y, c)));
            least = std::min(least, most);
        }
    return least;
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

    void Start(int outputs, const std::vector<std::string>& config, TCompositor kind = TCompositor::Sway,
               const fs::path& pictures = TORVANI_ASSETS_DIR)
    {
        desktop_ = std::make_unique<TWaylandDesktop>(kind, scratch_ / "desktop", 1, config, outputs);
        std::vector<std::string> environment = desktop_->Environment();
        environment.push_back("WAYLAND_DEBUG=1");
        program_ = std::make_unique<TProcessGroup>(std::vector<std::string>{std::string(TORVANI_BIN_DIR) + "/torvani"},
                                                   pictures, environment, scratch_ / "program.log");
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

// At 1.5 the page's own buffer is shown through the viewport, so the compositor's filter is the
// only resampling between the page and the screen: what KWin shows is the page resampled once onto
// the 1200 x 712.5 pixels it covers, not a page widened to 2 and shrunk again.
TEST_F(ScaleTest, AtKWinsOneAndAHalfTheScreenShowsThePageResampledOnce)
{
    const fs::path pictures = scratch_ / "pictures";
    WriteStillPagePictures(pictures);
    Start(1, {"--scale", "1.5"}, TCompositor::KWin, pictures);
    const std::vector<TColor> page = StillPageColumn();
    TBitmap shot(0, 0);
    int top = 0, bottom = 0;
    const bool shown = WaitUntil(
        [&] {
            std::this_thread::sleep_for(100ms);
            // The output is 1280 x 1024 at 1.5: 1920 x 1536 of its own pixels, the window in the middle.
            shot = desktop_->Screenshot(TRect{0, 0, 1280, 1024}, true);
            const int x = shot.Width() / 2;
            top = bottom = 0;
            for (int y = 0, start = 0; y <= shot.Height(); ++y)
                if (y == shot.Height() || !OnThePage(shot.Row(y)[x])) {
                    if (y - start > bottom - top)
                        std::tie(top, bottom) = std::pair{start, y};
                    start = y + 1;
                }
            return bottom - top > 700;
        },
        20s);
    ASSERT_TRUE(shown) << "no page on KWin's screen; the longest run of its rows is " << bottom - top;
    EXPECT_NEAR(bottom - top, 475 * 1.5, 1.0) << "the page's height on the screen";
    const int middle = (top + bottom) / 2, x = shot.Width() / 2;
    int left = x, right = x;
    while (left > 0 && shot.Row(middle)[left - 1] == shot.Row(middle)[x])
        --left;
    while (right < shot.Width() && shot.Row(middle)[right] == shot.Row(middle)[x])
        ++right;
    EXPECT_NEAR(right - left, 800 * 1.5, 1.0) << "the page's width on the screen";

    const double once = LeastDifference(shot, x, top, bottom, page, 475 * 1.5);
    EXPECT_LE(once, 4.0) << "KWin's screen is not the page resampled once: a channel differs by " << once;
    // The same page widened to 2 and then shrunk to the same pixels is told apart by the rows.
    std::vector<TColor> doubled;
    for (const TColor colour : page)
        doubled.insert(doubled.end(), 2, colour);
    const double twice = LeastDifference(shot, x, top, bottom, doubled, 475 * 1.5);
    EXPECT_GT(twice, 4.0 * 4) << "rows that cannot tell one resampling from two (" << twice << ")";
}

} // namespace
