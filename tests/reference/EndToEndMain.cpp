// The shared end-to-end tests, and the reference desktop's own, with the Linux program on the
// reference window system: no display server at all, only a socket in a folder of this user's
// alone that every program of the run connects to.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "E2e.h"
#include "ReferenceTarget.h"

namespace {

std::filesystem::path scratch;
std::unique_ptr<TReferenceDesktopServer> desktop;

class ReferenceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp makes the folder for this user alone, in one step.
        std::string folder = (std::filesystem::temp_directory_path() / "torvani-reference-e2e-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("no scratch folder in " + std::filesystem::temp_directory_path().string());
        scratch = folder;
        desktop = std::make_unique<TReferenceDesktopServer>(scratch / "desktop");
        // Nothing but the reference desktop is there to be found.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
};

} // namespace

TReferenceDesktopServer& TestReferenceDesktop()
{
    return *desktop;
}

const std::string& TestDisplay()
{
    return desktop->Name();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ReferenceEnvironment);
    const int result = RUN_ALL_TESTS();
    desktop.reset();
    if (!scratch.empty())
        std::filesystem::remove_all(scratch);
    return result;
}
