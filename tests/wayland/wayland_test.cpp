// The program on Wayland natively, end to end: the compositor is weston (on its headless output,
// or on an X server of the test's own, where the screen is read back exactly and the user's input
// is played with XTest) or mutter, started here for each test. Rates are measured against the
// compositor's own record of its repaints (weston's timeline), never against a constant.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PaceRules.h"
#include "ScratchFolder.h"
#include "ScreenSampler.h"
#include "WaitUntil.h"
#include "WaylandDesktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TColor Face = 0xD4D0C8;
constexpr int ClientWidth = 801, ClientHeight = 509, PageWidth = 800, PageHeight = 475;
const std::string Bin = TORVANI_BIN_DIR;
const fs::path Assets = TORVANI_ASSETS_DIR;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override { scratch_ = MakeScratchFolder("torvani-wayland"); }
    void TearDown() override
    {
        Stop();
        if (!HasFailure())
            fs::remove_all(scratch_);
    }

    // The X client goes before its server, whose end would end this process.
    void Stop()
    {
        program_.reset();
        client_.reset();
        desktop_.reset();
    }

    void Start(TCompositor kind, int scale = 1, const std::vector<std::string>& config = {})
    {
        desktop_ = std::make_unique<TWaylandDesktop>(kind, scratch_ / "desktop", scale, config);
        if (kind == TCompositor::WestonX11)
            client_ = std::make_unique<TXClient>(desktop_->XDisplay());
    }

    // The program (or a tool) in `folder`, on the compositor; its output in the scratch folder.
    void Run(const std::string& program, const std::vector<std::string>& args, const fs::path& folder = Assets,
             std::vector<std::string> environment = {})
    {
        std::vector<std::string> command{Bin + "/" + program};
        command.insert(command.end(), args.begin(), args.end());
        std::vector<std::string> env = desktop_->Environment();
        env.insert(env.end(), environment.begin(), environment.end());
        program_ = std::make_unique<TProcessGroup>(command, folder, env, scratch_ / "program.log");
    }
    std::string Output() const { return Slurp(scratch_ / "program.log"); }

    // The main window's client area on weston's X11 output, once it shows.
    TRect WaitForClientArea(int scale = 1)
    {
        // Where it stays: weston's shell may still be bringing the window up, or moving it.
        std::optional<TRect> area, before;
        WaitUntil(
            [&] {
                before = area;
                area = FindClientArea(desktop_->Screen(*client_), ClientWidth * scale, ClientHeight * scale,
                                      PageHeight * scale, Face);
                if (area.has_value() && area != before) {
                    std::this_thread::sleep_for(200ms);
                    return false;
                }
                return area.has_value();
            },
            15s);
        EXPECT_TRUE(area.has_value()) << "the window never showed on the screen\n" << Output();
        return area.value_or(TRect{});
    }

    // Share of `samples` screens at random moments that show the page area erased, and whether
    // any sample showed neither a whole erase nor a picture without the form's colour.
    struct TSamples {
        double Erased = 0;
        int Mixed = 0;
        int NotPixelExact = 0;
    };
    TSamples Sample(const TRect& client, int scale, int samples)
    {
        // weston draws its pointer on its output: it goes to a corner away from the page, where the
        // samples do not look, and is moved there through the output so that weston sees it go.
        const int right = desktop_->OutputWidth() - 5, bottom = desktop_->OutputHeight() - 5;
        const TRect page{client.Left - 40, client.Top - 40, client.Left + (PageWidth + 40) * scale,
                         client.Top + (PageHeight + 40) * scale};
        int x = 5, y = 5;
        for (const auto& [cx, cy] : {std::pair{5, 5}, std::pair{right, 5}, std::pair{5, bottom}, std::pair{right, bottom}})
            if (!(cx >= page.Left && cx < page.Right && cy >= page.Top && cy < page.Bottom)) {
                x = cx, y = cy;
                break;
            }
        client_->MovePointer(desktop_->OutputWidth() + 40, desktop_->OutputHeight() + 40);
        std::this_thread::sleep_for(50ms);
        client_->MovePointer(x, y);
        std::this_thread::sleep_for(50ms);
        TSamples result;
        int erased = 0;
        for (int i = 0; i < samples; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + (i * 37) % 23));
            const TBitmap screen = desktop_->Screen(*client_);
            int face = 0, blocks = 0;
            for (int y = 0; y < PageHeight * scale; ++y)
                for (int x = 0; x < PageWidth * scale; ++x) {
                    const std::uint32_t pixel = screen.Row(client.Top + y)[client.Left + x];
                    face += pixel == Face;
                    // Each page pixel is a block of scale × scale screen pixels, all alike.
                    blocks += pixel != screen.Row(client.Top + y / scale * scale)[client.Left + x / scale * scale];
                }
            const int all = PageWidth * PageHeight * scale * scale;
            erased += face == all;
            result.Mixed += face != all && face > all / 100;
            result.NotPixelExact += blocks != 0;
        }
        result.Erased = static_cast<double>(erased) / samples;
        return result;
    }

    fs::path scratch_;
    std::unique_ptr<TWaylandDesktop> desktop_;
    std::unique_ptr<TXClient> client_;
    std::unique_ptr<TProcessGroup> program_;
};

