// torvani-frames: runs the program's own frame step N times on the pictures in the current
// folder, without a display unless --window is given, and prints the frame rate.
//
//   torvani-frames [--frames N] [--dump K[,K...]] [--out DIR] [--window [--vsync] [--flicker]]
//   torvani-frames --help | --version
//
// --dump writes the page after each listed frame as DIR/frame-K.bmp (24-bit, bottom-up).
// The last line on standard output is "frames N seconds S fps F"; with --window, the one before
// it tells when the first page went to the display (for timing the start-up). Where standard
// error is a terminal, a line there shows how far the run has got until then.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Bmp.h"
#include "platform/File.h"
#include "platform/Forms.h"
#include "tools/ToolCommon.h"
#include "ui/Unit2.h"

namespace {

struct Options {
    std::int64_t frames = 3200;
    std::set<std::int64_t> dumps;
    std::string out = ".";
    bool window = false;
    bool vsync = false;
    bool flicker = false;
};

// The most frames a run takes: twelve digits, far past anything a run gets through, and a count
// that fits 64 bits on every system (a long is 32 bits on Windows).
constexpr std::int64_t MaxFrames = 999999999999;

const char* const Usage =
    "usage: torvani-frames [--frames N] [--dump K[,K...]] [--out DIR] [--window [--vsync] [--flicker]]\n";

const char* const Help =
    "Runs Torvani's frame step on the pictures in the current folder (BG1.bmp, BG2.bmp,\n"
    "UnitR.bmp, UnitL.bmp) and prints the frame rate.\n"
    "\n"
    "  --frames N       run N frames (default 3200)\n"
    "  --dump K[,K...]  after each frame K listed, write the page as DIR/frame-K.bmp\n"
    "  --out DIR        the folder --dump writes to, made if missing (default: the current one)\n"
    "  --window         show the main window and present every frame as the program does\n"
    "  --vsync          with --window: one frame per screen refresh, as torvani --vsync\n"
    "  --flicker        with --window: tick the window's check box first, as a click would,\n"
    "                   so that every frame erases the window and paints it again\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "The last line on standard output is \"frames N seconds S fps F\". With --window, the line\n"
    "before it is \"first page at T\": when the first frame's page went to the display, in\n"
    "seconds since 1970 by the system clock, for timing the start-up. Exit status: 0 when all\n"
    "frames ran; 1 when a picture cannot be loaded or a file written, with the reason on\n"
    "standard error; 2 for wrong arguments.\n";

const TToolText Text{"torvani-frames", Usage, Help};

// Wrong arguments, with what is wrong and where.
struct BadArguments {
    std::string message;
};

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

// A whole number of at most twelve digits, or nothing.
std::optional<std::int64_t> ParseCount(std::string_view text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::int64_t ParseFrames(std::string_view text)
{
    const std::optional<std::int64_t> frames = ParseCount(text);
    if (frames)
        return *frames;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos)
        throw BadArguments{"--frames takes at most " + std::to_string(MaxFrames) + ", not " + Quoted(text)};
    throw BadArguments{"--frames needs a whole number from 0 up, not " + Quoted(text)};
}

std::set<std::int64_t> ParseDumps(std::string_view text)
{
    const std::string whole(text);
    std::set<std::int64_t> dumps;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::optional<std::int64_t> k = ParseCount(item);
        if (!k || *k == 0) {
            std::string message = "--dump needs frame numbers from 1 up, separated by commas, not ";
            message += item.size() == whole.size() ? Quoted(whole) : Quoted(item) + " in " + Quoted(whole);
            throw BadArguments{message};
        }
        dumps.insert(*k);
        if (comma == std::string_view::npos)
            return dumps;
        text.remove_prefix(comma + 1);
    }
}

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](const char* what) -> std::string_view {
            if (i + 1 >= argc)
                throw BadArguments{std::string(arg) + " needs " + what};
            return argv[++i];
        };
        if (arg == "--window")
            options.window = true;
        else if (arg == "--vsync")
            options.vsync = true;
        else if (arg == "--flicker")
            options.flicker = true;
        else if (arg == "--frames")
            options.frames = ParseFrames(value("a whole number from 0 up"));
        else if (arg == "--dump")
            options.dumps.merge(ParseDumps(value("frame numbers from 1 up, separated by commas")));
        else if (arg == "--out") {
            options.out = value("a folder");
            if (options.out.empty())
                throw BadArguments{"--out needs a folder, not \"\""};
        } else if (arg.size() > 1 && arg[0] == '-')
            throw BadArguments{"unknown option " + Quoted(arg)};
        else
            throw BadArguments{"takes no file or other argument, not " + Quoted(arg)};
    }
    for (std::int64_t k : options.dumps)
        if (k > options.frames)
            throw BadArguments{"--dump " + std::to_string(k) + " is past --frames " + std::to_string(options.frames)};
    if (options.vsync && !options.window)
        throw BadArguments{"--vsync paces the window, and needs --window"};
    if (options.flicker && !options.window)
        throw BadArguments{"--flicker ticks the window's check box, and needs --window"};
    return options;
}

