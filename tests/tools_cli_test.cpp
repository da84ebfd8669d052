// The tools' --help and --version: what a user types first, answered on standard output with
// exit status 0 and nothing on standard error. And torvani-bmp on a refused file: why, then the
// loader's own message as the last line.
#include <sys/wait.h>

#include <cstdlib>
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
    {"torvani-frames", {"--frames N", "--dump K[,K...]", "--out DIR", "--window", "--help", "--version"}},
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
        EXPECT_EQ(outcome.err, "broken.bmp: " + c.reason + "\nBitmap image is not valid\n");
    }
}

} // namespace
