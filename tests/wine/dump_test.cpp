// Only the Windows build under Wine beside the Linux build can show this: the same frames of the
// same pictures, composed by both builds' torvani-frames, are the same files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "WineE2e.h"

namespace {

using WineProgramTest = ProgramTest;

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

} // namespace
