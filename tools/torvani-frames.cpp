// torvani-frames: runs the program's own frame step N times on the pictures in the current
// folder, without a display unless --window is given, and prints the frame rate.
//
//   torvani-frames [--frames N] [--dump K[,K...]] [--out DIR] [--window]
//   torvani-frames --help | --version
//
// --dump writes the page after each listed frame as DIR/frame-K.bmp (24-bit, bottom-up).
// The last line on standard output is "frames N seconds S fps F".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/Bmp.h"
#include "platform/Forms.h"
#include "ui/Unit2.h"

namespace {

struct Options {
    long frames = 3200;
    std::set<long> dumps;
    std::string out = ".";
    bool window = false;
};

const char* const Usage = "usage: torvani-frames [--frames N] [--dump K[,K...]] [--out DIR] [--window]\n";

const char* const Help =
    "Runs Torvani's frame step on the pictures in the current folder (BG1.bmp, BG2.bmp,\n"
    "UnitR.bmp, UnitL.bmp) and prints the frame rate.\n"
    "\n"
    "  --frames N       run N frames (default 3200)\n"
    "  --dump K[,K...]  after each frame K listed, write the page as DIR/frame-K.bmp\n"
    "  --out DIR        the folder --dump writes to, made if missing (default: the current one)\n"
    "  --window         show the main window and present every frame as the program does\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "The last line on standard output is \"frames N seconds S fps F\". Exit status: 0 when all\n"
    "frames ran; 1 when a picture cannot be loaded or a file written, with the reason on\n"
    "standard error; 2 for wrong arguments.\n";

bool ParseCount(std::string_view text, long& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool ParseDumps(std::string_view text, std::set<long>& dumps)
{
    while (true) {
        const std::size_t comma = text.find(',');
        long k = 0;
        if (!ParseCount(text.substr(0, comma), k) || k == 0)
            return false;
        dumps.insert(k);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--window")
            options.window = true;
        else if (arg == "--vsync")
            Application->SetPaced(true);
        else if (arg == "--frames" && hasValue) {
            if (!ParseCount(argv[++i], options.frames))
                return false;
        } else if (arg == "--dump" && hasValue) {
            if (!ParseDumps(argv[++i], options.dumps))
                return false;
        } else if (arg == "--out" && hasValue)
            options.out = argv[++i];
        else
            return false;
    }
    return true;
}

int RunFrames(const Options& options)
{
    if (!options.dumps.empty())
        std::filesystem::create_directories(options.out);
    Application->Initialize();
    Application->SetTitle("Торвани");
    Application->CreateForm(Form1);
    if (options.window)
        Application->MainForm()->Show();

    using Clock = std::chrono::steady_clock;
    Clock::duration busy{};
    long done = 0;
    while (done < options.frames && !Application->Terminated()) {
        const Clock::time_point start = Clock::now();
        if (options.window)
            Application->ProcessMessages();
        bool idleDone = true;
        Form1->ApplicationEvents1Idle(Application, idleDone);
        busy += Clock::now() - start;
        ++done;
        if (options.dumps.count(done) != 0)
            WriteBmp24(options.out + "/frame-" + std::to_string(done) + ".bmp",
                       Form1->DrawImage.Canvas()->Pixels());
    }

    const double seconds = std::chrono::duration<double>(busy).count();
    std::printf("frames %ld seconds %.3f fps %.1f\n", done, seconds, seconds > 0 ? done / seconds : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts("torvani-frames " TORVANI_VERSION);
        return 0;
    }
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    for (long k : options.dumps)
        if (k > options.frames) {
            std::fprintf(stderr, "torvani-frames: frame %ld is past --frames %ld\n", k, options.frames);
            return 2;
        }
    try {
        return RunFrames(options);
    } catch (const Exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "Cannot create folder %s\n", options.out.c_str());
        return 1;
    }
}