TEST_F(WaylandTest, RunsNativelyWithoutAnXDisplayAndItsCloseBoxEndsItWithStatusZero)
{
    Start(TCompositor::WestonX11);
    Run("torvani", {}, Assets, {"TORVANI_TRACE=1"});
    const TRect client = WaitForClientArea();
    EXPECT_NE(Output().find("torvani trace: window system wayland"), std::string::npos) << Output();
    EXPECT_NE(Output().find("the pace comes from Wayland frame callbacks"), std::string::npos) << Output();

    // libdecor's title bar above the client area, its close button at the right end.
    desktop_->WakePointer(*client_);
    client_->Click(client.Right - 12, client.Top - 12);
    EXPECT_EQ(program_->WaitForExit(10s), 0) << Output();
}

TEST_F(WaylandTest, WaylandIsTakenBeforeX11UnlessX11IsAskedFor)
{
    Start(TCompositor::WestonX11);
    struct Row {
        const char* asked;
        const char* taken;
    };
    for (const Row row : {Row{"", "wayland"}, Row{"x11", "x11"}, Row{"wayland", "wayland"}}) {
        SCOPED_TRACE(row.asked);
        // Both displays there: weston's X server serves as an X display too.
        Run("torvani-frames", {"--window", "--frames", "30"}, Assets,
            {"TORVANI_TRACE=1", "DISPLAY=" + desktop_->XDisplay(), "TORVANI_WINDOW_SYSTEM=" + std::string(row.asked)});
        ASSERT_EQ(program_->WaitForExit(20s), 0) << Output();
        EXPECT_NE(Output().find("window system " + std::string(row.taken) + " "), std::string::npos) << Output();
    }
}

TEST_F(WaylandTest, WithoutACompositorTheNextWindowSystemIsTriedOrTheForcedOneFails)
{
    Start(TCompositor::WestonX11);
    const std::string nowhere = "WAYLAND_DISPLAY=torvani-no-such-socket";
    Run("torvani-frames", {"--window", "--frames", "10"}, Assets,
        {"TORVANI_TRACE=1", nowhere, "DISPLAY=" + desktop_->XDisplay()});
    ASSERT_EQ(program_->WaitForExit(20s), 0) << Output();
    EXPECT_NE(Output().find("window system x11"), std::string::npos) << Output();

    Run("torvani-frames", {"--window", "--frames", "10"}, Assets, {nowhere, "TORVANI_WINDOW_SYSTEM=wayland"});
    EXPECT_EQ(program_->WaitForExit(20s), 1) << Output();
    EXPECT_NE(Output().find("Cannot connect to a Wayland compositor at torvani-no-such-socket"), std::string::npos)
        << Output();
}