using Clock = std::chrono::steady_clock;

// "1:05" or "2:03:07".
std::string Duration(double seconds)
{
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// How far a run has got, on standard error where that is a terminal: the frames done, the rate
// and the time left, on one line rewritten in place a few times a second, and gone again before
// the run's last line or its failure. It reads the clock readings the run takes anyway, so a
// frame costs it one comparison; where standard error is no terminal, it writes nothing at all.
class TProgress {
public:
    TProgress(std::int64_t frames, Clock::time_point start)
        : frames_(frames), start_(start),
          next_(frames > 0 && StandardErrorIsTerminal() ? start + Interval : Clock::time_point::max())
    {
    }
    ~TProgress() { Clear(); }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void Tick(std::int64_t done, Clock::time_point now)
    {
        if (now >= next_)
            Show(done, now);
    }

    void Clear()
    {
        if (width_ == 0)
            return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
        width_ = 0;
    }

private:
    static constexpr Clock::duration Interval = std::chrono::milliseconds(250);

    void Show(std::int64_t done, Clock::time_point now)
    {
        next_ = now + Interval;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const std::string left = rate > 0 ? Duration(static_cast<double>(frames_ - done) / rate) : "?";
        char line[160];
        const int length = std::snprintf(line, sizeof line, "%lld of %lld frames, %.0f fps, %s left",
                                         static_cast<long long>(done), static_cast<long long>(frames_), rate,
                                         left.c_str());
        // Padded to the longest line so far, so that nothing of a longer one stays behind it.
        const std::size_t width = std::max(width_, static_cast<std::size_t>(std::max(length, 0)));
        std::fprintf(stderr, "\r%-*s", static_cast<int>(width), line);
        width_ = width;
    }

    std::int64_t frames_;
    Clock::time_point start_, next_;
    std::size_t width_ = 0; // of the line on the terminal, 0 while none is shown
};

int RunFrames(const Options& options)
{
    if (!options.dumps.empty())
        std::filesystem::create_directories(options.out);
    Application->Initialize();
    Application->SetTitle("Торвани");
    Application->SetPaced(options.vsync);
    Application->CreateForm(Form1);
    if (options.window)
        Application->MainForm()->Show();
    // Where a desktop has no pointer or keyboard to tick the box with (a headless compositor).
    if (options.flicker)
        Form1->CheckBox1.Toggle();

    Clock::duration busy{};
    std::optional<std::chrono::system_clock::time_point> firstPage;
    std::int64_t done = 0;
    TProgress progress(options.frames, Clock::now());
    while (done < options.frames && !Application->Terminated()) {
        const Clock::time_point start = Clock::now();
        if (options.window)
            Application->ProcessMessages();
        // The application's idle event, as the program's loop raises it: the frame step, and the
        // pace told that a frame ran, which keeps it out of view too.
        bool idleDone = true;
        Application->Idle(idleDone);
        const Clock::time_point end = Clock::now();
        // The window was shown configured. The first frame's page went to the display with the
        // frame (X11, Windows) or goes with the commit of the dispatch that follows (Wayland).
        if (options.window && !firstPage) {
            Application->ProcessMessages();
            firstPage = std::chrono::system_clock::now();
        }
        busy += end - start;
        ++done;
        progress.Tick(done, end);
        if (options.dumps.count(done) != 0)
            WriteBmp24(options.out + "/frame-" + std::to_string(done) + ".bmp",
                       Form1->DrawImage.Canvas()->Pixels());
    }
    progress.Clear();

    if (firstPage)
        std::printf("first page at %.6f\n", std::chrono::duration<double>(firstPage->time_since_epoch()).count());
    const double seconds = std::chrono::duration<double>(busy).count();
    std::printf("frames %lld seconds %.3f fps %.1f\n", static_cast<long long>(done), seconds,
                seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, Text))
        return *answered;
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const BadArguments& e) {
        std::fprintf(stderr, "torvani-frames: %s\n%s", e.message.c_str(), Usage);
        return 2;
    }
    try {
        return RunFrames(options);
    } catch (const Exception& e) {
        std::fflush(stdout);
        if (!e.FileName().empty())
            std::fprintf(stderr, "%s: ", e.FileName().c_str());
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "Cannot create folder %s: %s\n", options.out.c_str(), e.code().message().c_str());
        return 1;
    }
}
