// torvani-art: draws the pictures the program runs on by default, from code alone.
//
//   torvani-art OUTDIR
//
// writes OUTDIR/BG1.bmp and OUTDIR/BG2.bmp (800 x 475, 24-bit) and OUTDIR/UnitR.bmp and
// OUTDIR/UnitL.bmp (60 x 41, 16 colours, magenta as the colour key), and the Windows programs'
// icon, OUTDIR/torvani.ico (16, 24, 32, 48 and 256 pixels).
//
//   torvani-art --icons OUTDIR
//
// writes the program's icon for desktops as OUTDIR/torvani-N.png: N = 32 is the window's own
// icon, 48, 64, 128 and 256 the same scene drawn again at those sizes.
//
// The two backgrounds are the two halves of one 1600-pixel strip that the program scrolls without
// end: 1, 2, 1, 2, ... The output depends on nothing but the code in this folder: fixed seeds, no
// clock.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/Bmp.h"
#include "platform/SysUtils.h"
#include "tools/art/Icon.h"
#include "tools/art/Landscape.h"
#include "tools/art/Rider.h"
#include "tools/ToolCommon.h"
#include "tools/art/Writers.h"
#include "ui/TorvaniIcon.h"

using namespace Art;

namespace {

constexpr const char* Usage = "usage: torvani-art OUTDIR | torvani-art --icons OUTDIR\n";

// A generator inside the build, with no version of its own to tell.
const TToolText Text{"torvani-art", Usage, "", false};

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, Text))
        return *answered;
    const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    // A folder is never taken for an option: "--icnos" is a typo, not a place to write to.
    if ((argc != 2 && !icons) || argv[argc - 1][0] == '-') {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string dir = argv[argc - 1];
    try {
        if (icons) {
            WritePng(dir + "/torvani-32.png", TorvaniIcon());
            for (int size : IconSizes)
                WritePng(dir + "/torvani-" + std::to_string(size) + ".png", DrawIcon(size));
            return 0;
        }
        const TStrip strip = DrawStrip();
        for (int half = 0; half < 2; ++half) {
            TBitmap bitmap = strip.Half(half);
            WriteBmp24(dir + "/BG" + std::to_string(half + 1) + ".bmp", bitmap.Pixels());
        }
        TSprite right;
        DrawRider(right);
        WriteBmp4(dir + "/UnitR.bmp", UnitW, UnitH, UnitPalette, right.Pixels());
        WriteBmp4(dir + "/UnitL.bmp", UnitW, UnitH, UnitPalette, right.Mirrored().Pixels());
        WriteWindowsIcon(dir + "/torvani.ico");
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