// A compositor that offers no desktop windows (weston's fullscreen shell has no xdg_wm_base): the
// next window system where there is one, else the failure named, as when forced.
TEST_F(WaylandTest, ACompositorWithoutDesktopWindowsIsPassedOverOrNamed)
{
    Start(TCompositor::WestonX11, 1, {"[core]", "shell=fullscreen-shell.so"});
    const std::string offersNone = "The Wayland compositor at " + desktop_->Socket() + " offers no xdg_wm_base";
    struct Row {
        const char* what;
        std::vector<std::string> environment;
        int status;
        const char* said;
    };
    const Row rows[] = {
        {"X11 there", {"TORVANI_TRACE=1", "DISPLAY=" + desktop_->XDisplay()}, 0, "window system x11"},
        {"nothing else", {}, 1, "; Cannot open display"},
        {"Wayland forced", {"TORVANI_WINDOW_SYSTEM=wayland", "DISPLAY=" + desktop_->XDisplay()}, 1,
         " (TORVANI_WINDOW_SYSTEM asks for wayland; built in: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Run("torvani-frames", {"--window", "--frames", "10"}, Assets, row.environment);
        ASSERT_EQ(program_->WaitForExit(20s), row.status) << Output();
        const std::string expected = row.status == 0 ? row.said : offersNone + row.said;
        EXPECT_NE(Output().find(expected), std::string::npos) << Output();
    }
}

// With the box clear the page shows whole in every sample, never erased; ticked (by Space, which
// goes to the focused check box, then clear again by a click on it), the erase shows in a share of
// the samples; at scale 2 every page pixel is a 2 × 2 block.
TEST_F(WaylandTest, WhatReachesTheScreenAtScaleOneAndTwo)
{
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        Start(TCompositor::WestonX11, scale);
        Run("torvani", {});
        const TRect client = WaitForClientArea(scale);

        const TSamples clear = Sample(client, scale, 60);
        EXPECT_EQ(clear.Erased, 0.0);
        EXPECT_EQ(clear.Mixed, 0) << "samples with part of the page in the form's colour";
        EXPECT_EQ(clear.NotPixelExact, 0);

        client_->Key("space");
        const TSamples ticked = Sample(client, scale, 240);
        EXPECT_GE(ticked.Erased, FewestErasedShare);
        EXPECT_LE(ticked.Erased, MostErasedShare);
        EXPECT_EQ(ticked.Mixed, 0) << "samples caught between the erase and the paint";
        EXPECT_EQ(ticked.NotPixelExact, 0);

        desktop_->WakePointer(*client_);
        client_->Click(client.Left + (176 + 40) * scale, client.Top + 496 * scale);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(Sample(client, scale, 30).Erased, 0.0) << "the click did not clear the box";
        Stop();
    }
}

// weston's timeline records every repaint of its output and every commit of a surface.
struct TTimeline {
    int Repaints = 0;
    double RepaintRate = 0;
    int PageCommits = 0;
};

TTimeline ReadTimeline(const std::string& text)
{
    TTimeline timeline;
    std::istringstream lines(text);
    std::string line, pageSurface;
    double first = -1, last = -1;
    while (std::getline(lines, line)) {
        if (line.find("\"desc\":\"sub-surface\"") != std::string::npos && pageSurface.empty()) {
            const std::size_t id = line.find("\"id\":");
            pageSurface = "\"ws\":" + line.substr(id + 5, line.find(',', id) - id - 5) + " ";
        }
        long seconds = 0, nanoseconds = 0;
        if (line.find("core_repaint_finished") != std::string::npos &&
            std::sscanf(line.c_str(), "{ \"T\":[%ld, %ld]", &seconds, &nanoseconds) == 2) {
            const double t = seconds + nanoseconds * 1e-9;
            first = first < 0 ? t : first;
            last = t;
            ++timeline.Repaints;
        }
        if (!pageSurface.empty() && line.find("core_commit_damage") != std::string::npos &&
            line.find(pageSurface) != std::string::npos)
            ++timeline.PageCommits;
    }
    if (timeline.Repaints > 1)
        timeline.RepaintRate = (timeline.Repaints - 1) / (last - first);
    return timeline;
}

