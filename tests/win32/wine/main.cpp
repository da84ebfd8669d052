// End-to-end tests of the Windows build: its exe files run under Wine, as child processes of this
// Linux program, on a virtual X server and in a Wine prefix of the run's own, and are looked at
// and driven from outside the way the X11 build's are.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "E2e.h"
#include "WineE2e.h"
#include "XServer.h"

namespace {

std::unique_ptr<TXServer> server;

class WineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The screen the window must fit on at every scale: the program moves a window that would
        // not fit at its place. Wine keeps the screen size it first saw in the prefix and draws
        // nothing beyond it, hence the prefix's name: one made on another screen is not reused.
        server = std::make_unique<TXServer>(std::vector<std::string>{"-screen", "0", "1280x1024x24"});
        setenv("DISPLAY", server->Display().c_str(), 1);
        setenv("TORVANI_WINEPREFIX", TORVANI_WINEPREFIX, 1);
        // Made now, once, so that no test's deadline includes making the prefix.
        const std::string prepare = std::string(TORVANI_WINE_RUN) + " " + WindowsProgramPath("torvani-bmp.exe") +
                                    " >/dev/null 2>&1";
        if (WEXITSTATUS(std::system(prepare.c_str())) != 2)
            throw std::runtime_error("the Wine prefix " TORVANI_WINEPREFIX " cannot be made: " + prepare);
        // A desktop of 96 pixels per inch, whatever a run that was stopped half-way left there.
        if (SetLogPixels(96) != 0)
            throw std::runtime_error("cannot set the Wine prefix's pixels per inch");
    }

    void TearDown() override
    {
        // Until the prefix's server has ended: it writes the registry to its files as it goes.
        const std::string stop = std::string("WINEPREFIX=") + TORVANI_WINEPREFIX + " wineserver -w 2>/dev/null";
        // No server left is as good as one that ended; only a shell that cannot run is worth a word.
        if (std::system(stop.c_str()) == -1)
            std::fprintf(stderr, "cannot wait for the Wine server of %s\n", TORVANI_WINEPREFIX);
        server.reset();
    }
};

} // namespace

const std::string& TestDisplay()
{
    return server->Display();
}

// TORVANI_WINDOWS_BUILD in the environment names another Windows build, as a benchmark may.
std::string WindowsProgramPath(const std::string& name)
{
    const char* other = std::getenv("TORVANI_WINDOWS_BUILD");
    return std::string(other != nullptr && *other != '\0' ? other : TORVANI_WINDOWS_BIN_DIR) + "/" + name;
}

int SetLogPixels(int dpi)
{
    const std::string command = std::string(TORVANI_WINE_RUN) +
                                " reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
                                std::to_string(dpi) + " /f >/dev/null 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WineEnvironment);
    return RUN_ALL_TESTS();
}
