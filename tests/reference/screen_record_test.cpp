// The programs on the reference window system, with no display at all, and what its screen
// showed at each refresh as TORVANI_REFERENCE_SCREEN writes it: frame after frame as the
// headless run draws them, and in flicker mode the erase and the page by turns, never mixed.
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Process.h"
#include "ScratchFolder.h"
#include "platform/Bmp.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Frames = std::string(TORVANI_BIN_DIR) + "/torvani-frames";
const TRect Page{0, 0, 800, 475};

TEnvironment Reference(const fs::path& screen)
{
    TEnvironment environment{{"DISPLAY", UnsetVariable},
                             {"WAYLAND_DISPLAY", UnsetVariable},
                             {"TORVANI_WINDOW_SYSTEM", "reference"}};
    if (!screen.empty())
        environment.emplace_back("TORVANI_REFERENCE_SCREEN", screen.string());
    return environment;
}

std::optional<int> RunFramesTool(const std::vector<std::string>& args, const TEnvironment& environment)
{
    TProcess frames(Frames, args, TORVANI_ASSETS_DIR, environment);
    return frames.WaitForExit(120s);
}

std::vector<std::uint32_t> PageOf(const TBitmap& picture)
{
    std::vector<std::uint32_t> page;
    for (int y = Page.Top; y < Page.Bottom && y < picture.Height(); ++y)
        page.insert(page.end(), picture.Row(y), picture.Row(y) + std::min(Page.Right, picture.Width()));
    return page;
}

// The pages of a headless run's frames 1 to n.
std::vector<std::vector<std::uint32_t>> HeadlessFrames(int n, const fs::path& out)
{
    std::string dumps;
    for (int k = 1; k <= n; ++k) {
        if (k > 1)
            dumps += ',';
        dumps += std::to_string(k);
    }
    EXPECT_EQ(RunFramesTool({"--frames", std::to_string(n), "--dump", dumps, "--out", out.string()}, {}), 0);
    std::vector<std::vector<std::uint32_t>> pages;
    for (int k = 1; k <= n; ++k)
        pages.push_back(PageOf(LoadBmpFile((out / ("frame-" + std::to_string(k) + ".bmp")).string())));
    return pages;
}

// What the screen showed, refresh after refresh: the files in order, named so that they sort.
std::vector<TBitmap> Refreshes(const fs::path& screen)
{
    std::vector<TBitmap> shown;
    for (int k = 1;; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "screen-%06d.bmp", k);
        if (!fs::exists(screen / name))
            break;
        shown.push_back(LoadBmpFile((screen / name).string()));
    }
    EXPECT_EQ(shown.size(), FileNames(screen).size()) << "files in the folder beside screen-000001.bmp, … in a row";
    return shown;
}

bool Erased(const std::vector<std::uint32_t>& page)
{
    return std::all_of(page.begin(), page.end(), [&](std::uint32_t pixel) { return pixel == page.front(); });
}

TEST(ReferenceWindowSystem, TheFramesToolRunsOnItWithNoDisplayAndEnds)
{
    EXPECT_EQ(RunFramesTool({"--window", "--frames", "20"}, Reference({})), 0);
}

TEST(ReferenceWindowSystem, AFolderThatCannotBeWrittenIsOneLineAndAFailure)
{
    const fs::path scratch = MakeScratchFolder("reference-screen");
    const fs::path missing = scratch / "missing";
    const fs::path out = scratch / "out.txt", err = scratch / "err.txt";
    TProcess frames("/bin/sh", {"-c", "\"$0\" --window --frames 5 >\"$1\" 2>\"$2\"", Frames, out.string(), err.string()},
                    TORVANI_ASSETS_DIR, Reference(missing));
    EXPECT_EQ(frames.WaitForExit(60s), 1);
    std::ifstream in(err);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << all;
    EXPECT_NE(all.find("Cannot write to folder " + missing.string() + ": No such file or directory"), std::string::npos)
        << all;
    fs::remove_all(scratch);
}

// Paced, each refresh shows the frame of its turn: where the program was late a refresh shows
// the page before again, but none is skipped, none mixed, each exactly a frame of the headless
// run; before the first frame only the window's own colour.
TEST(ReferenceWindowSystem, PacedEachRefreshShowsTheNextFrameAsTheHeadlessRunDrawsIt)
{
    constexpr int N = 60;
    const fs::path scratch = MakeScratchFolder("reference-screen");
    fs::create_directory(scratch / "screen");
    const std::vector<std::vector<std::uint32_t>> frames = HeadlessFrames(N, scratch / "headless");
    ASSERT_EQ(RunFramesTool({"--window", "--vsync", "--frames", std::to_string(N)}, Reference(scratch / "screen")), 0);
    const std::vector<TBitmap> shown = Refreshes(scratch / "screen");

    int last = 0; // the frame the refresh before showed, 0 for none yet
    int repeats = 0, before = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("refresh " + std::to_string(i + 1));
        const std::vector<std::uint32_t> page = PageOf(shown[i]);
        if (last < N && page == frames[static_cast<std::size_t>(last)]) {
            ++last;
        } else if (last > 0 && page == frames[static_cast<std::size_t>(last - 1)]) {
            ++repeats;
        } else if (last == 0 && Erased(page)) {
            ++before;
        } else {
            ADD_FAILURE() << "shows no frame of its turn (the last shown was frame " << last
                          << "): a frame skipped, a mixture, or a page after the last";
            break;
        }
    }
    EXPECT_EQ(last, N) << "frames shown";
    std::printf("paced: %zu refreshes, %d before the first frame, %d frames, %d repeated\n", shown.size(), before, last, repeats);
    if (repeats == 0 && last == N)
        std::printf("paced: refresh %d + k showed headless frame k for every k from 1 to %d\n", before, N);
    fs::remove_all(scratch);
}

// Flicker mode: about half of the refreshes show the erased page, and every one shows the page
// whole or erased whole.
TEST(ReferenceWindowSystem, FlickerModeShowsTheErasedPageAboutHalfTheTimeAndNothingMixed)
{
    constexpr int N = 40;
    const fs::path scratch = MakeScratchFolder("reference-screen");
    fs::create_directory(scratch / "screen");
    const std::vector<std::vector<std::uint32_t>> frames = HeadlessFrames(N, scratch / "headless");
    std::map<std::vector<std::uint32_t>, int> frameOf;
    for (std::size_t k = 0; k < frames.size(); ++k)
        frameOf.emplace(frames[k], static_cast<int>(k) + 1);
    ASSERT_EQ(RunFramesTool({"--window", "--flicker", "--frames", std::to_string(N)}, Reference(scratch / "screen")), 0);
    const std::vector<TBitmap> shown = Refreshes(scratch / "screen");

    int erased = 0, mixed = 0;
    for (const TBitmap& refresh : shown) {
        const std::vector<std::uint32_t> page = PageOf(refresh);
        if (Erased(page))
            ++erased;
        else if (frameOf.count(page) == 0)
            ++mixed;
    }
    ASSERT_GT(shown.size(), 0u);
    const double share = 100.0 * erased / static_cast<double>(shown.size());
    std::printf("flicker: %zu refreshes, %d erased (%.1f %%), %d mixed\n", shown.size(), erased, share, mixed);
    EXPECT_EQ(mixed, 0) << "refreshes that show neither a frame nor the erased page";
    EXPECT_GE(share, 25.0);
    EXPECT_LE(share, 95.0);
    fs::remove_all(scratch);
}

} // namespace