double FramesPerSecond(const std::string& output)
{
    const std::size_t at = output.rfind("fps ");
    return at == std::string::npos ? 0 : std::stod(output.substr(at + 4));
}

// The trace's line of what became of the page commits (TORVANI_TRACE=1, where the compositor has
// wp_presentation), as the window's end prints it.
struct TPresentations {
    bool Found = false;
    int Committed = 0, Early = 0, EarlyOutOfView = 0, Presented = 0, Discarded = 0, Unanswered = 0;
    int ErasedPresented = 0, Erased = 0, ErasedDiscarded = 0;
    double Seconds = 0, PerSecond = 0, CallbackRate = 0, Refresh = 0;
};

TPresentations ReadPresentations(const std::string& output)
{
    TPresentations seen;
    const std::size_t committed = output.rfind(" pages committed in ");
    const std::size_t line = committed == std::string::npos ? committed : output.rfind("torvani trace: ", committed);
    if (line == std::string::npos)
        return seen;
    seen.Found =
        std::sscanf(output.c_str() + line,
                    "torvani trace: %d pages committed in %lf s (%lf a second), %d before the last one's frame "
                    "callback (%d of them out of view); %d presented, %d discarded, %d unanswered; "
                    "erased: %d of %d presented, %d discarded; "
                    "frame callbacks at %lf Hz, the output refreshing at %lf Hz",
                    &seen.Committed, &seen.Seconds, &seen.PerSecond, &seen.Early,
                    &seen.EarlyOutOfView, &seen.Presented, &seen.Discarded,
                    &seen.Unanswered, &seen.ErasedPresented, &seen.Erased, &seen.ErasedDiscarded, &seen.CallbackRate,
                    &seen.Refresh) == 13;
    return seen;
}

std::ostream& operator<<(std::ostream& out, const TPresentations& seen)
{
    return out << seen.Committed << " committed at " << seen.PerSecond << " a second (" << seen.Early << " early, "
               << seen.EarlyOutOfView << " of them out of view), " << seen.Presented << " presented, "
               << seen.Discarded << " discarded, " << seen.Unanswered << " unanswered; erased " << seen.ErasedPresented
               << " of " << seen.Erased
               << " presented; callbacks at " << seen.CallbackRate << " Hz, refresh " << seen.Refresh << " Hz";
}

// --vsync: one frame per repaint, within 5 %, and the processor mostly asleep. Uncapped: frames
// far faster than the repaints, and never more than one page committed a repaint.
TEST_F(WaylandTest, VsyncKeepsTheRepaintRateAndUncappedCommitsOnePageARepaint)
{
    Start(TCompositor::WestonHeadless, 1, {"[core]", "repaint-window=16"});
    struct Row {
        const char* what;
        std::vector<std::string> args;
    };
    for (const Row& row : {Row{"vsync", {"--window", "--vsync", "--frames", "200"}},
                           Row{"uncapped", {"--window", "--frames", "30000"}}}) {
        SCOPED_TRACE(row.what);
        const fs::path timelineLog = scratch_ / "timeline.log";
        TProcessGroup timeline({"weston-debug", "timeline"}, scratch_, desktop_->Environment(), timelineLog);
        std::this_thread::sleep_for(300ms);
        Run("torvani-frames", row.args, Assets, {"TORVANI_TRACE=1"});
        ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
        timeline.Kill();
        timeline.WaitForExit(5s);
        const TTimeline seen = ReadTimeline(Slurp(timelineLog));
        const double fps = FramesPerSecond(Output());
        ASSERT_GT(seen.RepaintRate, 0) << "no repaint in weston's timeline";
        if (std::string(row.what) == "vsync") {
            EXPECT_NEAR(fps / seen.RepaintRate, 1.0, 0.05) << fps << " frames a second, " << seen.RepaintRate
                                                           << " repaints";
        } else {
            EXPECT_GT(fps, 5 * seen.RepaintRate);
            EXPECT_LE(seen.PageCommits, seen.Repaints + 1) << "pages committed faster than the repaints";
            EXPECT_GT(seen.PageCommits, seen.Repaints / 2) << "repaints that showed no new page";
        }
        // What weston's presentation feedback says of the same commits: all shown, and uncapped
        // none made before the last one's callback, unless weston kept it back long enough for
        // the window to count as out of view.
        const TPresentations presented = ReadPresentations(Output());
        ASSERT_TRUE(presented.Found) << Output();
        EXPECT_LE(presented.Discarded, presented.Committed / 100) << presented;
        if (std::string(row.what) == "uncapped") {
            EXPECT_EQ(presented.Early - presented.EarlyOutOfView, 0) << presented;
        }
    }
}

