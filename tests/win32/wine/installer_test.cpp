// The Windows installer, as a user would meet it, in a Wine prefix made for the test: a silent
// install into Program Files\Torvani, the files there (the README the Windows text, in Windows'
// line ends), the Start-menu shortcut's target and working folder as the .lnk file holds them,
// the program started through that shortcut finding its pictures, the Apps & features entry with
// the program's own publisher and its size, and a silent uninstall that leaves no file, folder or
// registry key of ours behind.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "WineE2e.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = Bytes(path);
    return {bytes.begin(), bytes.end()};
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A string of a program's version resource (CompanyName, say), as Explorer's Properties shows it:
// the UTF-16 key, the padding after it, then the value up to its NUL. ASCII only.
std::optional<std::string> VersionString(const std::vector<std::uint8_t>& b, const std::string& key)
{
    std::vector<std::uint8_t> pattern;
    for (char c : key + '\0')
        pattern.insert(pattern.end(), {static_cast<std::uint8_t>(c), 0});
    auto at = std::search(b.begin(), b.end(), pattern.begin(), pattern.end());
    if (at == b.end())
        return std::nullopt;
    std::size_t i = static_cast<std::size_t>(at - b.begin()) + pattern.size();
    while (i + 1 < b.size() && b[i] == 0 && b[i + 1] == 0)
        i += 2;
    std::string value;
    for (; i + 1 < b.size() && (b[i] != 0 || b[i + 1] != 0); i += 2)
        value += b[i + 1] == 0 && b[i] < 0x80 ? static_cast<char>(b[i]) : '?';
    return value;
}

// The README the packages hold: the Windows text, each line ended CR LF, after UTF-8's mark.
std::string WindowsReadme()
{
    std::string text = Text(fs::path(TORVANI_SOURCE_DIR) / "packaging/README-windows.txt");
    const std::string placeholder = "@PROJECT_VERSION@";
    text.replace(text.find(placeholder), placeholder.size(), TORVANI_VERSION);
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// What a shell link (.lnk) says: the file it starts and the folder it starts it in.
struct TShellLink {
    std::string Target;
    std::string WorkingFolder;
};

// The link's header, then, as its flags say, the item list (skipped), the link information with
// the target's local path, and the strings: name, relative path, working folder, in that order.
std::optional<TShellLink> ReadShellLink(const std::vector<std::uint8_t>& b)
{
    auto u16 = [&](std::size_t at) { return at + 2 <= b.size() ? std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 : 0u; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    constexpr std::uint32_t HasItems = 0x1, HasInfo = 0x2, HasName = 0x4, HasRelativePath = 0x8,
                            HasWorkingFolder = 0x10, Unicode = 0x80;
    if (b.size() < 0x4C || u32(0) != 0x4C)
        return std::nullopt;
    const std::uint32_t flags = u32(0x14);
    std::size_t at = 0x4C;
    if (flags & HasItems)
        at += 2 + u16(at);
    TShellLink link;
    if (flags & HasInfo) {
        const std::size_t info = at;
        const std::size_t path = info + u32(info + 16); // LocalBasePathOffset, an ANSI string
        for (std::size_t i = path; i < b.size() && b[i] != 0; ++i)
            link.Target += static_cast<char>(b[i]);
        at += u32(info);
    }
    auto readString = [&] {
        const std::size_t count = u16(at);
        at += 2;
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t c = flags & Unicode ? u16(at + 2 * i) : b[at + i];
            text += static_cast<char>(c < 0x80 ? c : '?');
        }
        at += flags & Unicode ? 2 * count : count;
        // Some writers count the terminating NUL too.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    };
    if (flags & HasName)
        readString();
    if (flags & HasRelativePath)
        readString();
    if (flags & HasWorkingFolder)
        link.WorkingFolder = readString();
    if (at > b.size())
        return std::nullopt;
    return link;
}

class InstallerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        previousPrefix_ = std::getenv("TORVANI_WINEPREFIX");
        fs::remove_all(prefix_);
        fs::remove(prefix_.string() + ".lock");
        setenv("TORVANI_WINEPREFIX", prefix_.c_str(), 1);
    }

    void TearDown() override
    {
        [[maybe_unused]] const int ended = std::system(("WINEPREFIX='" + prefix_.string() + "' wineserver -k 2>/dev/null").c_str());
        setenv("TORVANI_WINEPREFIX", previousPrefix_.c_str(), 1);
        ProgramTest::TearDown();
    }

    // The exit code of wine-run with these arguments, in the test's prefix.
    int Wine(const std::string& args) const
    {
        return WEXITSTATUS(std::system((std::string(TORVANI_WINE_RUN) + " " + args + " >/dev/null 2>&1").c_str()));
    }

    // What `reg query KEY /v NAME` prints as the value's data, or nothing where there is none.
    std::string RegistryValue(const std::string& key, const std::string& name) const
    {
        const fs::path out = dir_ / "reg-query.txt";
        [[maybe_unused]] const int status = std::system((std::string(TORVANI_WINE_RUN) + " reg query " + key + " /v " +
                                                         name + " >'" + out.string() + "' 2>/dev/null").c_str());
        std::smatch match;
        const std::string text = Text(out);
        if (!std::regex_search(text, match, std::regex("\\n\\s*" + name + "\\s+REG_\\w+\\s+([^\\r\\n]*)")))
            return {};
        return match[1];
    }

    // The registry keys in the prefix's files whose names mention us, once its server has
    // written them.
    std::vector<std::string> KeysNamingUs() const
    {
        std::vector<std::string> keys;
        for (const char* file : {"system.reg", "user.reg", "userdef.reg"}) {
            std::ifstream in(prefix_ / file);
            for (std::string line; std::getline(in, line);)
                if (line.starts_with("[") && Lower(line).find("torvani") != std::string::npos)
                    keys.push_back(std::string(file) + ": " + line);
        }
        return keys;
    }

    const fs::path prefix_ = fs::path(TORVANI_BIN_DIR) / "wine-install-prefix";
    std::string previousPrefix_;
};

