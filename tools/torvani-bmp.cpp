// torvani-bmp: decodes one BMP file with the program's own loader and writes it as binary PPM.
//
//   torvani-bmp IN.bmp OUT.ppm|-
//   torvani-bmp --help | --version
//
// The output is P6 with maxval 255, top row first, to OUT.ppm (written whole or not at all) or to
// standard output for "-". A loader failure prints its message as the last line on standard error,
// after a line naming the file and, for a file that is not a valid bitmap, the check that refused
// it; wrong arguments exit 2.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bmp.h"
#include "platform/File.h"
#include "platform/SysUtils.h"
#include "tools/ToolCommon.h"

namespace {

using Sink = std::function<void(const std::uint8_t*, std::size_t)>;

// Row by row, so that the largest picture the loader allows needs no second full-size buffer.
void WritePpm(const TBitmap& bitmap, const Sink& put)
{
    const std::string header = "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) + "\n255\n";
    put(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.Width()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint32_t* s = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = static_cast<std::uint8_t>(s[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(s[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(s[x]);
        }
        put(row.data(), row.size());
    }
}

void Write(const std::string& fileName, const TBitmap& bitmap)
{
    if (fileName == "-") {
        WritePpm(bitmap, WriteStandardOutput);
        return;
    }
    OutputFile file(fileName);
    WritePpm(bitmap, [&](const std::uint8_t* data, std::size_t size) { file.Write(data, size); });
    file.Commit();
}

const char* const Usage = "usage: torvani-bmp IN.bmp OUT.ppm\n";

const char* const Help =
    "Decodes IN.bmp with Torvani's own BMP loader and writes it to OUT.ppm as a binary PPM\n"
    "(P6, maxval 255, top row first); OUT.ppm \"-\" is standard output.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the picture was written; 1 when it cannot be loaded or written, with\n"
    "the loader's message as the last line on standard error; 2 for wrong arguments.\n";

const TToolText Text{"torvani-bmp", Usage, Help};

// What is wrong with the arguments, or nothing when they are two file names.
std::optional<std::string> CheckArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-')
            return "unknown option \"" + std::string(arg) + "\"";
    }
    if (argc < 3)
        return argc == 1 ? "needs the BMP file to read and the PPM file to write"
                         : "needs the PPM file to write after \"" + std::string(argv[1]) + "\"";
    if (argc > 3)
        return "takes two files, not " + std::to_string(argc - 1);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, Text))
        return *answered;
    if (const std::optional<std::string> wrong = CheckArguments(argc, argv)) {
        std::fprintf(stderr, "torvani-bmp: %s\n%s", wrong->c_str(), Usage);
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    std::optional<TBitmap> bitmap;
    try {
        bitmap.emplace(LoadBmpFile(in));
    } catch (const Exception& e) {
        // The loader's own message stays the last line, as scripts that check decoders expect.
        const auto* invalid = dynamic_cast<const EInvalidGraphic*>(&e);
        if (!e.FileName().empty())
            std::fprintf(stderr, "torvani-bmp: cannot load %s:%s%s\n", e.FileName().c_str(), invalid ? " " : "",
                         invalid ? invalid->Reason().c_str() : "");
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    try {
        Write(out, *bitmap);
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
}
