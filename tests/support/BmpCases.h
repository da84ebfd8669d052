// The loader's table of cases, shared by its tests and the fuzz target's seed corpus: every variant
// it must decode with the pixels it must give, and every kind of broken file with the error that
// fits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "BmpWriter.h"

namespace BmpCases {

// Index 0 is not black, so that pixels an RLE stream never reaches are told apart from black.
extern const std::vector<std::uint32_t> Palette16;
extern const std::vector<std::uint32_t> Palette2;
extern const std::vector<std::uint32_t> Colours24; // six 0xRRGGBB pixels, 3 x 2 or 2 x 3

BmpRecipe Indexed(std::uint32_t headerSize, int bitCount, int width, int height, std::vector<std::uint32_t> indices,
                  std::vector<std::uint32_t> palette = Palette16);
BmpRecipe Direct(std::uint32_t headerSize, int bitCount, int width, int height, std::vector<std::uint32_t> words,
                 std::uint32_t compression = BmpRgb, std::array<std::uint32_t, 4> masks = {});
// An RLE8 or RLE4 picture with a 16-colour palette around the stream as given.
BmpRecipe Rle(int bitCount, int width, int height, std::vector<std::uint8_t> stream);

// The colours the indices name; an index past the palette reads black.
std::vector<std::uint32_t> Lookup(const std::vector<std::uint32_t>& palette, const std::vector<std::uint32_t>& indices);

struct VariantCase {
    std::string name;
    BmpRecipe recipe;
    std::vector<std::uint32_t> expected; // top row first
};

enum class Fault { Invalid, Read };

struct BrokenCase {
    std::string name;
    std::function<std::vector<std::uint8_t>()> bytes;
    Fault fault;
    std::string reason = {}; // what EInvalidGraphic says, so that each case fails at the check it was written for
};

inline void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

std::vector<VariantCase> Variants();
std::vector<BrokenCase> BrokenFiles();

} // namespace BmpCases
