// Every test of the X11 window system, on a virtual X server of the binary's own: the window tests
// and the platform layer's drawing order seen from inside this process; the end-to-end tests, the
// installed files and the files swapped while the program runs, with the program and its window
// looked at and driven from outside as a user and a window manager would; and what reaches the
// screen. The screen tests mostly start desktops of their own, so where only they run the server
// is started by the first that asks for it; for the rest it is there before any test runs.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "E2e.h"
#include "SelectedTests.h"
#include "XServer.h"

namespace {

std::unique_ptr<TXServer> server;

class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (RunsTestsFrom({"/tests/x11/", "/tests/window/", "/tests/program/", "/tests/package/", "/tests/files/"}))
            TestDisplay();
    }
};

} // namespace

const std::string& TestDisplay()
{
    if (server == nullptr) {
        server = std::make_unique<TXServer>();
        setenv("DISPLAY", server->Display().c_str(), 1);
    }
    return server->Display();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
    return RUN_ALL_TESTS();
}
