// The shared end-to-end tests, and the Wayland target's own, with the Linux program natively on
// one weston for the whole binary: on an X server of its own, whose copy of weston's output is
// read back exactly and into which XTest plays the user.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "E2e.h"
#include "ScratchFolder.h"
#include "WaitUntil.h"
#include "WestonTarget.h"

using namespace std::chrono_literals;

namespace {

std::filesystem::path scratch;
std::unique_ptr<TWaylandDesktop> desktop;
std::filesystem::path protocolDump;
std::unique_ptr<TProcessGroup> protocol;

// One weston for all: a weston just started takes its first pointer on its X11 output as an
// entry, not a press, so a weston of each test's own would start every test on that.
class WestonEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        scratch = MakeScratchFolder("torvani-wayland-e2e");
        desktop = std::make_unique<TWaylandDesktop>(TCompositor::WestonX11, scratch / "desktop");
        // weston writes the dump from the subscription on, its subscriber's own requests first.
        protocolDump = scratch / "protocol.log";
        protocol = std::make_unique<TProcessGroup>(std::vector<std::string>{"weston-debug", "proto"}, scratch,
                                                   desktop->Environment(), protocolDump);
        const auto started = [] {
            return std::filesystem::exists(protocolDump) && std::filesystem::file_size(protocolDump) > 0;
        };
        if (!WaitUntil(started, 5s))
            throw std::runtime_error("weston's protocol dump does not start");
        // The program is to find no X display, and the test reaches weston's X server by name.
        unsetenv("DISPLAY");
        TXClient client(desktop->XDisplay());
        desktop->WakePointer(client);
    }
};

} // namespace

TWaylandDesktop& TestWeston()
{
    return *desktop;
}

const std::filesystem::path& TestProtocolDump()
{
    return protocolDump;
}

const std::string& TestDisplay()
{
    return desktop->Socket();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WestonEnvironment);
    const int result = RUN_ALL_TESTS();
    protocol.reset();
    desktop.reset();
    if (result == 0 && !scratch.empty())
        std::filesystem::remove_all(scratch);
    return result;
}
