// The tools on real files. torvani-frames on the bundled pictures: the pages it dumps are checked
// against pages composed here from the slots' state alone, pixel by pixel, without the canvas or
// the background pass, and its progress on a terminal. Both tools: what their failures say, a
// display that cannot be opened (the program's too), files written whole or not at all, and what
// a killed dump leaves behind.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BackgroundProcess.h"
#include "SceneFixture.h"
#include "ScratchFolder.h"
#include "platform/Bmp.h"
#include "scene/Scene.h"
#include "ui/Unit2.h"

namespace {

void Put(TBitmap& page, int left, int top, const TBitmap& picture, bool keyed)
{
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const int px = left + x, py = top + y;
            const std::uint32_t pixel = picture.Row(y)[x];
            if (px >= 0 && py >= 0 && px < page.Width() && py < page.Height() && !(keyed && pixel == clFuchsia))
                page.Row(py)[px] = pixel;
        }
}

// The page of the next frame, from the scroll position and the slots as they stand before it.
TBitmap ComposeNextFrame(const TBitmap& bg1, const TBitmap& bg2, const TBitmap& unitR, const TBitmap& unitL)
{
    TBitmap page(800, 475, clWhite);
    const long t = static_cast<long>(ScrollPos);
    Put(page, 800 - (800 + t) % 1600, 0, bg1, false);
    Put(page, 800 - t % 1600, 0, bg2, false);
    for (const TUnitSprite& unit : Units) {
        if (!unit.Active)
            continue;
        const float x = static_cast<float>(static_cast<double>(unit.Speed) - 0.5 + unit.X);
        Put(page, static_cast<int>(x), static_cast<int>(unit.Y), unit.Speed > 0 ? unitR : unitL, true);
    }
    return page;
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long CountDifferences(const TBitmap& a, const TPixels& b)
{
    long differ = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differ += a.Row(y)[x] != b.Row(y)[x];
    return differ;
}

void UseAssets()
{
    for (const char* name : {"BG1.bmp", "BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
        std::filesystem::copy_file(std::filesystem::path(TORVANI_ASSETS_DIR) / name, name,
                                   std::filesystem::copy_options::overwrite_existing);
}

int RunShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

using FramesTool = SceneTest;

TEST_F(FramesTool, DumpedPagesAreRightToThePixel)
{
    UseAssets();
    const std::string command = std::string(TORVANI_BIN_DIR) +
                                "/torvani-frames --frames 4000 --dump 1,2,3,36,801,1601,3200 --out out > stdout.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = Slurp("stdout.txt");
    float seconds = 0, fps = 0;
    EXPECT_EQ(std::sscanf(out.c_str(), "frames 4000 seconds %f fps %f", &seconds, &fps), 2) << out;

    const TBitmap bg1 = LoadBmpFile("BG1.bmp"), bg2 = LoadBmpFile("BG2.bmp");
    const TBitmap unitR = LoadBmpFile("UnitR.bmp"), unitL = LoadBmpFile("UnitL.bmp");
    const std::set<int> dumps = {1, 2, 3, 36, 801, 1601, 3200};
    int activeSeen = 0;
    CreateForm();
    for (int frame = 1; frame <= 3200; ++frame) {
        if (dumps.count(frame) == 0) {
            RunFrames(1);
            continue;
        }
        SCOPED_TRACE(frame);
        const TBitmap expected = ComposeNextFrame(bg1, bg2, unitR, unitL);
        for (const TUnitSprite& unit : Units)
            activeSeen += unit.Active;
        RunFrames(1);
        TBitmap dumped = LoadBmpFile("out/frame-" + std::to_string(frame) + ".bmp");
        ASSERT_EQ(dumped.Width(), 800);
        ASSERT_EQ(dumped.Height(), 475);
        EXPECT_EQ(CountDifferences(expected, dumped.Pixels()), 0) << "dumped page";
        EXPECT_EQ(CountDifferences(expected, Form1->DrawImage.Canvas()->Pixels()), 0) << "page in this process";
    }
    EXPECT_GT(activeSeen, 0) << "the dumped frames should show sprites";
}

// Each failure names what it is about: the picture, the folder or the file, these two with the
// system's reason; the loader's own message is kept whole, and stays torvani-bmp's last line. (The
// tests run as root, whom no permission stops: the reasons here are the ones root meets too.)
TEST_F(FramesTool, FailuresSayWhatAndWhere)
{
    enum class Spoil { Remove, NotABitmap, CutShort, FolderInTheWay, FifoInTheWay, None };
    struct Row {
        Spoil spoil;
        std::string file;
        std::string command;
        std::string message;
    };
    const std::string tooLong(256, 'n');
    const Row rows[] = {
        {Spoil::Remove, "BG2.bmp", "torvani-frames --frames 3", "Cannot open file BG2.bmp\n"},
        {Spoil::CutShort, "BG1.bmp", "torvani-frames --frames 3", "BG1.bmp: Stream read error\n"},
        {Spoil::NotABitmap, "UnitR.bmp", "torvani-frames --frames 3", "UnitR.bmp: Bitmap image is not valid\n"},
        {Spoil::None, "", "torvani-frames --frames 3 --dump 1 --out BG1.bmp/frames",
         "Cannot create folder BG1.bmp/frames: Not a directory\n"},
        {Spoil::FolderInTheWay, "frames/frame-1.bmp", "torvani-frames --frames 3 --dump 1 --out frames",
         "Cannot create file frames/frame-1.bmp: Is a directory\n"},
        {Spoil::FifoInTheWay, "frames/frame-1.bmp", "torvani-frames --frames 3 --dump 1 --out frames",
         "Cannot create file frames/frame-1.bmp: Not a regular file\n"},
        {Spoil::NotABitmap, "UnitR.bmp", "torvani-bmp UnitR.bmp out.ppm",
         "torvani-bmp: cannot load UnitR.bmp: the file starts with x x, not with B M\nBitmap image is not valid\n"},
        {Spoil::Remove, "UnitR.bmp", "torvani-bmp UnitR.bmp out.ppm", "Cannot open file UnitR.bmp\n"},
        {Spoil::None, "", "torvani-bmp UnitR.bmp no-such-folder/out.ppm",
         "Cannot create file no-such-folder/out.ppm: No such file or directory\n"},
        {Spoil::None, "", "torvani-bmp UnitR.bmp UnitL.bmp/out.ppm",
         "Cannot create file UnitL.bmp/out.ppm: Not a directory\n"},
        {Spoil::None, "", "torvani-bmp UnitR.bmp " + tooLong,
         "Cannot create file " + tooLong + ": File name too long\n"},
        {Spoil::None, "", "torvani-bmp UnitR.bmp - > /dev/full", "Cannot write to standard output\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        UseAssets();
        switch (row.spoil) {
        case Spoil::Remove:
            std::filesystem::remove(row.file);
            break;
        case Spoil::NotABitmap:
            std::ofstream(row.file, std::ios::binary | std::ios::trunc) << std::string(64, 'x');
            break;
        case Spoil::CutShort:
            std::filesystem::resize_file(row.file, 100);
            break;
        case Spoil::FolderInTheWay:
            std::filesystem::create_directories(row.file);
            break;
        case Spoil::FifoInTheWay:
            std::filesystem::create_directories(std::filesystem::path(row.file).parent_path());
            std::filesystem::remove(row.file);
            ASSERT_EQ(mkfifo(row.file.c_str(), 0600), 0);
            break;
        case Spoil::None:
            break;
        }
        // Held on the FIFO, a tool would end with timeout's 124 instead of hanging the test.
        EXPECT_EQ(RunShell("timeout 10 " + std::string(TORVANI_BIN_DIR) + "/" + row.command + " 2> stderr.txt"), 1);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
    }
    EXPECT_FALSE(std::filesystem::exists("out.ppm"));
    EXPECT_EQ(FileNames("frames"), std::set<std::string>{"frame-1.bmp"});
}

#if TORVANI_WITH_X11
// Where no X server answers, the failure is the program's own message, not the toolkit's exit:
// the tool's on standard error with status 1, the program's box text there with status 0.
TEST_F(FramesTool, DisplayThatCannotBeOpenedIsReportedTheProgramsWay)
{
    const std::string display = ":4242";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4242")) << "a server listens on " << display;
    UseAssets();
    struct Row {
        const char* command;
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"torvani-frames --window --frames 3", 1, "Cannot open display " + display + "\n"},
        {"torvani", 0, "Торвани: Cannot open display " + display + ".\n"},
    };
    // No Wayland compositor named or at its usual place: one that is not there is not reported.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(RunShell("env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=" + display + " " + TORVANI_BIN_DIR + "/" +
                           row.command + " > /dev/null 2> stderr.txt"),
                  row.status);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
    }
}

