// What of torvani.exe's presentation reaches the screen under Wine, sampled at random moments:
// in flicker mode the erased page is a state of its own, on screen for a good share of the time;
// in normal mode every shot is a whole page the frame step composed; paced, one frame a refresh
// at little CPU, and the same pages as unpaced. These measure screen states, so they run alone.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "PaceRules.h"
#include "ProgramFixture.h"
#include "ScreenSampler.h"
#include "WineE2e.h"

namespace {

constexpr int Shots = 300;

// A hash of every eighth row: enough to tell a page from one put together from two frames.
template <class Row>
std::uint64_t PageHash(int width, int height, Row row)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; ++x)
            hash = (hash ^ row(y)[x]) * 1099511628211ull;
    return hash;
}

std::uint64_t PageHash(const TBitmap& shot)
{
    return PageHash(shot.Width(), shot.Height(), [&](int y) { return shot.Row(y); });
}

std::uint64_t PageHash(const TPixels& page)
{
    return PageHash(page.Width, page.Height, [&](int y) { return page.Row(y); });
}

// Frames a second as the screen shows them: from the frame numbers of two shots and the time
// between them.
double ScreenRate(long firstFrame, double firstSeconds, long lastFrame, double lastSeconds)
{
    return lastSeconds > firstSeconds ? (lastFrame - firstFrame) / (lastSeconds - firstSeconds) : 0.0;
}

class WinePresentationTest : public ProgramTest {
protected:
    // A Windows program of the build, started under Wine in the test's folder.
    std::unique_ptr<TProcess> StartExe(const std::string& exe, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), WindowsProgramPath(exe));
        return std::make_unique<TProcess>(TORVANI_WINE_RUN, args, dir_.string(), TestDisplay());
    }

    static TRect ClientIn(TDesktopConnection& desktop, TProgramWindow window, int width, int height)
    {
        const std::optional<TRect> area = desktop.ClientArea(window, width, height);
        EXPECT_TRUE(area.has_value()) << "no client area of " << width << " x " << height;
        return area.value_or(TRect{0, 0, width, height});
    }

    // Shots of the page at random moments, a few milliseconds apart, while the program runs;
    // each is handed over with the seconds since the first.
    template <class Each>
    int Sample(TDesktopConnection& desktop, TProgramWindow window, const TRect& page, TProcess& program, Each each)
    {
        std::uniform_int_distribution<int> pause(0, 6000);
        const auto start = std::chrono::steady_clock::now();
        int taken = 0;
        while (taken < Shots && program.Running()) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random_)));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            each(desktop.Screenshot(window, page), seconds);
            ++taken;
        }
        return taken;
    }

    std::mt19937 random_{13};
};

// As fast as it goes, and paced (the frames tool's window is the program's, box and all).
TEST_F(WinePresentationTest, FlickerModeShowsTheErasedPageAsAStateOfItsOwn)
{
    struct Row {
        const char* what;
        const char* exe;
        std::vector<std::string> args;
    };
    const Row rows[] = {
        {"torvani.exe", "torvani.exe", {}},
        {"paced", "torvani-frames.exe", {"--window", "--vsync", "--frames", "1000000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UseAssets();
        std::unique_ptr<TProcess> program = StartExe(row.exe, row.args);
        const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
        const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
        ASSERT_TRUE(window);
        const TRect clientArea = ClientIn(*desktop, window, 801, 509);
        const TRect page = Offset(PageRect, clientArea);
        const TRect box = Offset({176, 488, 176 + 217, 488 + 17}, clientArea);
        const TColor face = desktop->WindowColour(window, clientArea);
        const TBitmap unchecked = desktop->Screenshot(window, box);
        // The box has the focus, and the keyboard goes to the window under the pointer.
        desktop->Key(window, TKey::Space);
        ASSERT_TRUE(WaitForChange(*desktop, window, box, unchecked)) << "Space did not check the box";

        TScreenTally states;
        TBitmap firstPicture, lastPicture;
        double firstSeconds = 0, lastSeconds = 0;
        Sample(*desktop, window, page, *program, [&](const TBitmap& shot, double seconds) {
            const TScreenState state = ClassifyScreen(shot, face);
            states.Add(state);
            if (state != TScreenState::Page)
                return;
            if (firstPicture.Empty())
                std::tie(firstPicture, firstSeconds) = std::tie(shot, seconds);
            std::tie(lastPicture, lastSeconds) = std::tie(shot, seconds);
        });
        desktop->RequestClose(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0)) << "the window's close did not end it";

        ResetScene();
        frame_ = 0;
        const long first = FindFrame(firstPicture), last = FindFrame(lastPicture);
        std::cout << std::fixed << std::setprecision(1) << "flicker mode under Wine, " << row.what << ": "
                  << states.Describe() << ", " << ScreenRate(first, firstSeconds, last, lastSeconds)
                  << " frames a second" << std::endl;
        EXPECT_EQ(states.Total(), Shots) << "the program ended";
        EXPECT_GE(states.Share(TScreenState::Erased), FewestErasedShare) << states.Describe();
        EXPECT_LE(states.Share(TScreenState::Erased), MostErasedShare) << states.Describe();
        EXPECT_GT(first, 0) << "a picture shot that is no page the frame step composed";
    }
}

// The frames tool presents every frame as the program does, and stops after a known number of
// them, so every shot can be looked up among the pages the frame step composes here.
TEST_F(WinePresentationTest, NormalModeShowsOnlyWholePages)
{
    constexpr long Frames = 200000; // more than any machine runs while the shots are taken
    UseAssets();
    std::unique_ptr<TProcess> program =
        StartExe("torvani-frames.exe", {"--window", "--frames", std::to_string(Frames)});
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    const TRect clientArea = ClientIn(*desktop, window, 801, 509);
    const TRect page = Offset(PageRect, clientArea);
    const TColor face = desktop->WindowColour(window, clientArea);
    // The first exposure erases the window; the first frame's copy covers it.
    ASSERT_TRUE(WaitForChange(*desktop, window, page, TBitmap(page.Width(), page.Height(), face)));

    struct Shot {
        std::uint64_t hash;
        double seconds;
    };
    std::vector<Shot> shots;
    TScreenTally states;
    const int taken = Sample(*desktop, window, page, *program, [&](const TBitmap& shot, double seconds) {
        states.Add(ClassifyScreen(shot, face));
        shots.push_back({PageHash(shot), seconds});
    });
    ASSERT_GE(taken, 200) << "the program ended after " << taken << " shots";
    desktop->RequestClose(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));

    // The frame that composed each shot's page, 0 for none.
    std::unordered_map<std::uint64_t, long> frameOf;
    for (const Shot& shot : shots)
        frameOf[shot.hash] = 0;
    std::size_t unmatched = frameOf.size();
    CreateForm();
    for (long frame = 1; frame <= Frames && unmatched > 0; ++frame) {
        RunFrames(1);
        const auto found = frameOf.find(PageHash(Form1->DrawImage.Canvas()->Pixels()));
        if (found != frameOf.end() && found->second == 0) {
            found->second = frame;
            --unmatched;
        }
    }
    int notWhole = 0;
    const Shot* firstWhole = nullptr;
    const Shot* lastWhole = nullptr;
    for (const Shot& shot : shots) {
        if (frameOf[shot.hash] == 0) {
            ++notWhole;
            continue;
        }
        if (firstWhole == nullptr)
            firstWhole = &shot;
        lastWhole = &shot;
    }
    std::cout << std::fixed << std::setprecision(1) << "normal mode under Wine: " << taken - notWhole << " of "
              << taken << " shots whole pages; " << states.Describe();
    if (firstWhole != nullptr)
        std::cout << ", " << ScreenRate(frameOf[firstWhole->hash], firstWhole->seconds, frameOf[lastWhole->hash],
                                        lastWhole->seconds)
                  << " frames a second";
    std::cout << std::endl;
    EXPECT_EQ(notWhole, 0) << "shots that are no page the frame step composed";
}

