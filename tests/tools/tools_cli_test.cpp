// The program's and the tools' command lines as a user meets them: --help and --version answered
// on standard output with exit status 0 and nothing on standard error, wrong arguments named with
// what is wrong and where, exit status 2, and a file the loader refuses named with the check that
// refused it.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BmpCases.h"
#include "SceneFixture.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Outcome RunTool(const std::string& tool, const std::string& args)
{
    const std::string command = std::string(TORVANI_BIN_DIR) + "/" + tool + " " + args + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp("out.txt"), Slurp("err.txt")};
}

struct ToolCase {
    const char* tool;
    std::vector<std::string> options; // every option the help must name
};

const ToolCase Tools[] = {
    {"torvani", {"--vsync", "--help", "--version", "Warning"}},
    {"torvani-frames", {"--frames N", "--dump K[,K...]", "--out DIR", "--window", "--vsync", "--flicker", "--help",
                        "--version"}},
    {"torvani-bmp", {"IN.bmp OUT.ppm", "--help", "--version"}},
};

using ToolOptions = SceneTest;

TEST_F(ToolOptions, VersionAndHelpGoToStandardOutput)
{
    for (const ToolCase& c : Tools) {
        SCOPED_TRACE(c.tool);
        const Outcome version = RunTool(c.tool, "--version");
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(c.tool) + " " TORVANI_VERSION "\n");
        EXPECT_EQ(version.err, "");

        const Outcome help = RunTool(c.tool, "--help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + c.tool + " ", 0), 0u) << help.out;
        for (const std::string& option : c.options)
            EXPECT_NE(help.out.find(option), std::string::npos) << option << " is not in:\n" << help.out;
        EXPECT_NE(help.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

TEST_F(ToolOptions, WrongArgumentsAreNamedWithWhatIsWrong)
{
    struct Row {
        const char* tool;
        const char* args;
        const char* message; // the first line on standard error; the usage line follows
    };
    const Row rows[] = {
        {"torvani-frames", "--frames", "torvani-frames: --frames needs a whole number from 0 up"},
        {"torvani-frames", "--frames abc", "torvani-frames: --frames needs a whole number from 0 up, not \"abc\""},
        {"torvani-frames", "--frames -1", "torvani-frames: --frames needs a whole number from 0 up, not \"-1\""},
        {"torvani-frames", "--frames 1e3", "torvani-frames: --frames needs a whole number from 0 up, not \"1e3\""},
        {"torvani-frames", "--frames 1000000000000",
         "torvani-frames: --frames takes at most 999999999999, not \"1000000000000\""},
        {"torvani-frames", "--dump", "torvani-frames: --dump needs frame numbers from 1 up, separated by commas"},
        {"torvani-frames", "--dump 0",
         "torvani-frames: --dump needs frame numbers from 1 up, separated by commas, not \"0\""},
        {"torvani-frames", "--dump 1,,2",
         "torvani-frames: --dump needs frame numbers from 1 up, separated by commas, not \"\" in \"1,,2\""},
        {"torvani-frames", "--dump 1,x",
         "torvani-frames: --dump needs frame numbers from 1 up, separated by commas, not \"x\" in \"1,x\""},
        {"torvani-frames", "--frames 5 --dump 6", "torvani-frames: --dump 6 is past --frames 5"},
        {"torvani-frames", "--dump 3201", "torvani-frames: --dump 3201 is past --frames 3200"},
        {"torvani-frames", "--out", "torvani-frames: --out needs a folder"},
        {"torvani-frames", "--out ''", "torvani-frames: --out needs a folder, not \"\""},
        {"torvani-frames", "--bogus", "torvani-frames: unknown option \"--bogus\""},
        {"torvani-frames", "BG1.bmp", "torvani-frames: takes no file or other argument, not \"BG1.bmp\""},
        {"torvani-bmp", "", "torvani-bmp: needs the BMP file to read and the PPM file to write"},
        {"torvani-bmp", "UnitR.bmp", "torvani-bmp: needs the PPM file to write after \"UnitR.bmp\""},
        {"torvani-bmp", "a.bmp b.ppm c.ppm", "torvani-bmp: takes two files, not 3"},
        {"torvani-bmp", "--bogus UnitR.bmp out.ppm", "torvani-bmp: unknown option \"--bogus\""},
        {"torvani-frames", "--vsync", "torvani-frames: --vsync paces the window, and needs --window"},
        {"torvani-frames", "--flicker", "torvani-frames: --flicker ticks the window's check box, and needs --window"},
        // Refused before any window opens: no display is asked for, so none is needed here.
        {"torvani", "--bogus", "torvani: unknown argument '--bogus'"},
        {"torvani", "--vsync now", "torvani: unknown argument 'now'"},
        {"torvani", "--help --vsync", "torvani: unknown argument '--help'"},
        {"torvani", "-v", "torvani: unknown argument '-v'"},
        {"torvani", "''", "torvani: unknown argument ''"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.args);
        const Outcome outcome = RunTool(row.tool, row.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(FirstLine(outcome.err), row.message);
        EXPECT_NE(outcome.err.find(std::string("usage: ") + row.tool), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
    // Nothing was run: no frames, and no file written.
    EXPECT_FALSE(std::filesystem::exists("b.ppm"));
    EXPECT_FALSE(std::filesystem::exists("out.ppm"));
}

TEST_F(ToolOptions, BmpToolSaysWhyAFileIsNotValid)
{
    for (const BmpCases::BrokenCase& c : BmpCases::BrokenFiles()) {
        if (c.fault != BmpCases::Fault::Invalid)
            continue;
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = c.bytes();
        std::ofstream("broken.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
        const Outcome outcome = RunTool("torvani-bmp", "broken.bmp out.ppm");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "torvani-bmp: cannot load broken.bmp: " + c.reason + "\nBitmap image is not valid\n");
    }
}

} // namespace
