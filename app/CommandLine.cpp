#include "app/CommandLine.h"

#include <cstdio>
#include <string_view>

#include "tools/ToolCommon.h"

namespace {

const char* const Usage = "usage: torvani [--vsync]\n";

const char* const Help =
    "Shows a landscape with riders, composed on a hidden page and copied to the window whole, as\n"
    "fast as the machine allows; the check box under it shows the flicker the hidden page avoids.\n"
    "The pictures are read from the current folder (BG1.bmp, BG2.bmp, UnitR.bmp, UnitL.bmp).\n"
    "\n"
    "  --vsync    one frame per screen refresh, each shown whole: a pace to watch\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Warning: with the box ticked, most of the window flashes between grey and picture many\n"
    "times a second.\n"
    "\n"
    "Exit status: 0, also after a reported failure; 1 when the display's connection is lost;\n"
    "2 for wrong arguments.\n";

const TToolText Text{"torvani", Usage, Help};

} // namespace

TCommandLine ParseCommandLine(int argc, char** argv)
{
    TCommandLine line;
    const TToolQuestion question = AskedOf(argc, argv, Text);
    if (question == TToolQuestion::Help)
        line.Action = TCommandLine::Help;
    else if (question == TToolQuestion::Version)
        line.Action = TCommandLine::Version;
    else
        for (int i = 1; i < argc && line.Action == TCommandLine::Run; ++i) {
            if (std::string_view(argv[i]) == "--vsync")
                line.VSync = true;
            else {
                line.Action = TCommandLine::Wrong;
                line.WrongArgument = argv[i];
            }
        }
    return line;
}

int Answer(const TCommandLine& line)
{
    switch (line.Action) {
    case TCommandLine::Help:
        return WriteAnswer(TToolQuestion::Help, Text);
    case TCommandLine::Version:
        return WriteAnswer(TToolQuestion::Version, Text);
    case TCommandLine::Wrong:
        std::fprintf(stderr, "torvani: unknown argument '%s'\n", line.WrongArgument.c_str());
        std::fputs(Usage, stderr);
        return 2;
    case TCommandLine::Run:
        break;
    }
    return 0;
}