// The first page goes with the first frame, not a refresh after the window's first commit: a run
// of one frame has committed it when the tool says the first page went, whenever weston repaints.
TEST_F(WaylandTest, TheFirstPageIsCommittedWithTheFirstFrame)
{
    Start(TCompositor::WestonHeadless, 1, {"[core]", "repaint-window=16"});
    for (const char* paced : {"", "--vsync"}) {
        SCOPED_TRACE(*paced != '\0' ? paced : "uncapped");
        std::vector<std::string> args{"--window", "--frames", "1"};
        if (*paced != '\0')
            args.push_back(paced);
        Run("torvani-frames", args, Assets, {"TORVANI_TRACE=1"});
        ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
        EXPECT_NE(Output().find("first page at "), std::string::npos) << Output();
        const TPresentations seen = ReadPresentations(Output());
        ASSERT_TRUE(seen.Found) << Output();
        EXPECT_EQ(seen.Committed, 1) << seen;
        EXPECT_EQ(seen.Early, 0) << seen;
    }
}

// Under GNOME's compositor, whose virtual monitor refreshes 60 times a second and whose seat has
// neither keyboard nor pointer: the frames tool takes Wayland, keeps the monitor's pace with
// --vsync, runs far faster without it, and ends by itself with status 0 both times.
TEST_F(WaylandTest, UnderMutterTheFramesToolKeepsThePaceAndEnds)
{
    Start(TCompositor::Mutter);
    Run("torvani-frames", {"--window", "--vsync", "--frames", "180"}, Assets, {"TORVANI_TRACE=1"});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    EXPECT_NE(Output().find("torvani trace: window system wayland"), std::string::npos) << Output();
    const TPresentations paced = ReadPresentations(Output());
    ASSERT_TRUE(paced.Found) << Output();
    ASSERT_GT(paced.Refresh, 0) << paced;
    EXPECT_TRUE(pace::PacedAtTheRefresh(FramesPerSecond(Output()), paced.Refresh)) << paced;
    Run("torvani-frames", {"--window", "--frames", "20000"});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    EXPECT_GT(FramesPerSecond(Output()), 5 * paced.Refresh) << "the uncapped run is paced too";
}

