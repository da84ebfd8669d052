// End-to-end tests: the program and its window on a virtual X server of their own, looked at and
// driven from outside as a user and a window manager would, and the platform layer's drawing
// order seen from inside.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "E2e.h"
#include "XServer.h"

namespace {

std::unique_ptr<TXServer> server;

class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        server = std::make_unique<TXServer>();
        setenv("DISPLAY", server->Display().c_str(), 1);
    }
};

} // namespace

const std::string& TestDisplay()
{
    return server->Display();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
    return RUN_ALL_TESTS();
}
