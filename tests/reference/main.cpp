// Every test of the reference window system, which needs no display: the window tests in this
// process, on the reference window system made the process's before any test runs; the programs
// it runs with their screen record; and the end-to-end tests and the reference desktop's channel,
// with the Linux program on a reference desktop served from here, through a socket in a folder of
// this user's alone that every program of the run connects to. The desktop is served only where a
// test that needs it runs.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "E2e.h"
#include "ReferenceTarget.h"
#include "SelectedTests.h"
#include "platform/WindowSystemChoice.h"
#include "platform/reference/ReferenceWindowSystem.h"

namespace {

std::filesystem::path scratch;
std::unique_ptr<TReferenceDesktopServer> desktop;

class ReferenceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (RunsTestsFrom({"/tests/program/", "/tests/reference/channel_test.cpp"}))
            TestReferenceDesktop();
    }
};

} // namespace

TReferenceDesktopServer& TestReferenceDesktop()
{
    if (desktop == nullptr) {
        // mkdtemp makes the folder for this user alone, in one step.
        std::string folder = (std::filesystem::temp_directory_path() / "torvani-reference-e2e-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("no scratch folder in " + std::filesystem::temp_directory_path().string());
        scratch = folder;
        desktop = std::make_unique<TReferenceDesktopServer>(scratch / "desktop");
    }
    return *desktop;
}

const std::string& TestDisplay()
{
    return TestReferenceDesktop().Name();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Nothing but the reference desktop is there to be found.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    UseWindowSystem(MakeReferenceWindowSystem());
    // Four seconds of refreshes, for the tests that read what each one showed.
    ReferenceDesktop::KeepRefreshes(240);
    ::testing::AddGlobalTestEnvironment(new ReferenceEnvironment);
    const int result = RUN_ALL_TESTS();
    desktop.reset();
    if (!scratch.empty())
        std::filesystem::remove_all(scratch);
    return result;
}