// Uncapped under mutter a page is committed once the last commit's frame callback has come, never
// before it: at most one commit a refresh, no more than the callbacks and the refreshes, and each
// presented (mutter's presentation feedback), while frames go on being composed far faster.
TEST_F(WaylandTest, UnderMutterUncappedCommitsAPageAFrameCallbackAndEachIsPresented)
{
    Start(TCompositor::Mutter);
    // A mutter just started keeps its monitor's pace only after a moment: until then its callbacks
    // come late enough that the window counts as out of view, and commits without them.
    Run("torvani-frames", {"--window", "--frames", "20000"});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    Run("torvani-frames", {"--window", "--frames", "60000"}, Assets, {"TORVANI_TRACE=1"});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    const TPresentations seen = ReadPresentations(Output());
    ASSERT_TRUE(seen.Found) << Output();
    SCOPED_TRACE(::testing::Message() << seen);
    ASSERT_GT(seen.Committed, 100);
    // A new window's first callbacks may come late enough to count it out of view; in view,
    // never a commit before the last one's callback.
    EXPECT_EQ(seen.Early - seen.EarlyOutOfView, 0) << "pages committed before the last commit's frame callback";
    EXPECT_LE(seen.EarlyOutOfView, 2 + seen.Committed / 100);
    // Never more than a commit a callback or a refresh, and paced at the refresh: on a loaded
    // machine a callback can come while the program waits for a processor, and its commit miss
    // that refresh.
    EXPECT_TRUE(pace::NoFasterThanTheRefresh(seen.PerSecond, seen.CallbackRate));
    EXPECT_TRUE(pace::PacedAtTheRefresh(seen.PerSecond, seen.Refresh));
    EXPECT_LE(seen.Discarded, seen.Committed / 100) << "commits superseded before they were shown";
    EXPECT_GE(seen.Presented, seen.Committed - seen.Committed / 100 - 2);
    EXPECT_GT(FramesPerSecond(Output()), 5 * seen.Refresh) << "the frames wait for the commits";
}

// Flicker mode under mutter: each erase is committed, held for a refresh, and presented, never
// superseded by the paint before it was shown; with --vsync too. The frames before mutter first
// configures the window commit nothing, and how many those are depends on the machine's load, so
// what holds is that erases and paints take turns, not how many there were.
TEST_F(WaylandTest, UnderMutterFlickerModesErasesAreAllPresented)
{
    Start(TCompositor::Mutter);
    for (const bool vsync : {false, true}) {
        SCOPED_TRACE(vsync ? "--vsync" : "uncapped");
        std::vector<std::string> args{"--window", "--flicker", "--frames", "120"};
        if (vsync)
            args.push_back("--vsync");
        Run("torvani-frames", args, Assets, {"TORVANI_TRACE=1"});
        ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
        const TPresentations seen = ReadPresentations(Output());
        ASSERT_TRUE(seen.Found) << Output();
        SCOPED_TRACE(::testing::Message() << seen);
        EXPECT_GT(seen.Erased, 0) << "no erase committed";
        EXPECT_LE(seen.Erased, 120) << "more erases than frames";
        EXPECT_LE(std::abs(seen.Committed - 2 * seen.Erased), 1) << "erases and paints do not take turns";
        EXPECT_EQ(seen.ErasedPresented, seen.Erased);
        EXPECT_EQ(seen.ErasedDiscarded, 0);
    }
}

// libdecor with no plugin to draw a title bar: one line of the program's says so and names the
// package, and the window works without one.
TEST_F(WaylandTest, WithoutLibdecorsPluginOneLineSaysSoAndTheWindowWorks)
{
    Start(TCompositor::WestonHeadless);
    const fs::path empty = scratch_ / "no-plugins";
    fs::create_directories(empty);
    Run("torvani-frames", {"--window", "--frames", "300"}, Assets, {"LIBDECOR_PLUGIN_DIR=" + empty.string()});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    const std::string said = "torvani: libdecor found no plugin in " + empty.string() +
                             ", so the window has no title bar (Debian: libdecor-0-plugin-1-cairo)\n";
    const std::string output = Output();
    const std::size_t at = output.find(said);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(said, at + 1), std::string::npos) << "said more than once:\n" << output;
    EXPECT_GT(FramesPerSecond(output), 0) << output;
    // With its plugin, nothing of the kind.
    Run("torvani-frames", {"--window", "--frames", "30"});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    EXPECT_EQ(Output().find("found no plugin"), std::string::npos) << Output();
}

