// Writes the fuzz target's seed corpus: one file for every case in the loader's table, the
// variants it must decode and every kind of broken file, as the tests' BMP writer builds them.
//
//   bmp_fuzz_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "BmpCases.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: bmp_fuzz_seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const BmpCases::VariantCase& c : BmpCases::Variants())
        seeds.emplace_back("variant-" + c.name, BuildBmp(c.recipe));
    for (const BmpCases::BrokenCase& c : BmpCases::BrokenFiles())
        seeds.emplace_back("broken-" + c.name, c.bytes());
    for (const auto& [name, bytes] : seeds)
        if (!Write(dir / (name + ".bmp"), bytes)) {
            std::fprintf(stderr, "bmp_fuzz_seeds: cannot write %s into %s\n", name.c_str(), argv[1]);
            return 1;
        }
    std::printf("%zu seeds in %s\n", seeds.size(), argv[1]);
    return 0;
}
