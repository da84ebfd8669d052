// torvani-bmp: decodes one BMP file with the program's own loader and writes it as binary PPM.
//
//   torvani-bmp IN.bmp OUT.ppm
//   torvani-bmp --help | --version
//
// The output is P6 with maxval 255, top row first. A loader failure prints its message as the
// last line on standard error and exits 1, after a line with the reason when the file is not a
// valid bitmap; wrong arguments exit 2.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bmp.h"
#include "platform/SysUtils.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Row by row, so that the largest picture the loader allows needs no second full-size buffer.
void WritePpm(const std::string& fileName, const TBitmap& bitmap)
{
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(fileName.c_str(), "wb"));
    if (!out)
        throw Exception("Cannot create file " + fileName);
    bool ok = std::fprintf(out.get(), "P6\n%d %d\n255\n", bitmap.Width(), bitmap.Height()) > 0;
    std::vector<unsigned char> row(static_cast<std::size_t>(bitmap.Width()) * 3);
    for (int y = 0; ok && y < bitmap.Height(); ++y) {
        const std::uint32_t* s = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            row[3 * x] = static_cast<unsigned char>(s[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(s[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(s[x]);
        }
        ok = std::fwrite(row.data(), 1, row.size(), out.get()) == row.size();
    }
    if (std::fclose(out.release()) != 0)
        ok = false;
    if (!ok)
        throw Exception("Cannot create file " + fileName);
}

const char* const Help =
    "usage: torvani-bmp IN.bmp OUT.ppm\n"
    "Decodes IN.bmp with Torvani's own BMP loader and writes it to OUT.ppm as a binary PPM\n"
    "(P6, maxval 255, top row first).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the picture was written; 1 when it cannot be loaded or written, with\n"
    "the loader's message as the last line on standard error; 2 for wrong arguments.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(Help, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts("torvani-bmp " TORVANI_VERSION);
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: torvani-bmp IN.bmp OUT.ppm\n", stderr);
        return 2;
    }
    try {
        WritePpm(argv[2], LoadBmpFile(argv[1]));
        return 0;
    } catch (const EInvalidGraphic& e) {
        // The check that refused the file goes first: the loader's own message stays the last line.
        std::fprintf(stderr, "%s: %s\n%s\n", argv[1], e.Reason().c_str(), e.Message().c_str());
        return 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
}
