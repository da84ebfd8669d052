#include "BmpWriter.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "ScratchFolder.h"

namespace {

void Append16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Append32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Append16(b, v);
    Append16(b, v >> 16);
}

// One row in file layout, padded to 4 bytes. Indices pack from the high bits of each byte.
void AppendRow(std::vector<std::uint8_t>& b, const std::uint32_t* values, int width, int bitCount)
{
    const std::size_t start = b.size();
    if (bitCount < 8) {
        const int perByte = 8 / bitCount;
        for (int x = 0; x < width; x += perByte) {
            std::uint8_t byte = 0;
            for (int i = 0; i < perByte && x + i < width; ++i)
                byte |= static_cast<std::uint8_t>(values[x + i] << (8 - bitCount * (i + 1)));
            b.push_back(byte);
        }
    } else {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[x];
            if (bitCount == 8)
                b.push_back(static_cast<std::uint8_t>(v));
            else if (bitCount == 16)
                Append16(b, v);
            else if (bitCount == 24) {
                b.push_back(static_cast<std::uint8_t>(v));       // blue
                b.push_back(static_cast<std::uint8_t>(v >> 8));  // green
                b.push_back(static_cast<std::uint8_t>(v >> 16)); // red
            } else
                Append32(b, v);
        }
    }
    while ((b.size() - start) % 4 != 0)
        b.push_back(0);
}

} // namespace

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    PutU16(bytes, offset, static_cast<std::uint16_t>(value));
    PutU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::vector<std::uint8_t> BuildBmp(const BmpRecipe& recipe)
{
    std::vector<std::uint8_t> b = {'B', 'M'};
    Append32(b, 0); // file size, set at the end
    Append32(b, 0); // reserved
    Append32(b, 0); // pixel offset, set below
    Append32(b, recipe.headerSize);
    if (recipe.headerSize == 12) {
        Append16(b, static_cast<std::uint32_t>(recipe.width));
        Append16(b, static_cast<std::uint32_t>(recipe.height));
        Append16(b, 1);
        Append16(b, recipe.bitCount);
    } else {
        Append32(b, static_cast<std::uint32_t>(recipe.width));
        Append32(b, static_cast<std::uint32_t>(recipe.height));
        Append16(b, 1);
        Append16(b, recipe.bitCount);
        Append32(b, recipe.compression);
        Append32(b, 0);    // image size
        Append32(b, 2835); // pixels per metre, 72 dpi
        Append32(b, 2835);
        Append32(b, recipe.clrUsed.value_or(static_cast<std::uint32_t>(recipe.palette.size())));
        Append32(b, 0);
        // Masks, colour space and the rest, as far as the header size reaches.
        for (std::size_t at = 40; at < recipe.headerSize; at += 4)
            Append32(b, at < 56 ? recipe.masks[(at - 40) / 4] : 0);
        if (recipe.headerSize == 40 && recipe.compression == BmpBitfields)
            for (int i = 0; i < 3; ++i)
                Append32(b, recipe.masks[i]);
    }
    for (std::uint32_t colour : recipe.palette) {
        b.push_back(static_cast<std::uint8_t>(colour));
        b.push_back(static_cast<std::uint8_t>(colour >> 8));
        b.push_back(static_cast<std::uint8_t>(colour >> 16));
        if (recipe.headerSize != 12)
            b.push_back(0);
    }
    b.resize(b.size() + recipe.gap, 0xEE);
    PutU32(b, 10, static_cast<std::uint32_t>(b.size()));

    if (recipe.compression == BmpRle8 || recipe.compression == BmpRle4) {
        b.insert(b.end(), recipe.rle.begin(), recipe.rle.end());
    } else {
        const int rows = recipe.height < 0 ? -recipe.height : recipe.height;
        if (recipe.pixels.size() != static_cast<std::size_t>(recipe.width) * rows)
            throw std::invalid_argument("BmpRecipe: pixels must hold width x height values");
        for (int i = 0; i < rows; ++i) {
            const int y = recipe.height < 0 ? i : rows - 1 - i;
            AppendRow(b, recipe.pixels.data() + static_cast<std::size_t>(y) * recipe.width, recipe.width, recipe.bitCount);
        }
    }
    PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

TempFile::TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    folder_ = MakeScratchFolder("torvani-bmp");
    path_ = (folder_ / name).string();
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path_);
}

TempFile::~TempFile()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
