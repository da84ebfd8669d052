// `cmake --install` into a prefix of the test's own, looked at as a desktop would: every file in
// its usual place, entries that their validators accept, icons that a PNG reader accepts, and a
// menu entry that starts the installed program where the installed pictures are.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path for the shell, in single quotes (the test's own paths hold none).
std::string Quoted(const fs::path& path)
{
    std::string quoted(1, '\'');
    quoted.append(path.string()).push_back('\'');
    return quoted;
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const fs::path& path, const std::string& group = "[Desktop Entry]")
{
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            inGroup = line == group;
        else if (const std::size_t eq = line.find('='); inGroup && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// The program and arguments an Exec value names, as a launcher reads them: the escapes of the
// entry's strings first, then arguments split at spaces, where double quotes keep spaces and a
// backslash inside them keeps the next character. Nothing when the quoting is broken.
std::optional<std::vector<std::string>> ExecArguments(const std::string& exec)
{
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[++i];
            value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else
            value += exec[i];
    }
    std::vector<std::string> arguments;
    std::string argument;
    bool quoted = false, started = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted && c == '\\' && i + 1 < value.size())
            argument += value[++i];
        else if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (c == ' ' && !quoted) {
            if (started)
                arguments.push_back(argument);
            argument.clear();
            started = false;
        } else {
            argument += c;
            started = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (started)
        arguments.push_back(argument);
    return arguments;
}

// Width and height from a PNG's header, or nothing when the file does not start as a PNG does.
std::optional<std::pair<unsigned, unsigned>> PngSize(const fs::path& path)
{
    const std::string bytes = Slurp(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto big32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return std::make_pair(big32(16), big32(20));
}

class InstallTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A space in it, as in many a home folder's name: whatever names it must quote it.
        prefix_ = dir_ / "my prefix";
        ASSERT_EQ(Run(std::string(TORVANI_CMAKE) + " --install " + TORVANI_BIN_DIR + " --prefix " + Quoted(prefix_)), 0)
            << Slurp(dir_ / "log.txt");
    }

    // Runs a shell command with its output in log.txt; returns its exit status.
    int Run(const std::string& command)
    {
        const int status = std::system((command + " > " + Quoted(dir_ / "log.txt") + " 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path Entry() const { return prefix_ / "share/applications" / (std::string(TORVANI_APP_ID) + ".desktop"); }
    fs::path Metainfo() const { return prefix_ / "share/metainfo" / (std::string(TORVANI_APP_ID) + ".metainfo.xml"); }

    fs::path prefix_;
};

TEST_F(InstallTest, EveryFileInItsPlace)
{
    for (const char* file : {"bin/torvani", "bin/torvani-frames", "bin/torvani-bmp"}) {
        const fs::perms perms = fs::status(prefix_ / file).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << file << " is not executable by all";
    }
    for (const char* name : {"BG1.bmp", "BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
        EXPECT_EQ(Slurp(prefix_ / "share/torvani" / name), Slurp(AssetPath(name))) << name;
    // The manual pages as man typesets them, warning of anything it cannot typeset: each says
    // what it reads, its options and its exit status.
    struct Page {
        const char* name;
        std::vector<std::string> sections;
    };
    const Page pages[] = {{"torvani", {"SYNOPSIS", "FILES", "BG1.bmp", "UnitL.bmp", "OPTIONS", "EXIT STATUS"}},
                          {"torvani-frames", {"SYNOPSIS", "FILES", "--dump", "--help", "--version", "EXIT STATUS"}},
                          {"torvani-bmp", {"SYNOPSIS", "IN.bmp", "--help", "--version", "EXIT STATUS"}}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const fs::path path = prefix_ / "share/man/man1" / (std::string(page.name) + ".1.gz");
        const fs::path text = dir_ / "page.txt", warnings = dir_ / "warnings.txt";
        ASSERT_EQ(std::system(("MANWIDTH=100 man --warnings -E UTF-8 -l " + Quoted(path) + " > " + Quoted(text) +
                               " 2> " + Quoted(warnings)).c_str()), 0);
        EXPECT_EQ(Slurp(warnings), "");
        const std::string typeset = Slurp(text);
        for (const std::string& part : page.sections)
            EXPECT_NE(typeset.find(part), std::string::npos) << part;
    }
    EXPECT_TRUE(fs::exists(prefix_ / "share/doc/torvani/copyright"));
    EXPECT_EQ(Slurp(prefix_ / "share/doc/torvani/LICENSE"), Slurp(fs::path(TORVANI_ASSETS_DIR) / "../LICENSE"));
    for (unsigned size : {32u, 48u, 64u, 128u, 256u}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = prefix_ / "share/icons/hicolor" / folder / "apps/torvani.png";
        EXPECT_EQ(PngSize(icon), std::make_optional(std::make_pair(size, size)));
        // An independent reader checks every chunk's CRC and the zlib stream.
        EXPECT_EQ(Run("pngcheck -q " + Quoted(icon)), 0) << Slurp(dir_ / "log.txt");
    }
}

TEST_F(InstallTest, EntriesPassTheirValidators)
{
    EXPECT_EQ(Run("desktop-file-validate " + Quoted(Entry())), 0) << Slurp(dir_ / "log.txt");
    // --no-net: the screenshot's address is the published one, which need not answer here.
    EXPECT_EQ(Run("appstreamcli validate --no-net --pedantic " + Quoted(Metainfo())), 0) << Slurp(dir_ / "log.txt");
    EXPECT_NE(Slurp(Metainfo()).find("<launchable type=\"desktop-id\">" + Entry().filename().string() + "</launchable>"),
              std::string::npos);
}

TEST_F(InstallTest, MenuEntryStartsTheProgramOnTheInstalledPictures)
{
    std::map<std::string, std::string> entry = DesktopEntry(Entry());
    ASSERT_EQ(entry.count("Exec"), 1u);
    ASSERT_EQ(entry.count("Path"), 1u);
    EXPECT_EQ(fs::path(entry.at("Path")), prefix_ / "share/torvani");
    EXPECT_EQ(entry.at("Icon"), "torvani");
    const std::optional<std::vector<std::string>> exec = ExecArguments(entry.at("Exec"));
    ASSERT_TRUE(exec.has_value()) << entry.at("Exec");
    EXPECT_EQ(*exec, std::vector<std::string>{(prefix_ / "bin/torvani").string()});
    // The second way in, from the entry's menu: the same program at the screen's pace.
    EXPECT_EQ(entry["Actions"], "vsync;");
    const std::optional<std::vector<std::string>> paced =
        ExecArguments(DesktopEntry(Entry(), "[Desktop Action vsync]")["Exec"]);
    ASSERT_TRUE(paced.has_value());
    EXPECT_EQ(*paced, (std::vector<std::string>{(prefix_ / "bin/torvani").string(), "--vsync"}));

    // Started as a desktop would, on a PATH that holds only the system's folders, never the
    // prefix's bin/; no pictures of its own here: whatever it shows comes from the entry's folder.
    std::vector<std::string> args{"PATH=/usr/bin:/bin"};
    args.insert(args.end(), exec->begin(), exec->end());
    TProcess program("/usr/bin/env", args, entry.at("Path"), TestDisplay());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window) << "the installed program did not show its window";
    const TBitmap first = PausedPage(program, *desktop, window);
    program.Resume();
    EXPECT_EQ(ViewableWindowsNamed(*desktop, Title), 0) << "a failure was reported";
    EXPECT_TRUE(WaitForChange(*desktop, window, PageRect, first)) << "the animation stands still";
    ExpectCloseEndsTheProgram(*desktop, window, program);
}

} // namespace
