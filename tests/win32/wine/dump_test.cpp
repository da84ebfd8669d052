// Only the Windows build under Wine can show these: the same frames of the same pictures, composed
// by both builds' torvani-frames, are the same files; and the Windows build's own way of writing a
// file whole, and of removing what a killed dump left (the Linux build's are tested with the
// tools).
#include <sys/wait.h>

#include <csignal>
#include <regex>
#include <thread>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "BackgroundProcess.h"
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
    // The reason is Wine's word for the kernel's EFBIG.
    EXPECT_EQ(message, "Cannot create file ./frame-5.bmp: General failure\n");
    EXPECT_EQ(Slurp(dir_ / "frame-5.bmp"), "the good old file");
    EXPECT_EQ(FileNames(dir_), before);
}

// "kill -9" during a long dump, ten times, each while it holds a page open: a Windows program
// cannot leave the page it writes unnamed, so the last one stays behind under its temporary name
// (each dump removes those before it) until the next dump into the folder, which removes it.
TEST_F(WineProgramTest, KilledDumpsLeaveNoTemporaryBehind)
{
    UseAssets();
    const std::filesystem::path out = dir_ / "out";
    std::filesystem::create_directory(out);
    std::string dumps = "1";
    for (int k = 2; k <= 3200; ++k)
        dumps.append(1, ',').append(std::to_string(k));
    const std::vector<std::string> run = {TORVANI_WINE_RUN, WindowsProgramPath("torvani-frames.exe"), "--out",
                                          out.string()};
    const std::regex temporary("\\.torvani-[0-9a-f]{8}-[0-9]+-[0-9]+\\.tmp");
    for (int kill = 0; kill < 10; ++kill) {
        std::vector<std::string> args = run;
        args.insert(args.end(), {"--frames", "3200", "--dump", dumps});
        const pid_t pid = StartInBackground(args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * kill));
        // Only the temporary: a page being renamed is open under its own name for a moment.
        const bool writing = WaitForFileOpenIn(pid, out, temporary);
        ::kill(pid, SIGKILL);
        WaitForExit(pid);
        ASSERT_TRUE(writing) << "the dump ended, or never had a temporary open";
    }
    // At most the last dump's: should its page have been flushed in the moment before the kill
    // (a file system in memory flushes at once), it may have been renamed too.
    std::set<std::string> left;
    for (const std::string& name : FileNames(out))
        if (std::regex_match(name, temporary))
            left.insert(name);
    EXPECT_LE(left.size(), 1u);
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--frames", "3", "--dump", "1,2,3"});
    EXPECT_EQ(WaitForExit(StartInBackground(args)), 0);
    for (const std::string& name : FileNames(out))
        EXPECT_FALSE(std::regex_match(name, temporary)) << name << " is left";
}

} // namespace
