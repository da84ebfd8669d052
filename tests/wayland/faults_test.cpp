// Faults that once stalled or spun without a word, injected on purpose: a compositor that accepts
// and never answers (a socket of the test's, or weston stopped), one that accepts and closes, no
// shared memory (a preloaded library refusing the calls it is made with), and values from the
// environment that would print raw. Each ends in the next window system, or in one line saying
// what failed and why and status 1, within the first round trips' deadline.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "WaylandDesktop.h"
#include "XServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A socket where a compositor's would be, which accepts every connection and then holds it
// without a word, or closes it at once.
class TFakeCompositor {
public:
    enum class TManner { Silent, Closing };

    TFakeCompositor(const fs::path& path, TManner manner) : manner_(manner)
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0)
            throw std::runtime_error("cannot listen at " + path.string());
        thread_ = std::thread([this] { Serve(); });
    }
    ~TFakeCompositor()
    {
        stop_ = true;
        thread_.join();
        for (const int held : held_)
            close(held);
        close(listener_);
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            if (manner_ == TManner::Closing)
                close(connection);
            else
                held_.push_back(connection);
        }
    }

    TManner manner_;
    int listener_ = -1;
    std::vector<int> held_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = MakeScratchFolder("torvani-faults");
        runtime_ = scratch_ / "runtime";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(scratch_);
    }

    struct TRun {
        std::optional<int> Status;
        std::string Output;
        double Seconds = 0;
    };
    // The frames tool with a window, on `environment` (the runtime folder ours unless it says).
    TRun Frames(std::vector<std::string> environment, int frames = 30)
    {
        environment.insert(environment.begin(), {"XDG_RUNTIME_DIR=" + runtime_.string(), "DISPLAY="});
        const Clock::time_point start = Clock::now();
        TProcessGroup program({std::string(TORVANI_BIN_DIR) + "/torvani-frames", "--window", "--frames",
                               std::to_string(frames)},
                              TORVANI_ASSETS_DIR, environment, scratch_ / "program.log");
        TRun run;
        run.Status = program.WaitForExit(60s);
        run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.Output = Slurp(scratch_ / "program.log");
        std::printf("  %.2f s, status %d: %s", run.Seconds, run.Status.value_or(-1),
                    run.Output.substr(run.Output.rfind('\n', run.Output.size() - 2) + 1).c_str());
        return run;
    }

    fs::path scratch_, runtime_;
};

// The first round trips have a deadline: then X11 where there is one, else the reason, once.
TEST_F(FaultsTest, ACompositorThatNeverAnswersIsGivenUpAfterFiveSeconds)
{
    TFakeCompositor silent(runtime_ / "silent", TFakeCompositor::TManner::Silent);
    const TRun alone = Frames({"WAYLAND_DISPLAY=silent"});
    EXPECT_EQ(alone.Status, std::optional<int>(1));
    EXPECT_NE(alone.Output.find("The Wayland compositor at silent did not answer within 5 s"), std::string::npos)
        << alone.Output;
    EXPECT_GE(alone.Seconds, 4.9);
    EXPECT_LT(alone.Seconds, 30.0);

    TXServer x;
    const TRun fallback = Frames({"WAYLAND_DISPLAY=silent", "DISPLAY=" + x.Display(), "TORVANI_TRACE=1"});
    EXPECT_EQ(fallback.Status, std::optional<int>(0)) << fallback.Output;
    EXPECT_NE(fallback.Output.find("window system x11"), std::string::npos) << fallback.Output;
}

TEST_F(FaultsTest, AStoppedCompositorIsGivenUpAfterFiveSeconds)
{
    TWaylandDesktop desktop(TCompositor::WestonHeadless, scratch_ / "desktop");
    runtime_ = desktop.RuntimeDir();
    ASSERT_EQ(kill(-desktop.CompositorId(), SIGSTOP), 0);
    const TRun run = Frames({"WAYLAND_DISPLAY=" + desktop.Socket()});
    kill(-desktop.CompositorId(), SIGCONT);
    EXPECT_EQ(run.Status, std::optional<int>(1));
    EXPECT_NE(run.Output.find("The Wayland compositor at " + desktop.Socket() + " did not answer within 5 s"),
              std::string::npos)
        << run.Output;
    EXPECT_GE(run.Seconds, 4.9);
    // Going on again, the compositor takes the program as before.
    const TRun again = Frames({"WAYLAND_DISPLAY=" + desktop.Socket(), "TORVANI_TRACE=1"});
    EXPECT_EQ(again.Status, std::optional<int>(0)) << again.Output;
    EXPECT_NE(again.Output.find("window system wayland"), std::string::npos) << again.Output;
}

