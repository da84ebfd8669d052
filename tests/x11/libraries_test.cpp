// The Wayland window system lives in a module of its own, loaded only when Wayland is tried: a
// process that ends up on X maps nothing of libwayland, libdecor, cairo, pango, glib and the rest,
// and a module that cannot be had is said in one line, X taken after it where nothing asked for
// Wayland.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "XServer.h"

namespace {

std::string Maps(pid_t process)
{
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

std::set<std::string> WaylandStackIn(const std::string& maps)
{
    static const std::regex stack("/(lib(wayland|decor|cairo|pango|glib-2|gobject|gio-2|harfbuzz|xkbcommon|pixman)"
                                  "[^/ \n]*\\.so[^/ \n]*|torvani-wayland\\.so)");
    std::set<std::string> found;
    for (auto match = std::sregex_iterator(maps.begin(), maps.end(), stack); match != std::sregex_iterator(); ++match)
        found.insert(match->str(1));
    return found;
}

std::string Slurp(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoadedLibrariesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        UseAssets();
        // A compositor's socket where the program looks for one; nothing listens at it.
        std::filesystem::create_directory(Runtime());
        std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
        std::ofstream(Runtime() / "wayland-0").put('\n');
    }

    std::filesystem::path Runtime() const { return dir_ / "runtime"; }

    // torvani-frames of `folder` for a few frames on the test's X server, beside the socket where
    // nothing listens, with its exit status checked; what it says on standard error.
    std::string Run(const std::filesystem::path& folder, const std::string& asked, int status)
    {
        const std::string command = "cd '" + dir_.string() + "' && env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR='" +
                                    Runtime().string() + "' TORVANI_WINDOW_SYSTEM=" + asked + " DISPLAY=" +
                                    TestDisplay() + " '" + (folder / "torvani-frames").string() +
                                    "' --window --frames 3 > /dev/null 2> stderr.txt";
        const int result = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(result)) << command;
        EXPECT_EQ(WEXITSTATUS(result), status) << command;
        return Slurp(dir_ / "stderr.txt");
    }
};

TEST_F(LoadedLibrariesTest, ProcessOnXMapsNothingOfWayland)
{
    std::filesystem::create_directory(dir_ / "empty");
    struct Row {
        const char* what;
        TEnvironment environment;
    };
    const Row rows[] = {
        {"X asked for, a compositor's socket at hand",
         {{"TORVANI_WINDOW_SYSTEM", "x11"}, {"XDG_RUNTIME_DIR", Runtime().string()}, {"WAYLAND_DISPLAY", "wayland-0"}}},
        {"nothing asked for, no compositor's socket",
         {{"TORVANI_WINDOW_SYSTEM", UnsetVariable},
          {"XDG_RUNTIME_DIR", (dir_ / "empty").string()},
          {"WAYLAND_DISPLAY", UnsetVariable}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<TProcess> program = Target().Start(dir_, TestDisplay(), {}, row.environment);
        TXClient client(TestDisplay());
        const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
        ASSERT_NE(window, 0u);
        const std::string maps = Maps(program->Id());
        // The maps are read as they should be: the X side is in them.
        EXPECT_NE(maps.find("libX11.so"), std::string::npos);
        EXPECT_EQ(WaylandStackIn(maps), std::set<std::string>{});
        client.SendDeleteWindow(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
    }
}

// The program copied alone into a folder, without the module that would lie beside it.
TEST_F(LoadedLibrariesTest, MissingModuleIsSaidAndXTakenWhereWaylandWasNotAskedFor)
{
    const std::filesystem::path alone = dir_ / "alone";
    std::filesystem::create_directory(alone);
    std::filesystem::copy_file(ProgramPath("torvani-frames"), alone / "torvani-frames");
    // The installed place is named first, then the one beside the program.
    const std::string cannot = "The Wayland window system cannot be loaded: torvani-wayland.so is in none of " +
                               dir_.string() + "/lib/";
    const std::string beside = ", " + (alone / "torvani-wayland.so").string();
    struct Row {
        const char* asked;
        int status;
        std::string start, end;
    };
    const Row rows[] = {
        {"", 0, "torvani: " + cannot, beside + "; taking x11\n"},
        {"wayland", 1, cannot, beside + " (TORVANI_WINDOW_SYSTEM asks for wayland; built in: wayland, x11, reference)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        const std::string message = Run(alone, row.asked, row.status);
        EXPECT_EQ(message.substr(0, row.start.size()), row.start) << message;
        EXPECT_TRUE(message.size() > row.end.size() && message.ends_with(row.end)) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// A module that is there but does not load (here no shared object at all; a library of its
// missing is refused the same way) is named with the loader's reason.
TEST_F(LoadedLibrariesTest, ModuleThatDoesNotLoadIsSaidWithItsReason)
{
    const std::filesystem::path alone = dir_ / "alone";
    std::filesystem::create_directory(alone);
    std::filesystem::copy_file(ProgramPath("torvani-frames"), alone / "torvani-frames");
    std::ofstream(alone / "torvani-wayland.so") << "not a shared object\n";
    const std::string message = Run(alone, "", 0);
    const std::string start = "torvani: The Wayland window system cannot be loaded: " +
                              (alone / "torvani-wayland.so").string() + ": ";
    EXPECT_EQ(message.substr(0, start.size()), start) << message;
    EXPECT_TRUE(message.ends_with("; taking x11\n")) << message;
}

} // namespace