TEST_F(InstallerTest, SilentInstallShortcutStartAndSilentUninstall)
{
    const fs::path package = dir_ / "package";
    const std::string cpack = "cd '" + std::string(TORVANI_WINDOWS_BIN_DIR) + "' && cpack -G NSIS -B '" +
                              package.string() + "' >/dev/null";
    ASSERT_EQ(std::system(cpack.c_str()), 0) << cpack;
    const fs::path setup = package / "torvani-windows-x64-setup.exe";
    ASSERT_TRUE(fs::exists(setup));

    ASSERT_EQ(Wine("'" + setup.string() + "' /S"), 0) << "the silent install failed";
    const fs::path folder = prefix_ / "drive_c/Program Files/Torvani";
    const std::vector<std::string> expected{"BG1.bmp",    "BG2.bmp",       "COPYRIGHT.txt", "LICENSE.txt", "README.txt",
                                            "Uninstall.exe", "UnitL.bmp", "UnitR.bmp",     "torvani.exe"};
    std::vector<std::string> installed;
    for (const auto& entry : fs::directory_iterator(folder))
        installed.push_back(entry.path().filename().string());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, expected);
    EXPECT_TRUE(Bytes(folder / "BG1.bmp") == Bytes(AssetPath("BG1.bmp")));
    EXPECT_TRUE(Text(folder / "README.txt") == WindowsReadme())
        << "README.txt is not packaging/README-windows.txt after UTF-8's mark, in CR LF lines";

    // One shortcut in a Start menu, starting the program in its own folder.
    std::vector<fs::path> shortcuts;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_ / "drive_c"))
        if (entry.path().filename() == "Torvani.lnk")
            shortcuts.push_back(entry.path());
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_NE(shortcuts[0].string().find("/Start Menu/Programs/"), std::string::npos) << shortcuts[0];
    const std::optional<TShellLink> link = ReadShellLink(Bytes(shortcuts[0]));
    ASSERT_TRUE(link.has_value()) << "not a shell link";
    EXPECT_EQ(link->Target, "C:\\Program Files\\Torvani\\torvani.exe");
    EXPECT_EQ(link->WorkingFolder, "C:\\Program Files\\Torvani");

    // Apps & features lists it with its uninstaller, the publisher the program itself names, and
    // the size of what was installed, in KB (to within one a file, however the sum is rounded).
    const std::string key = "'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Torvani'";
    EXPECT_EQ(Wine("reg query " + key + " /v DisplayName"), 0) << "no entry in Apps & features";
    EXPECT_EQ(Wine("reg query " + key + " /v UninstallString"), 0);
    const std::optional<std::string> company = VersionString(Bytes(folder / "torvani.exe"), "CompanyName");
    ASSERT_TRUE(company.has_value()) << "torvani.exe names no company";
    EXPECT_EQ(RegistryValue(key, "Publisher"), *company);
    std::uintmax_t bytes = 0, files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += fs::file_size(entry.path());
        ++files;
    }
    const std::string size = RegistryValue(key, "EstimatedSize");
    ASSERT_FALSE(size.empty()) << "Apps & features is given no size";
    EXPECT_NEAR(static_cast<double>(std::stoul(size, nullptr, 0)), bytes / 1024.0, static_cast<double>(files))
        << size << " KB for " << bytes << " bytes";

    // Started through the shortcut, from anywhere: the window opens, and no box says a picture
    // is missing.
    {
        TProcess program(TORVANI_WINE_RUN, {"start", "/wait", "/unix", shortcuts[0].string()}, dir_.string(),
                         TestDisplay());
        TXClient client(TestDisplay());
        const TXWindow window = client.WaitForWindow(MainCaption, 30s);
        ASSERT_NE(window, 0u) << "the shortcut did not show the window";
        EXPECT_FALSE(WaitForBox(*Connect(TestDisplay()), 2000ms))
            << "the program started from the shortcut misses its pictures";
        client.SendDeleteWindow(window);
        EXPECT_EQ(program.WaitForExit(EndTimeout), std::optional<int>(0));
    }

    // Under Wine the program's file stayed in use after the program had ended, and the uninstaller
    // left it behind; once the prefix's server has ended it is free.
    [[maybe_unused]] const int ended = std::system(("WINEPREFIX='" + prefix_.string() + "' wineserver -w").c_str());
    const std::string publisherKey = "'HKLM\\Software\\" + *company + "'";
    EXPECT_EQ(Wine("reg query " + publisherKey), 0) << "no install folder kept under the publisher's key";
    ASSERT_FALSE(KeysNamingUs().empty()) << "the registry's files show not even the installed keys";
    // The uninstaller goes on from a copy of itself in the temporary folder, which has done once
    // the prefix's server has ended.
    ASSERT_EQ(Wine("'" + (folder / "Uninstall.exe").string() + "' /S"), 0);
    const std::string uninstalled = "WINEPREFIX='" + prefix_.string() + "' timeout 60 wineserver -w";
    EXPECT_EQ(std::system(uninstalled.c_str()), 0) << "the uninstaller did not end";
    EXPECT_FALSE(fs::exists(folder)) << "the install folder is left behind";
    EXPECT_FALSE(fs::exists(shortcuts[0])) << "the shortcut is left behind";
    EXPECT_FALSE(fs::exists(shortcuts[0].parent_path())) << "the Start-menu folder is left behind";
    EXPECT_NE(Wine("reg query " + key), 0) << "the Apps & features entry is left behind";
    EXPECT_NE(Wine("reg query " + publisherKey), 0) << "the publisher's key is left behind";
    [[maybe_unused]] const int written = std::system(("WINEPREFIX='" + prefix_.string() + "' wineserver -w").c_str());
    EXPECT_EQ(KeysNamingUs(), std::vector<std::string>{});
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_ / "drive_c"))
        if (Lower(entry.path().filename().string()).find("torvani") != std::string::npos)
            leftovers.push_back(entry.path().string());
    EXPECT_EQ(leftovers, std::vector<std::string>{}) << "files or folders of ours are left behind";
}

} // namespace