// What is said names what failed and why, in words no value from outside can bend.
TEST_F(FaultsTest, FailuresToConnectSayWhatFailedAndWhy)
{
    TFakeCompositor closing(runtime_ / "closing", TFakeCompositor::TManner::Closing);
    struct Row {
        const char* what;
        std::vector<std::string> environment;
        std::string said;
    };
    const Row rows[] = {
        {"accepts and closes", {"WAYLAND_DISPLAY=closing"},
         "The connection to the Wayland compositor at closing failed: "},
        {"no runtime folder", {"XDG_RUNTIME_DIR=/nonexistent", "WAYLAND_DISPLAY=wayland-0"},
         "Cannot connect to a Wayland compositor at wayland-0 (/nonexistent/wayland-0: No such file or directory)"},
        {"control characters asked for", {"TORVANI_WINDOW_SYSTEM=way\nland\x1b[2J"},
         "TORVANI_WINDOW_SYSTEM asks for \"way\\nland\\x1b[2J\", which is not built in"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TRun run = Frames(row.environment);
        EXPECT_EQ(run.Status, std::optional<int>(1));
        EXPECT_NE(run.Output.find(row.said), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("offers no"), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << "an escape printed raw";
        EXPECT_LT(run.Seconds, 10.0);
    }
}

// memfd refused, the pages go through POSIX shared memory or a file in the runtime folder and
// reach the screen; with no way left, one line says so, and no frames are reported.
TEST_F(FaultsTest, WithoutMemfdTheOtherSharedMemoryServesAndWithNoneOneLineSaysSo)
{
    TWaylandDesktop desktop(TCompositor::WestonHeadless, scratch_ / "desktop");
    runtime_ = desktop.RuntimeDir();
    const std::string preload = std::string("LD_PRELOAD=") + TORVANI_REFUSE_LIB;
    for (const char* refused : {"TORVANI_REFUSE=memfd_create", "TORVANI_REFUSE=memfd_create,shm_open"}) {
        SCOPED_TRACE(refused);
        const TRun run = Frames({"WAYLAND_DISPLAY=" + desktop.Socket(), preload, refused, "TORVANI_TRACE=1"}, 300);
        EXPECT_EQ(run.Status, std::optional<int>(0)) << run.Output;
        int committed = 0, early = 0, outOfView = 0, presented = 0;
        double seconds = 0, rate = 0;
        const std::size_t line = run.Output.find("torvani trace: ", run.Output.rfind('\n', run.Output.find(" pages committed")));
        ASSERT_NE(line, std::string::npos) << run.Output;
        std::sscanf(run.Output.c_str() + line,
                    "torvani trace: %d pages committed in %lf s (%lf a second), %d before the last one's frame "
                    "callback (%d of them out of view); %d presented",
                    &committed, &seconds, &rate, &early, &outOfView, &presented);
        EXPECT_GT(committed, 0) << run.Output;
        EXPECT_GT(presented, 0) << run.Output;
    }
    for (const char* refused : {"TORVANI_REFUSE=ftruncate", "TORVANI_REFUSE=memfd_create,shm_open,ftruncate"}) {
        SCOPED_TRACE(refused);
        const TRun run = Frames({"WAYLAND_DISPLAY=" + desktop.Socket(), preload, refused}, 300);
        EXPECT_EQ(run.Status, std::optional<int>(1)) << run.Output;
        EXPECT_NE(run.Output.find("No shared memory for the Wayland compositor at " + desktop.Socket() +
                                  " (memfd_create"),
                  std::string::npos)
            << run.Output;
        EXPECT_EQ(run.Output.find("frames 300"), std::string::npos) << "frames reported that reached no screen";
        EXPECT_LT(run.Seconds, 10.0);
    }
}

} // namespace
