// Every test of the Wayland window system. The window tests run in this process under a weston of
// their own (or, with --mutter, mutter on its headless monitor, for the tests that need no user):
// weston's X11 output on an X server of the tests' own, so that the screen reads back exactly and
// XTest plays the user; the window system is made Wayland before any test runs. The end-to-end
// tests run the Linux program natively on another weston, the same way, with its protocol dump.
// Each is started only where a test that needs it runs, and one serves all of those tests: a
// weston just started takes its first pointer on its X11 output as an entry, not a press, so a
// weston of each test's own would start every test on that. The tests of wayland_test.cpp start
// their compositors themselves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "E2e.h"
#include "ScratchFolder.h"
#include "SelectedTests.h"
#include "WaitUntil.h"
#include "WestonForTheWindowTests.h"
#include "WestonTarget.h"

using namespace std::chrono_literals;

namespace {

TCompositor windowCompositor = TCompositor::WestonX11;
std::filesystem::path windowScratch;
std::unique_ptr<TWaylandDesktop> windowDesktop;

std::filesystem::path programScratch;
std::unique_ptr<TWaylandDesktop> programDesktop;
std::filesystem::path protocolDump;
std::unique_ptr<TProcessGroup> protocol;

class WaylandEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (RunsTestsFrom({"/tests/window/", "/tests/wayland/window/"}))
            TestDesktop();
        if (RunsTestsFrom({"/tests/program/", "/tests/wayland/program/"}))
            TestWeston();
    }

    // The connection to the window tests' weston is the process's for good: weston outlives every
    // test and goes with the process.
    void TearDown() override {}
};

} // namespace

TWaylandDesktop& TestDesktop()
{
    if (windowDesktop != nullptr)
        return *windowDesktop;
    windowScratch = MakeScratchFolder("torvani-wayland-window");
    windowDesktop = std::make_unique<TWaylandDesktop>(windowCompositor, windowScratch / "desktop");
    setenv("XDG_RUNTIME_DIR", windowDesktop->RuntimeDir().c_str(), 1);
    setenv("WAYLAND_DISPLAY", windowDesktop->Socket().c_str(), 1);
    setenv("TORVANI_WINDOW_SYSTEM", "wayland", 1);
    unsetenv("DISPLAY");
    if (windowCompositor == TCompositor::WestonX11) {
        // weston's X11 output takes the first pointer it sees as entering, not as a press's place.
        TXClient client(windowDesktop->XDisplay());
        windowDesktop->WakePointer(client);
    }
    return *windowDesktop;
}

TWaylandDesktop& TestWeston()
{
    if (programDesktop != nullptr)
        return *programDesktop;
    programScratch = MakeScratchFolder("torvani-wayland-e2e");
    programDesktop = std::make_unique<TWaylandDesktop>(TCompositor::WestonX11, programScratch / "desktop");
    // weston writes the dump from the subscription on, its subscriber's own requests first.
    protocolDump = programScratch / "protocol.log";
    protocol = std::make_unique<TProcessGroup>(std::vector<std::string>{"weston-debug", "proto"}, programScratch,
                                               programDesktop->Environment(), protocolDump);
    const auto started = [] {
        return std::filesystem::exists(protocolDump) && std::filesystem::file_size(protocolDump) > 0;
    };
    if (!WaitUntil(started, 5s))
        throw std::runtime_error("weston's protocol dump does not start");
    // The program is to find no X display, and the test reaches weston's X server by name.
    unsetenv("DISPLAY");
    TXClient client(programDesktop->XDisplay());
    programDesktop->WakePointer(client);
    return *programDesktop;
}

const std::filesystem::path& TestProtocolDump()
{
    TestWeston();
    return protocolDump;
}

const std::string& TestDisplay()
{
    return TestWeston().Socket();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--mutter")
            windowCompositor = TCompositor::Mutter;
    ::testing::AddGlobalTestEnvironment(new WaylandEnvironment);
    const int result = RUN_ALL_TESTS();
    protocol.reset();
    programDesktop.reset();
    if (result == 0 && !programScratch.empty())
        std::filesystem::remove_all(programScratch);
    if (windowDesktop == nullptr)
        return result;
    // weston and its X server end here, and then the process at once: the window system's
    // connection, whose end at exit would find the compositor gone, is not closed.
    windowDesktop.reset();
    if (result == 0)
        std::filesystem::remove_all(windowScratch);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