#endif

#if TORVANI_WITH_X11 && TORVANI_WITH_WAYLAND
// The window system is chosen at start: one that is not built in, or one asked for that cannot
// connect, is named with what is built in, and the program goes the way of a missing display.
TEST_F(FramesTool, WindowSystemAskedForIsNamedWhenItCannotBeHad)
{
    const std::string display = ":4242";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4242")) << "a server listens on " << display;
    UseAssets();
    struct Row {
        std::string environment;
        const char* command;
        int status;
        std::string message;
    };
    const std::string builtIn = "(built in: wayland, x11, reference)";
    const std::string notBuiltIn = "TORVANI_WINDOW_SYSTEM asks for \"nonesuch\", which is not built in " + builtIn;
    const std::string cannotConnect =
        "Cannot open display " + display + " (TORVANI_WINDOW_SYSTEM asks for x11; built in: wayland, x11, reference)";
    const std::string runtime = std::filesystem::current_path().string();
    const std::string noCompositor = "Cannot connect to a Wayland compositor at nowhere-0 (" + runtime +
                                     "/nowhere-0: No such file or directory)";
    const Row rows[] = {
        {"TORVANI_WINDOW_SYSTEM=nonesuch", "torvani-frames --window --frames 3", 1, notBuiltIn + "\n"},
        // Their last character is a ")": the box adds no full stop.
        {"TORVANI_WINDOW_SYSTEM=nonesuch", "torvani", 0, "Торвани: " + notBuiltIn + "\n"},
        {"TORVANI_WINDOW_SYSTEM=x11", "torvani", 0, "Торвани: " + cannotConnect + "\n"},
        {"TORVANI_WINDOW_SYSTEM=wayland", "torvani", 0,
         "Торвани: No wayland display to connect to (TORVANI_WINDOW_SYSTEM asks for wayland; built in: wayland, x11, "
         "reference)\n"},
        // The reference desktop's socket named, and nothing listening there.
        {"TORVANI_WINDOW_SYSTEM=reference TORVANI_REFERENCE_DESKTOP=" + runtime + "/nowhere.sock", "torvani", 0,
         "Торвани: Cannot connect to the reference desktop (TORVANI_REFERENCE_DESKTOP=" + runtime +
             "/nowhere.sock): No such file or directory (TORVANI_WINDOW_SYSTEM asks for reference; built in: wayland, "
             "x11, reference)\n"},
        // Asked for nothing, or for nothing in particular: the first that connects, or why none did,
        // each that was there to try.
        {"TORVANI_WINDOW_SYSTEM=", "torvani", 0, "Торвани: Cannot open display " + display + ".\n"},
        {"XDG_RUNTIME_DIR=" + runtime + " WAYLAND_DISPLAY=nowhere-0", "torvani", 0,
         "Торвани: " + noCompositor + "; Cannot open display " + display + ".\n"},
        // Headless runs open no window and ask for no window system.
        {"TORVANI_WINDOW_SYSTEM=nonesuch", "torvani-frames --frames 3", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.environment + " " + row.command);
        EXPECT_EQ(RunShell("env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR " + row.environment + " DISPLAY=" + display + " " +
                           TORVANI_BIN_DIR + "/" +
                           row.command + " > /dev/null 2> stderr.txt"),
                  row.status);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
    }
}

