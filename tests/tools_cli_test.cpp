// The program's and the tools' --help and --version: what a user types first, answered on
// standard output with exit status 0 and nothing on standard error; and the program's answer to
// arguments it does not know.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
    {"torvani-frames", {"--frames N", "--dump K[,K...]", "--out DIR", "--window", "--vsync", "--help", "--version"}},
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

// Refused before any window opens: no display is asked for, so none is needed here.
TEST_F(ToolOptions, WrongArgumentsAreRefusedWithStatusTwo)
{
    const struct {
        const char* tool;
        const char* args;
        const char* error; // how standard error begins
    } cases[] = {
        {"torvani", "--bogus", "torvani: unknown argument '--bogus'\nusage: torvani "},
        {"torvani", "--vsync now", "torvani: unknown argument 'now'\n"},
        {"torvani", "--help --vsync", "torvani: unknown argument '--help'\n"},
        {"torvani", "-v", "torvani: unknown argument '-v'\n"},
        {"torvani", "''", "torvani: unknown argument ''\n"},
        {"torvani-frames", "--vsync", "torvani-frames: --vsync "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const Outcome outcome = RunTool(c.tool, c.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind(c.error, 0), 0u) << outcome.err;
    }
}

} // namespace