TEST_F(WaylandTest, DumpedPagesAreTheSameBytesAsWithoutAWindow)
{
    Start(TCompositor::WestonHeadless);
    Run("torvani-frames",
        {"--window", "--frames", "400", "--dump", "1,57,400", "--out", (scratch_ / "window").string()});
    ASSERT_EQ(program_->WaitForExit(60s), 0) << Output();
    TProcessGroup headless({Bin + "/torvani-frames", "--frames", "400", "--dump", "1,57,400", "--out",
                            (scratch_ / "headless").string()},
                           Assets, {"WAYLAND_DISPLAY=", "DISPLAY="}, scratch_ / "headless.log");
    ASSERT_EQ(headless.WaitForExit(60s), 0);
    for (const char* frame : {"frame-1.bmp", "frame-57.bmp", "frame-400.bmp"}) {
        SCOPED_TRACE(frame);
        const std::string shown = Slurp(scratch_ / "window" / frame);
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(shown == Slurp(scratch_ / "headless" / frame));
    }
}

TEST_F(WaylandTest, TheCompositorGoneEndsTheProgramWithStatusOne)
{
    Start(TCompositor::WestonHeadless);
    Run("torvani", {});
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(program_->Running()) << Output();
    desktop_->Kill();
    EXPECT_EQ(program_->WaitForExit(5s), 1) << Output();
    EXPECT_NE(Output().find("connection to the Wayland compositor"), std::string::npos) << Output();
}

// The stop icon's red, which nothing else on the screen has.
int StopIconPixels(const TBitmap& screen, TRect* bounds)
{
    int count = 0;
    *bounds = {screen.Width(), screen.Height(), 0, 0};
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            if (screen.Row(y)[x] == 0xCC0000) {
                ++count;
                *bounds = {std::min(bounds->Left, x), std::min(bounds->Top, y), std::max(bounds->Right, x + 1),
                           std::max(bounds->Bottom, y + 1)};
            }
    return count;
}

// A broken background is reported in the box before any window; Return or a click on OK dismisses
// it, and the program ends with status 0.
TEST_F(WaylandTest, TheExceptionBoxShowsAndIsDismissedByReturnAndByAClick)
{
    Start(TCompositor::WestonX11);
    const fs::path broken = scratch_ / "broken";
    fs::create_directories(broken);
    for (const char* name : {"BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
        fs::copy_file(Assets / name, broken / name);
    std::ofstream(broken / "BG1.bmp") << "not a bitmap";
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click on OK" : "Return");
        Run("torvani", {}, broken);
        // Where it stays: weston's shell animates a window coming up.
        TRect icon, before;
        ASSERT_TRUE(WaitUntil(
            [&] {
                before = icon;
                const bool shown = StopIconPixels(desktop_->Screen(*client_), &icon) > 300;
                std::this_thread::sleep_for(100ms);
                return shown && icon == before;
            },
            15s))
            << "no box with a stop icon\n" << Output();
        if (click) {
            // OK is centred under the icon and the text, one margin above the box's bottom: the
            // first black row below the icon, wider than the icon, is its frame.
            const TBitmap screen = desktop_->Screen(*client_);
            int buttonTop = -1, buttonLeft = 0, buttonRight = 0;
            for (int y = icon.Bottom; y < screen.Height() && buttonTop < 0; ++y) {
                int run = 0;
                for (int x = icon.Left; x < screen.Width(); ++x) {
                    run = screen.Row(y)[x] == 0 ? run + 1 : 0;
                    if (run >= 60) {
                        buttonTop = y;
                        buttonRight = x;
                        while (x < screen.Width() && screen.Row(y)[x] == 0)
                            buttonRight = x++;
                        buttonLeft = buttonRight - run + 1;
                        break;
                    }
                }
            }
            ASSERT_GE(buttonTop, 0) << "no OK button under the icon";
            desktop_->WakePointer(*client_);
            client_->Click((buttonLeft + buttonRight) / 2, buttonTop + 10);
        } else {
            client_->Key("Return");
        }
        EXPECT_EQ(program_->WaitForExit(10s), 0) << Output();
    }
}

} // namespace