#endif

#if TORVANI_WITH_X11
// A server that takes every connection and drops it at once, as a loaded one does for a moment:
// the program tries for a while, and then says so. It asks once a run, not once for the window and
// again for the box that reports it.
TEST_F(FramesTool, DisplayThatDropsEveryConnectionIsGivenUpOnOnce)
{
    const std::string socketPath = "/tmp/.X11-unix/X4243";
    ASSERT_FALSE(std::filesystem::exists(socketPath)) << "a server listens on :4243";
    std::filesystem::create_directories("/tmp/.X11-unix");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        while (!stop) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            // Closed with the client's setup unread: the client's read fails with ECONNRESET.
            pollfd setup{connection, POLLIN, 0};
            ::poll(&setup, 1, 1000);
            ::close(connection);
        }
    });
    UseAssets();
    const auto start = std::chrono::steady_clock::now();
    const int status = RunShell(std::string("env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=:4243 ") + TORVANI_BIN_DIR +
                                "/torvani > /dev/null 2> stderr.txt");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    server.join();
    ::close(listener);
    std::filesystem::remove(socketPath);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Slurp("stderr.txt"), "Торвани: Cannot open display :4243.\n");
    EXPECT_LT(seconds, 6.0) << "seconds until the program gave up";
}

#endif

