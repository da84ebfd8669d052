// The app_id the window gives the compositor names the desktop entry the install puts in place,
// so that a shell matching the two (GNOME's, KDE's) finds the entry and its icon.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "WaitUntil.h"
#include "WaylandDesktop.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The app_ids of the toplevels in sway's tree ("app_id": "...", null ones left out).
std::vector<std::string> AppIds(const std::string& tree)
{
    std::vector<std::string> ids;
    const std::string key = "\"app_id\": \"";
    for (std::size_t at = tree.find(key); at != std::string::npos; at = tree.find(key, at + 1)) {
        const std::size_t begin = at + key.size();
        ids.push_back(tree.substr(begin, tree.find('"', begin) - begin));
    }
    return ids;
}

TEST(DesktopEntryTest, TheWindowsAppIdIsTheInstalledDesktopEntrysName)
{
    const fs::path scratch = MakeScratchFolder("torvani-app-id");
    const fs::path prefix = scratch / "prefix";
    const std::string install = std::string(TORVANI_CMAKE) + " --install '" + TORVANI_BIN_DIR + "' --prefix '" +
                                prefix.string() + "' >'" + (scratch / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix / "share/applications"))
        if (entry.path().extension() == ".desktop")
            entries.push_back(entry.path().stem().string());
    ASSERT_EQ(entries.size(), 1u) << "one desktop entry installed";

    {
        TWaylandDesktop desktop(TCompositor::Sway, scratch / "desktop");
        TProcessGroup program({(prefix / "bin/torvani").string()}, TORVANI_ASSETS_DIR, desktop.Environment(),
                              scratch / "program.log");
        std::vector<std::string> told;
        ASSERT_TRUE(WaitUntil(
            [&] {
                told = AppIds(desktop.SwayMessage("-t get_tree"));
                return !told.empty();
            },
            20s))
            << "no window with an app_id";
        EXPECT_EQ(told, std::vector<std::string>{entries.front()});
        desktop.SwayMessage("[pid=" + std::to_string(program.Id()) + "] kill");
        EXPECT_EQ(program.WaitForExit(10s), std::optional<int>(0));
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(scratch);
}

} // namespace
