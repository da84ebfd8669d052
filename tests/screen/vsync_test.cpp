// torvani-frames --window --vsync on Xvfb, whose Present clock runs at 60 refreshes a second:
// one frame a refresh, asleep while it waits, and the same pages as an uncapped run; with shared
// memory, where each page is shown from its own pixmap, and without, where it is put and the
// refresh waited for; and with the Present extension left unused, where a timer at 60 Hz keeps the
// pace. What the trace says it took is what ran.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PaceRules.h"
#include "ProgramFixture.h"
#include "XServer.h"

namespace {

constexpr double RefreshRate = 60.0;
constexpr long Frames = 240;
const char* const Dumps = "1,2,3,120,239,240";

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FramesRun {
    double fps = 0, cpuSeconds = 0, wallSeconds = 0;
};

struct TPacedRun {
    const char* name;
    bool sharedMemory;
    // What the program is told, and what its trace must then say.
    const char* environment;
    const char* transport;
    const char* pace;
};

// On the environment's server, where the page goes out through shared memory, and on one of its
// own without the extension, as on a remote display.
class PacedFrames : public ProgramTest, public ::testing::WithParamInterface<TPacedRun> {
protected:
    const std::string& Display()
    {
        if (GetParam().sharedMemory)
            return TestDisplay();
        if (ownServer_ == nullptr)
            ownServer_ = std::make_unique<TXServer>(std::vector<std::string>{"-extension", "MIT-SHM"});
        return ownServer_->Display();
    }

private:
    std::unique_ptr<TXServer> ownServer_;
};

TEST_P(PacedFrames, OneFrameARefreshAsleepBetweenAndTheSamePagesAsUncapped)
{
    const std::string display = Display();
    UseAssets();
    const auto run = [&](const std::string& options, const std::string& out, const std::string& trace) {
        const std::string command = "cd '" + dir_.string() + "' && " + GetParam().environment + trace +
                                    " DISPLAY=" + display +
                                    " /usr/bin/time -f '%U %S %e' -o time.txt " +
                                    ProgramPath("torvani-frames") + " --window --frames " + std::to_string(Frames) +
                                    " --dump " + Dumps + " --out " + out + " " + options + " > frames.txt 2> trace.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        FramesRun result;
        long frames = 0;
        double seconds = 0;
        const std::string printed = Slurp(dir_ / "frames.txt");
        const std::size_t last = printed.rfind("frames ");
        EXPECT_NE(last, std::string::npos) << printed;
        if (last != std::string::npos) {
            EXPECT_EQ(std::sscanf(printed.c_str() + last, "frames %ld seconds %lf fps %lf", &frames, &seconds,
                                  &result.fps),
                      3)
                << printed;
        }
        EXPECT_EQ(frames, Frames);
        double user = 0, system = 0;
        EXPECT_EQ(std::sscanf(Slurp(dir_ / "time.txt").c_str(), "%lf %lf %lf", &user, &system, &result.wallSeconds),
                  3);
        result.cpuSeconds = user + system;
        return result;
    };
    const FramesRun paced = run("--vsync", "paced", " TORVANI_TRACE=1");
    const std::string trace = Slurp(dir_ / "trace.txt");
    const FramesRun uncapped = run("", "uncapped", "");

    // The first line names what else is built in, which depends on the build.
    const std::string taken = "torvani trace: window system x11 (built in: ";
    EXPECT_EQ(trace.rfind(taken, 0), 0u) << trace;
    const std::size_t builtIn = trace.find(")\n");
    EXPECT_NE(trace.substr(0, builtIn).find("x11"), std::string::npos) << trace;
    EXPECT_EQ(builtIn == std::string::npos ? trace : trace.substr(builtIn + 2),
              std::string("torvani trace: it connects to an X server, through FLTK and Xlib\n") +
                  "torvani trace: pages reach the screen by " + GetParam().transport + "\n" +
                  "torvani trace: the pace comes from " + GetParam().pace + "\n" +
                  "torvani trace: flicker mode holds the erase and the paint for one refresh each, by " +
                  GetParam().pace + "\n");
    EXPECT_EQ(Slurp(dir_ / "trace.txt"), "") << "the trace is printed only when asked for";
    EXPECT_TRUE(pace::PacedAtTheRefresh(paced.fps, RefreshRate));
    // Without shared memory every page is converted and sent over the connection.
    EXPECT_TRUE(pace::AsleepWhileWaiting(paced.cpuSeconds, paced.wallSeconds,
                                         GetParam().sharedMemory ? pace::MostProcessorShareHandingOver
                                                                 : pace::MostProcessorShareCopying));
    EXPECT_GT(uncapped.fps, RefreshRate * 2) << "the uncapped run is paced too";
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir_ / "paced")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string page = Slurp(entry.path());
        EXPECT_FALSE(page.empty());
        EXPECT_TRUE(page == Slurp(dir_ / "uncapped" / entry.path().filename())) << "the pages differ";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "paced"), {}), 6);
}

constexpr const char* SharedRing = "a ring of MIT-SHM segments, each put awaited by its completion";
constexpr const char* PlainPuts = "plain puts through the toolkit (no MIT-SHM)";
INSTANTIATE_TEST_SUITE_P(
    Presentation, PacedFrames,
    ::testing::Values(TPacedRun{"SharedMemory", true, "", SharedRing, "the Present extension"},
                      TPacedRun{"WithoutSharedMemory", false, "", PlainPuts, "the Present extension"},
                      TPacedRun{"WithoutPresent", true, "TORVANI_X11_PRESENT=0", SharedRing,
                                "a timer at 60 Hz"}),
    [](const ::testing::TestParamInfo<TPacedRun>& info) { return info.param.name; });

} // namespace