#if !TORVANI_WITH_X11 && !TORVANI_WITH_WAYLAND
// A build with no window system but the reference one: the program says so and ends as it does
// without a display; asked for the reference one, it runs, with no one to see it.
TEST_F(FramesTool, BuildWithoutADisplaysWindowSystemSaysSo)
{
    UseAssets();
    struct Row {
        const char* environment;
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"TORVANI_WINDOW_SYSTEM=", 0, "Торвани: No window system for a display is built in.\n"},
        {"TORVANI_WINDOW_SYSTEM=x11", 0,
         "Торвани: TORVANI_WINDOW_SYSTEM asks for \"x11\", which is not built in (built in: reference)\n"},
        // Still running when the timeout ends it: it found its window system.
        {"TORVANI_WINDOW_SYSTEM=reference timeout 2", 124, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.environment);
        EXPECT_EQ(RunShell(std::string("env ") + row.environment + " " + TORVANI_BIN_DIR +
                           "/torvani > /dev/null 2> stderr.txt"),
                  row.status);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
    }
}
#endif

// "-" is standard output: the same bytes as the file.
TEST_F(FramesTool, BmpToolWritesToStandardOutput)
{
    UseAssets();
    const std::string tool = std::string(TORVANI_BIN_DIR) + "/torvani-bmp UnitL.bmp ";
    ASSERT_EQ(RunShell(tool + "file.ppm"), 0);
    ASSERT_EQ(RunShell(tool + "- > piped.ppm"), 0);
    EXPECT_EQ(Slurp("piped.ppm"), Slurp("file.ppm"));
    EXPECT_EQ(Slurp("file.ppm").rfind("P6\n60 41\n255\n", 0), 0u);
}

// A page or a picture that cannot be written whole leaves the old file as it was and nothing
// beside it. A file-size limit below one page makes every write fail part-way; the tools meet it
// without the shell's help (the kernel would end them, leaving the half-written file behind).
TEST_F(FramesTool, FileThatCannotBeWrittenWholeLeavesTheOldOne)
{
    struct Row {
        const char* command;
        const char* target;
        const char* message;
    };
    const Row rows[] = {
        {"torvani-frames --frames 10 --dump 5", "frame-5.bmp", "Cannot create file ./frame-5.bmp: File too large\n"},
        {"torvani-bmp BG1.bmp BG1.ppm", "BG1.ppm", "Cannot create file BG1.ppm: File too large\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        UseAssets();
        std::ofstream(row.target, std::ios::binary | std::ios::trunc) << "the good old file";
        std::ofstream("stderr.txt", std::ios::trunc);
        const std::set<std::string> before = FileNames(".");
        const std::string command = std::string(TORVANI_BIN_DIR) + "/" + row.command;
        // 500 KB under dash's 512-byte blocks, 1 MB under bash's; a page is 1.1 MB.
        EXPECT_EQ(RunShell("ulimit -f 1000; exec " + command + " > /dev/null 2> stderr.txt"), 1);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
        EXPECT_EQ(Slurp(row.target), "the good old file");
        EXPECT_EQ(FileNames("."), before);

        // Without the limit the new file takes the old one's place, again with nothing beside it.
        EXPECT_EQ(RunShell(command + " > /dev/null"), 0);
        EXPECT_GT(std::filesystem::file_size(row.target), 1000000u);
        EXPECT_EQ(FileNames("."), before);
    }
}

// A FIFO in a picture's place is no file to read: the message comes at once, not after a writer.
// `timeout` ends a tool held in open() with 124 rather than let the test hang.
TEST_F(FramesTool, PictureThatIsAFifoIsReportedAtOnce)
{
    UseAssets();
    struct Row {
        const char* fifo;
        const char* command;
        const char* message;
    };
    const Row rows[] = {
        {"UnitR.bmp", "torvani-frames --frames 10", "Cannot open file UnitR.bmp\n"},
        {"UnitR.bmp", "torvani-bmp UnitR.bmp out.ppm", "Cannot open file UnitR.bmp\n"},
        {"BG1.bmp", "torvani-frames --frames 10", "Cannot open file BG1.bmp\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        std::filesystem::remove(row.fifo);
        ASSERT_EQ(mkfifo(row.fifo, 0600), 0);
        const std::string command =
            "timeout 10 " + std::string(TORVANI_BIN_DIR) + "/" + row.command + " > /dev/null 2> stderr.txt";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
    }
}

namespace {

// What is in the folder but the pages.
std::set<std::string> NotPages(const std::filesystem::path& folder)
{
    static const std::regex page("frame-[0-9]+\\.bmp");
    std::set<std::string> others;
    for (const std::string& name : FileNames(folder))
        if (!std::regex_match(name, page))
            others.insert(name);
    return others;
}

} // namespace

// "kill -9" during a long dump, ten times: where the file system keeps the page being written
// unnamed, nothing is left; where it cannot, the page being written stays behind under its
// temporary name until the next dump into the folder, which removes it. Each dump is killed while
// it holds a page open, a little later into the run each time, on a disk slow enough to flush
// that the page is still being written when the kill comes.
TEST_F(FramesTool, KilledDumpsLeaveNoTemporaryBehind)
{
    struct Row {
        const char* way;
        std::string preload;
        const char* open;       // what the dumps have open in the folder while they write a page
        std::size_t leftBehind; // what is left after the ten kills
    };
    const Row rows[] = {
        {"unnamed (O_TMPFILE)", TORVANI_SLOW_DISK, "#[0-9]+ \\(deleted\\)", 0},
        {"named, O_TMPFILE refused", TORVANI_SLOW_DISK_NO_UNNAMED, "\\.torvani-[0-9a-f]{8}-[0-9]+-[0-9]+\\.tmp", 1},
    };
    UseAssets();
    std::string dumps = "1";
    for (int k = 2; k <= 3200; ++k)
        dumps.append(1, ',').append(std::to_string(k));
    const std::string tool = std::string(TORVANI_BIN_DIR) + "/torvani-frames";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        const std::filesystem::path out = dir_ / "out";
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        for (int kill = 0; kill < 10; ++kill) {
            const pid_t pid =
                StartInBackground({tool, "--frames", "3200", "--dump", dumps, "--out", out.string()}, row.preload);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * kill));
            const bool writing = WaitForFileOpenIn(pid, out, std::regex(row.open));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ASSERT_TRUE(writing) << "the dump ended, or never had open " << row.open;
        }
        EXPECT_EQ(NotPages(out).size(), row.leftBehind);
        EXPECT_EQ(WaitForExit(StartInBackground({tool, "--frames", "3", "--dump", "1,2,3", "--out", out.string()},
                                                row.preload)),
                  0);
        EXPECT_EQ(NotPages(out), std::set<std::string>{});
    }
}

