// Only the Windows build under Wine can show these: the same frames of the same pictures, composed
// by both builds' torvani-frames, are the same files; and the Windows build's own way of writing a
// file whole (the Linux build's is tested with the tools).
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "ScratchFolder.h"
#include "WineE2e.h"

namespace {

using WineProgramTest = ProgramTest;

TEST_F(WineProgramTest, DumpedPagesAreByteIdenticalToTheLinuxBuilds)
{
    UseAssets();
    const std::string args = " --frames 3200 --dump 1,2,3,36,801,1601,3200 --out ";
    const std::string linuxRun = "cd '" + dir_.string() + "' && '" + ProgramPath("torvani-frames") + "'" + args +
                              "linux > linux.txt";
    const std::string windowsRun = "cd '" + dir_.string() + "' && " + TORVANI_WINE_RUN + " '" +
                                WindowsProgramPath("torvani-frames.exe") + "'" + args + "windows > windows.txt";
    ASSERT_EQ(std::system(linuxRun.c_str()), 0);
    ASSERT_EQ(std::system(windowsRun.c_str()), 0);
    float seconds = 0, fps = 0;
    EXPECT_EQ(std::sscanf(Slurp(dir_ / "windows.txt").c_str(), "frames 3200 seconds %f fps %f", &seconds, &fps), 2)
        << Slurp(dir_ / "windows.txt");
    for (int frame : {1, 2, 3, 36, 801, 1601, 3200}) {
        SCOPED_TRACE(frame);
        const std::string name = "frame-" + std::to_string(frame) + ".bmp";
        const std::string fromLinux = Slurp(dir_ / "linux" / name);
        ASSERT_EQ(fromLinux.size(), 14u + 40u + 800u * 3u * 475u);
        EXPECT_TRUE(Slurp(dir_ / "windows" / name) == fromLinux) << name << " differs";
    }
}

// A page that cannot be written whole leaves the old one as it was and nothing beside it. Under
// a file-size limit below one page, with the kernel's signal ignored as Windows has none, every
// write of a page fails part-way.
TEST_F(WineProgramTest, DumpThatCannotBeWrittenWholeLeavesTheOldOne)
{
    UseAssets();
    std::ofstream(dir_ / "frame-5.bmp", std::ios::binary) << "the good old file";
    std::ofstream(dir_ / "stderr.txt");
    const std::set<std::string> before = FileNames(dir_);
    const std::string command = "cd '" + dir_.string() + "' && ulimit -f 1000 && trap '' XFSZ && " +
                                TORVANI_WINE_RUN + " '" + WindowsProgramPath("torvani-frames.exe") +
                                "' --frames 10 --dump 5 > /dev/null 2> stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    std::string message = Slurp(dir_ / "stderr.txt");
    message.erase(std::remove(message.begin(), message.end(), '\r'), message.end());
    EXPECT_EQ(message, "Cannot create file ./frame-5.bmp\n");
    EXPECT_EQ(Slurp(dir_ / "frame-5.bmp"), "the good old file");
    EXPECT_EQ(FileNames(dir_), before);
}

} // namespace
