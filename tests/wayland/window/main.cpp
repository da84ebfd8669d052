// The window tests of tests/window/ on the Wayland window system, in this process, under a weston
// of their own: weston's X11 output on an X server of the tests' own, so that the screen reads back
// exactly and XTest plays the user. The window system is made Wayland before any test runs.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "WaylandDesktop.h"
#include "WestonForTheWindowTests.h"

namespace {

std::filesystem::path scratch;
std::unique_ptr<TWaylandDesktop> desktop;
TCompositor compositor = TCompositor::WestonX11;

class WestonEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        scratch = MakeScratchFolder("torvani-wayland-window");
        desktop = std::make_unique<TWaylandDesktop>(compositor, scratch / "desktop");
        setenv("XDG_RUNTIME_DIR", desktop->RuntimeDir().c_str(), 1);
        setenv("WAYLAND_DISPLAY", desktop->Socket().c_str(), 1);
        setenv("TORVANI_WINDOW_SYSTEM", "wayland", 1);
        unsetenv("DISPLAY");
        if (compositor == TCompositor::Mutter)
            return;
        // weston's X11 output takes the first pointer it sees as entering, not as a press's place.
        TXClient client(desktop->XDisplay());
        desktop->WakePointer(client);
    }

    // The connection to weston is the process's for good: weston outlives every test and goes
    // with the process.
    void TearDown() override {}
};

} // namespace

TWaylandDesktop& TestDesktop()
{
    return *desktop;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--mutter")
            compositor = TCompositor::Mutter;
    ::testing::AddGlobalTestEnvironment(new WestonEnvironment);
    const int result = RUN_ALL_TESTS();
    // weston and its X server end here, and then the process at once: the window system's
    // connection, whose end at exit would find the compositor gone, is not closed.
    desktop.reset();
    if (result == 0 && !scratch.empty())
        std::filesystem::remove_all(scratch);
    std::_Exit(result);
}