// The longest names a folder takes are written: the new file's own name is short whatever the
// target's.
TEST_F(FramesTool, BmpToolWritesNamesUpToTheFoldersLimit)
{
    UseAssets();
    for (const std::size_t length : {250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'p') + ".ppm";
        const std::set<std::string> before = FileNames(".");
        ASSERT_EQ(RunShell(std::string(TORVANI_BIN_DIR) + "/torvani-bmp UnitR.bmp " + name), 0);
        EXPECT_EQ(Slurp(name).rfind("P6\n60 41\n255\n", 0), 0u);
        std::set<std::string> after = before;
        after.insert(name);
        EXPECT_EQ(FileNames("."), after);
    }
}

// On a terminal a long run shows how far it has got on standard error, a few times a second at
// most, on one line that is gone before the last line; on a pipe or in a file, nothing.
TEST_F(FramesTool, ProgressShowsOnATerminalOnly)
{
    UseAssets();
    const std::string run = std::string(TORVANI_BIN_DIR) + "/torvani-frames --frames 40000";
    struct Row {
        const char* where;
        std::string command; // leaves in out.txt what the terminal, or the pipe, received
        bool progress;
    };
    const Row rows[] = {
        {"terminal", "script -qec '" + run + "' /dev/null > out.txt", true},
        {"pipe", run + " 2>&1 | cat > out.txt", false},
        {"file", run + " > out.txt 2>&1", false},
    };
    const std::regex update("\r([0-9]+) of 40000 frames, [0-9]+ fps, [0-9]+:[0-9]{2} left *");
    const std::regex last("frames 40000 seconds [0-9.]+ fps [0-9.]+\r?\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(RunShell(row.command), 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string text = Slurp("out.txt");
        std::size_t updates = 0;
        long previous = 0;
        std::smatch match;
        while (std::regex_search(text, match, update, std::regex_constants::match_continuous)) {
            ++updates;
            EXPECT_GT(std::stol(match[1]), previous);
            previous = std::stol(match[1]);
            text = match.suffix();
        }
        if (row.progress) {
            EXPECT_GT(updates, 0u);
            EXPECT_LE(updates, static_cast<std::size_t>(seconds * 4) + 1) << "in " << seconds << " s";
            // Gone: spaces over the line, and back to its start.
            const std::size_t cleared = text.find_first_not_of(' ', 1);
            ASSERT_TRUE(text.size() > 1 && text[0] == '\r' && cleared != std::string::npos && text[cleared] == '\r')
                << text;
            text.erase(0, cleared + 1);
        }
        EXPECT_TRUE(std::regex_match(text, last)) << text;
    }
}