// User and system CPU time of a process so far, from /proc.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The fields after the command name, which is in parentheses and may hold spaces: state is
    // the third field, user and system time the 14th and 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i)
        fields >> field;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Paced, the frames come one a refresh of Xvfb's 60 Hz screen, the program sleeps between them
// (its own process's CPU time; Wine's server, through which its waits go, runs apart), and they
// are the very pages the unpaced run composes.
TEST_F(WinePresentationTest, PacedFramesFollowTheRefreshAtLittleCpuAndAreTheSamePages)
{
    UseAssets();
    const std::string dumps = "1,2,3,180,359,360";
    // Through a shell that execs the program, so that the process is the program itself.
    const auto run = [&](const std::string& out, std::vector<std::string> args) {
        args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" > " + out + ".txt", TORVANI_WINE_RUN,
                                   WindowsProgramPath("torvani-frames.exe")});
        return std::make_unique<TProcess>("bash", args, dir_.string(), TestDisplay());
    };
    std::unique_ptr<TProcess> paced =
        run("paced", {"--window", "--vsync", "--frames", "360", "--dump", dumps, "--out", "paced"});
    ASSERT_TRUE(Connect(TestDisplay())->WaitForWindow(MainCaption, StartTimeout));
    const double cpuBefore = CpuSeconds(paced->Id());
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s); // a measuring span, well inside the run's six seconds
    const double cpu = CpuSeconds(paced->Id()) - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    ASSERT_TRUE(paced->Running()) << "the paced run ended early";
    ASSERT_EQ(paced->WaitForExit(20s), std::optional<int>(0));

    float seconds = 0, fps = 0;
    const std::string printed = Slurp(dir_ / "paced.txt");
    const std::size_t last = printed.rfind("frames ");
    ASSERT_NE(last, std::string::npos) << printed;
    ASSERT_EQ(std::sscanf(printed.c_str() + last, "frames 360 seconds %f fps %f", &seconds, &fps), 2) << printed;
    std::cout << std::fixed << std::setprecision(1) << "paced under Wine: " << fps << " frames a second, CPU "
              << 100 * cpu / wall << " % of the wall time" << std::endl;
    // Held tighter here than the shared floor: within three frames a second of the refresh.
    EXPECT_TRUE(pace::PacedAtTheRefresh(fps, 60.0));
    EXPECT_GE(fps, 57.0) << "not one frame a refresh";
    EXPECT_TRUE(pace::AsleepWhileWaiting(cpu, wall, pace::MostProcessorShareHandingOver)) << "the wait does not sleep";

    std::unique_ptr<TProcess> unpaced =
        run("unpaced", {"--window", "--frames", "360", "--dump", dumps, "--out", "unpaced"});
    ASSERT_EQ(unpaced->WaitForExit(60s), std::optional<int>(0));
    for (const char* frame : {"1", "2", "3", "180", "359", "360"}) {
        SCOPED_TRACE(frame);
        const std::string name = std::string("frame-") + frame + ".bmp";
        const std::string fromUnpaced = Slurp(dir_ / "unpaced" / name);
        ASSERT_EQ(fromUnpaced.size(), 14u + 40u + 800u * 3u * 475u);
        EXPECT_TRUE(Slurp(dir_ / "paced" / name) == fromUnpaced) << name << " differs";
    }
}

} // namespace
