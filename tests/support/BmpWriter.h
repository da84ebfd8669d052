// Builds BMP files byte by byte for the loader's tests: every header version, bit count, palette
// and mask layout, RLE streams as raw bytes, and top-down rows. Fields are corrupted afterwards by
// writing over them at their file offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// File offsets of the fields tests overwrite.
namespace BmpAt {
constexpr std::size_t Signature = 0;
constexpr std::size_t PixelOffset = 10;
constexpr std::size_t HeaderSize = 14;
constexpr std::size_t Width = 18;
constexpr std::size_t Height = 22;
constexpr std::size_t Planes = 26;
constexpr std::size_t BitCount = 28;
constexpr std::size_t Compression = 30;
constexpr std::size_t ClrUsed = 46;
constexpr std::size_t CoreWidth = 18;   // under the 12-byte header: 16-bit fields
constexpr std::size_t CoreHeight = 20;
constexpr std::size_t CoreBitCount = 24;
} // namespace BmpAt

constexpr std::uint32_t BmpRgb = 0;
constexpr std::uint32_t BmpRle8 = 1;
constexpr std::uint32_t BmpRle4 = 2;
constexpr std::uint32_t BmpBitfields = 3;

struct BmpRecipe {
    std::uint32_t headerSize = 40;       // 12, 40, 52, 56, 108 or 124
    std::int32_t width = 1;
    std::int32_t height = 1;             // negative: rows stored top row first
    std::uint16_t bitCount = 24;
    std::uint32_t compression = BmpRgb;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB; 3 bytes an entry under the 12-byte header
    std::optional<std::uint32_t> clrUsed; // written as palette.size() unless given
    // Red, green, blue, alpha. Stored in the header from 52 bytes on; after a 40-byte header only
    // with BmpBitfields.
    std::array<std::uint32_t, 4> masks{};
    // Top row first, width x |height| values: palette indices, 16- or 32-bit words as stored, or
    // 0xRRGGBB for 24 bits. Packed into padded rows in file order.
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> rle;       // the stored stream, used instead of pixels for RLE
    std::uint32_t gap = 0;               // bytes left between the palette and the pixel data
};

std::vector<std::uint8_t> BuildBmp(const BmpRecipe& recipe);

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

// A file in a folder of its own, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "picture.bmp");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::string path_;
};

// A bitmap's pixels row by row, the top row first, as the recipes and the tests list them.
inline std::vector<std::uint32_t> PixelsOf(const TBitmap& bitmap)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        pixels.insert(pixels.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width());
    return pixels;
}
