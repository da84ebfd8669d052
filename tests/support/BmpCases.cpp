#include "BmpCases.h"

#include <climits>

#include "platform/Graphics.h"

namespace BmpCases {

std::vector<std::uint32_t> Lookup(const std::vector<std::uint32_t>& palette, const std::vector<std::uint32_t>& indices)
{
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i : indices)
        colours.push_back(i < palette.size() ? palette[i] : clBlack);
    return colours;
}

// Index 0 is not black, so that pixels an RLE stream never reaches are told apart from black.
const std::vector<std::uint32_t> Palette16 = {
    0x405060, 0xFF00FF, 0x00FF00, 0x0000FF, 0xFF0000, 0x111111, 0x222222, 0x333333,
    0x444444, 0x555555, 0x666666, 0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xFFFFFF};
const std::vector<std::uint32_t> Palette2 = {0x123456, 0xFEDCBA};

BmpRecipe Indexed(std::uint32_t headerSize, int bitCount, int width, int height, std::vector<std::uint32_t> indices,
                  std::vector<std::uint32_t> palette)
{
    BmpRecipe recipe;
    recipe.headerSize = headerSize;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = static_cast<std::uint16_t>(bitCount);
    recipe.palette = std::move(palette);
    recipe.pixels = std::move(indices);
    return recipe;
}

BmpRecipe Direct(std::uint32_t headerSize, int bitCount, int width, int height, std::vector<std::uint32_t> words,
                 std::uint32_t compression, std::array<std::uint32_t, 4> masks)
{
    BmpRecipe recipe;
    recipe.headerSize = headerSize;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = static_cast<std::uint16_t>(bitCount);
    recipe.compression = compression;
    recipe.masks = masks;
    recipe.pixels = std::move(words);
    return recipe;
}

BmpRecipe Rle(int bitCount, int width, int height, std::vector<std::uint8_t> stream)
{
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = static_cast<std::uint16_t>(bitCount);
    recipe.compression = bitCount == 8 ? BmpRle8 : BmpRle4;
    recipe.palette = Palette16;
    recipe.rle = std::move(stream);
    return recipe;
}

namespace {

// Pixel words for the bit-count cases: an odd width puts padding at the end of every row.
const std::vector<std::uint32_t> Idx1 = {1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0};
const std::vector<std::uint32_t> Idx4 = {1, 2, 15, 4, 0, 9};
const std::vector<std::uint32_t> Idx8 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

const std::vector<std::uint32_t> Colours24 = {0xFF00FF, 0x010203, 0xFFFFFF, 0x00FF00, 0x800000, 0x000080};

std::vector<VariantCase> Variants()
{
    std::vector<VariantCase> cases = {
        {"Pal1Width9", Indexed(40, 1, 9, 2, Idx1, Palette2), Lookup(Palette2, Idx1)},
        {"Pal4Width3", Indexed(40, 4, 3, 2, Idx4), Lookup(Palette16, Idx4)},
        {"Pal8Width5", Indexed(40, 8, 5, 3, Idx8), Lookup(Palette16, Idx8)},
        {"Pal8TopDown", Indexed(40, 8, 5, -3, Idx8), Lookup(Palette16, Idx8)},
        {"Pal8Os2Header", Indexed(12, 8, 5, 3, Idx8), Lookup(Palette16, Idx8)},
        {"Pal4Os2Header", Indexed(12, 4, 3, 2, Idx4), Lookup(Palette16, Idx4)},
        {"Pal8Header52", Indexed(52, 8, 5, 3, Idx8), Lookup(Palette16, Idx8)},
        {"Pal8Header56", Indexed(56, 8, 5, 3, Idx8), Lookup(Palette16, Idx8)},
        {"Pal8Header108", Indexed(108, 8, 5, 3, Idx8), Lookup(Palette16, Idx8)},
        {"Pal8Header124", Indexed(124, 8, 5, 3, Idx8), Lookup(Palette16, Idx8)},
        // Indices past the palette read black, not bytes beyond it.
        {"Pal8IndexPastPalette", Indexed(40, 8, 3, 1, {0, 1, 200}, Palette2), {0x123456, 0xFEDCBA, clBlack}},
        {"Rgb24Width3", Direct(40, 24, 3, 2, Colours24), Colours24},
        {"Rgb24TopDown", Direct(40, 24, 3, -2, Colours24), Colours24},
        {"Rgb24Os2Header", Direct(12, 24, 3, 2, Colours24), Colours24},
        // Alpha, or whatever a writer left in the top byte, never reaches the pixel.
        {"Rgb32TopByteIgnored", Direct(40, 32, 2, 1, {0xAB112233, 0xFF00FF00}), {0x112233, 0x00FF00}},
        // Masks in a newer header count only with BI_BITFIELDS.
        {"Rgb32HeaderMasksIgnored", Direct(124, 32, 1, 1, {0x00123456}, BmpRgb, {0xFF, 0xFF00, 0xFF0000, 0}),
         {0x123456}},
        {"Rgb16Default555", Direct(40, 16, 3, 2, {0x7C1F, 0x4210, 0x801F, 0x03E0, 0x0000, 0x7FFF}),
         {0xFF00FF, 0x848484, 0x0000FF, 0x00FF00, 0x000000, 0xFFFFFF}},
        {"Rgb16Header108NoBitfields", Direct(108, 16, 1, 1, {0x7C1F}, BmpRgb, {0xF800, 0x07E0, 0x001F, 0}),
         {0xFF00FF}},
        {"Rgb16Bitfields565AfterHeader", Direct(40, 16, 3, 1, {0xF81F, 0x07E0, 0x8410}, BmpBitfields,
                                                {0xF800, 0x07E0, 0x001F, 0}),
         {0xFF00FF, 0x00FF00, 0x848284}},
        {"Rgb16Bitfields565Header52", Direct(52, 16, 1, 1, {0xF81F}, BmpBitfields, {0xF800, 0x07E0, 0x001F, 0}),
         {0xFF00FF}},
        {"Rgb16Bitfields444Header56", Direct(56, 16, 2, 1, {0x0F0F, 0x0321}, BmpBitfields,
                                             {0x0F00, 0x00F0, 0x000F, 0xF000}),
         {0xFF00FF, 0x332211}},
        {"Rgb16Bitfields555Header124", Direct(124, 16, 1, 1, {0x7C1F}, BmpBitfields, {0x7C00, 0x03E0, 0x001F, 0}),
         {0xFF00FF}},
        // 1 bit widens to 0 or 255, 3 bits replicate, 12 bits keep their top 8.
        {"Rgb16BitfieldsOddWidths", Direct(40, 16, 1, 1, {0xABC7}, BmpBitfields, {0x0001, 0x000E, 0xFFF0, 0}),
         {0xFF6DAB}},
        {"Rgb16BitfieldsNoBlue", Direct(40, 16, 1, 1, {0xFF80}, BmpBitfields, {0xFF00, 0x00FF, 0, 0}), {0xFF8000}},
        {"Rgb32BitfieldsReordered", Direct(40, 32, 1, 1, {0x12560340}, BmpBitfields,
                                           {0xFF000000, 0x00000FF0, 0x00FF0000, 0}),
         {0x123456}},
        {"Rgb32Bitfields101010Header108", Direct(108, 32, 1, 1, {0x3FF80001}, BmpBitfields,
                                                 {0x3FF00000, 0x000FFC00, 0x000003FF, 0}),
         {0xFF8000}},
    };

    // A palette the header lists for a true-colour picture is skipped, as is a gap before the pixels.
    BmpRecipe rgbWithPalette = Direct(40, 24, 3, 2, Colours24);
    rgbWithPalette.palette = Palette16;
    rgbWithPalette.gap = 6;
    cases.push_back({"Rgb24PaletteAndGap", rgbWithPalette, Colours24});

    // clrUsed 0 means the full 2^bitCount entries.
    BmpRecipe fullPalette = Indexed(40, 4, 3, 2, Idx4);
    fullPalette.clrUsed = 0;
    cases.push_back({"Pal4ClrUsedZero", fullPalette, Lookup(Palette16, Idx4)});

    // Four entries declared but the pixels start after two: the pixel offset wins, the rest are black.
    BmpRecipe shortPalette = Indexed(40, 8, 4, 1, {0, 1, 2, 3}, Palette2);
    shortPalette.clrUsed = 4;
    cases.push_back({"Pal8PaletteCutByPixelOffset", shortPalette, {0x123456, 0xFEDCBA, clBlack, clBlack}});

    const std::uint32_t o = Palette16[0];
    const auto p = [](std::uint32_t i) { return Palette16[i]; };
    cases.push_back({"Rle8RunsAbsoluteAndEnd",
                     Rle(8, 4, 3,
                         {0x04, 0x05, 0x00, 0x00,                         // bottom: 5 5 5 5
                          0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x01, 0x04, // absolute 1 2 3, pad, then 4
                          0x00, 0x00, 0x02, 0x07, 0x00, 0x01}),           // top: 7 7, end of bitmap
                     {p(7), p(7), o, o, p(1), p(2), p(3), p(4), p(5), p(5), p(5), p(5)}});
    cases.push_back({"Rle8Delta",
                     Rle(8, 4, 3, {0x01, 0x03, 0x00, 0x02, 0x02, 0x01, 0x01, 0x04, 0x00, 0x01}),
                     {o, o, o, o, o, o, o, p(4), p(3), o, o, o}});
    cases.push_back({"Rle4RunsAndAbsolute",
                     Rle(4, 5, 2,
                         {0x05, 0x12, 0x00, 0x00,                   // bottom: 1 2 1 2 1
                          0x00, 0x03, 0x34, 0x50, 0x02, 0x0F,       // top: 3 4 5, then 0 15
                          0x00, 0x01}),
                     {p(3), p(4), p(5), p(0), p(15), p(1), p(2), p(1), p(2), p(1)}});
    cases.push_back({"Rle4AbsoluteOddPadding",
                     Rle(4, 5, 2, {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x00, 0x01, 0xF0}),
                     {p(15), o, o, o, o, p(1), p(2), p(3), p(4), p(5)}});

    // Lenient RLE: nothing wraps into the next row, and what the stream never reaches is index 0.
    cases.push_back({"Rle8RunPastRowIsClipped",
                     Rle(8, 3, 2, {0x05, 0x01, 0x02, 0x02, 0x00, 0x00, 0x01, 0x03}),
                     {p(3), o, o, p(1), p(1), p(1)}});
    cases.push_back({"Rle8AbsolutePastRowIsClipped",
                     Rle(8, 2, 2, {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x01, 0x05}),
                     {p(5), o, p(1), p(2)}});
    cases.push_back({"Rle8DeltaPastTopStops",
                     Rle(8, 2, 2, {0x01, 0x01, 0x00, 0x02, 0x00, 0x05, 0x02, 0x03}), {o, o, p(1), o}});
    cases.push_back({"Rle8EndOfLinePastTopStops",
                     Rle(8, 2, 1, {0x01, 0x01, 0x00, 0x00, 0x02, 0x02}), {p(1), o}});
    cases.push_back({"Rle8StreamEndsEarly", Rle(8, 3, 2, {0x02, 0x01}), {o, o, o, p(1), p(1), o}});
    cases.push_back({"Rle8StreamEndsInEscape", Rle(8, 3, 1, {0x01, 0x01, 0x00}), {p(1), o, o}});
    cases.push_back({"Rle8DeltaCutShort", Rle(8, 3, 1, {0x01, 0x01, 0x00, 0x02, 0x01}), {p(1), o, o}});
    cases.push_back({"Rle8AbsoluteCutShort", Rle(8, 4, 1, {0x00, 0x05, 0x01, 0x02}), {p(1), p(2), o, o}});
    cases.push_back({"Rle4AbsoluteCutShort", Rle(4, 4, 1, {0x00, 0x06, 0x12, 0x3F}), {p(1), p(2), p(3), p(15)}});
    cases.push_back({"Rle4RunPastRowIsClipped", Rle(4, 3, 1, {0xFF, 0x12, 0x00, 0x01}), {p(1), p(2), p(1)}});
    cases.push_back({"RleEmptyStream", Rle(8, 2, 1, {}), {o, o}});
    return cases;
}

namespace {

const BmpRecipe Pal8 = Indexed(40, 8, 2, 2, {0, 1, 1, 0}, Palette2);
const BmpRecipe Rgb24 = Direct(40, 24, 2, 2, {1, 2, 3, 4});
const BmpRecipe Rgb16Bf = Direct(40, 16, 1, 1, {0}, BmpBitfields, {0xF800, 0x07E0, 0x001F, 0});

// The file built from recipe, then one 32-bit field overwritten.
std::function<std::vector<std::uint8_t>()> With32(BmpRecipe recipe, std::size_t at, std::uint32_t value)
{
    return [=] {
        std::vector<std::uint8_t> b = BuildBmp(recipe);
        PutU32(b, at, value);
        return b;
    };
}

std::function<std::vector<std::uint8_t>()> With16(BmpRecipe recipe, std::size_t at, std::uint16_t value)
{
    return [=] {
        std::vector<std::uint8_t> b = BuildBmp(recipe);
        PutU16(b, at, value);
        return b;
    };
}

std::function<std::vector<std::uint8_t>()> Built(BmpRecipe recipe)
{
    return [=] { return BuildBmp(recipe); };
}

std::function<std::vector<std::uint8_t>()> CutTo(BmpRecipe recipe, std::size_t size)
{
    return [=] {
        std::vector<std::uint8_t> b = BuildBmp(recipe);
        b.resize(size);
        return b;
    };
}

std::function<std::vector<std::uint8_t>()> Masks(std::array<std::uint32_t, 4> masks)
{
    BmpRecipe recipe = Rgb16Bf;
    recipe.masks = masks;
    return Built(recipe);
}

} // namespace

std::vector<BrokenCase> BrokenFiles()
{
    BmpRecipe rleTopDown = Rle(8, 2, -2, {0x02, 0x01, 0x00, 0x01});
    BmpRecipe os2Pal8 = Indexed(12, 8, 2, 2, {0, 1, 1, 0});
    const auto dims = [](std::int32_t w, std::int32_t h) {
        return [=] {
            std::vector<std::uint8_t> b = BuildBmp(Pal8);
            PutU32(b, BmpAt::Width, static_cast<std::uint32_t>(w));
            PutU32(b, BmpAt::Height, static_cast<std::uint32_t>(h));
            return b;
        };
    };

    return {
        // Shorter than the file header is a read error, whatever the bytes are.
        {"OneByte", [] { return std::vector<std::uint8_t>{'B'}; }, Fault::Read},
        {"ThirteenBytes", CutTo(Pal8, 13), Fault::Read},
        {"ThirteenBytesNotBm", [] { return std::vector<std::uint8_t>(13, 'X'); }, Fault::Read},
        {"FileHeaderOnly", CutTo(Pal8, 14), Fault::Read},
        {"InfoHeaderCutShort", CutTo(Pal8, 30), Fault::Read},
        {"MasksCutShort", CutTo(Rgb16Bf, 14 + 40 + 6), Fault::Read},
        {"PaletteCutShort", CutTo(Pal8, 14 + 40 + 5), Fault::Read},
        {"Os2PaletteCutShort", CutTo(os2Pal8, 14 + 12 + 20), Fault::Read},
        {"PixelsOneByteShort", CutTo(Rgb24, BuildBmp(Rgb24).size() - 3), Fault::Read},
        {"PixelOffsetPastEnd", With32(Rgb24, BmpAt::PixelOffset, 100000), Fault::Read},
        {"RlePixelOffsetPastEnd", With32(Rle(8, 1, 1, {0x01, 0x01}), BmpAt::PixelOffset, 5000), Fault::Read},
        // At the cap the header is accepted; the missing data is found before any allocation.
        {"AtPixelCapWithoutData", dims(4096, 4096), Fault::Read},
        {"AtPixelCapTopDownWithoutData", dims(65536, -256), Fault::Read},

        {"SignatureBA", With16(Pal8, BmpAt::Signature, 'B' | 'A' << 8), Fault::Invalid,
         "the file starts with B A, not with B M"},
        {"SignatureLowercase", With16(Pal8, BmpAt::Signature, 'b' | 'm' << 8), Fault::Invalid,
         "the file starts with b m, not with B M"},
        {"HeaderSize0", With32(Pal8, BmpAt::HeaderSize, 0), Fault::Invalid,
         "an info header of 0 bytes, where 12, 40, 52, 56, 108 and 124 are known"},
        {"HeaderSize16", With32(Pal8, BmpAt::HeaderSize, 16), Fault::Invalid,
         "an info header of 16 bytes, where 12, 40, 52, 56, 108 and 124 are known"},
        {"HeaderSize41", With32(Pal8, BmpAt::HeaderSize, 41), Fault::Invalid,
         "an info header of 41 bytes, where 12, 40, 52, 56, 108 and 124 are known"},
        {"HeaderSize64", With32(Pal8, BmpAt::HeaderSize, 64), Fault::Invalid,
         "an info header of 64 bytes, where 12, 40, 52, 56, 108 and 124 are known"},
        {"HeaderSizeHuge", With32(Pal8, BmpAt::HeaderSize, 0xFFFFFFF0), Fault::Invalid,
         "an info header of 4294967280 bytes, where 12, 40, 52, 56, 108 and 124 are known"},
        {"Planes0", With16(Pal8, BmpAt::Planes, 0), Fault::Invalid,
         "0 colour planes, where a bitmap has 1"},
        {"Planes2", With16(Pal8, BmpAt::Planes, 2), Fault::Invalid,
         "2 colour planes, where a bitmap has 1"},
        {"BitCount0", With16(Pal8, BmpAt::BitCount, 0), Fault::Invalid,
         "an uncompressed bitmap needs 1, 4, 8, 16, 24 or 32 bits a pixel, this file has 0"},
        {"BitCount2", With16(Pal8, BmpAt::BitCount, 2), Fault::Invalid,
         "an uncompressed bitmap needs 1, 4, 8, 16, 24 or 32 bits a pixel, this file has 2"},
        {"BitCount7", With16(Pal8, BmpAt::BitCount, 7), Fault::Invalid,
         "an uncompressed bitmap needs 1, 4, 8, 16, 24 or 32 bits a pixel, this file has 7"},
        {"BitCount30000", With16(Pal8, BmpAt::BitCount, 30000), Fault::Invalid,
         "an uncompressed bitmap needs 1, 4, 8, 16, 24 or 32 bits a pixel, this file has 30000"},
        {"Os2BitCount16", With16(os2Pal8, BmpAt::CoreBitCount, 16), Fault::Invalid,
         "an OS/2 header needs 1, 4, 8 or 24 bits a pixel, this file has 16"},
        {"Os2Width0", With16(os2Pal8, BmpAt::CoreWidth, 0), Fault::Invalid,
         "a width of 0, where a picture is at least 1 wide"},
        {"Os2Height0", With16(os2Pal8, BmpAt::CoreHeight, 0), Fault::Invalid,
         "a height of 0, where a picture is at least 1 high"},
        {"Rle8On4Bits", With32(Indexed(40, 4, 2, 2, {0, 1, 1, 0}), BmpAt::Compression, BmpRle8), Fault::Invalid,
         "RLE8 needs 8 bits a pixel, this file has 4"},
        {"Rle8On16Bits", With32(Rgb16Bf, BmpAt::Compression, BmpRle8), Fault::Invalid,
         "RLE8 needs 8 bits a pixel, this file has 16"},
        {"Rle4On8Bits", With32(Pal8, BmpAt::Compression, BmpRle4), Fault::Invalid,
         "RLE4 needs 4 bits a pixel, this file has 8"},
        {"BitfieldsOn8Bits", With32(Pal8, BmpAt::Compression, BmpBitfields), Fault::Invalid,
         "BI_BITFIELDS needs 16 or 32 bits a pixel, this file has 8"},
        {"BitfieldsOn24Bits", With32(Rgb24, BmpAt::Compression, BmpBitfields), Fault::Invalid,
         "BI_BITFIELDS needs 16 or 32 bits a pixel, this file has 24"},
        {"CompressionJpeg", With32(Rgb24, BmpAt::Compression, 4), Fault::Invalid,
         "the compression is JPEG, which this reader does not decode"},
        {"CompressionHuge", With32(Rgb24, BmpAt::Compression, 0xFFFFFFFF), Fault::Invalid,
         "the compression is 4294967295, which this reader does not decode"},
        {"RleTopDown", Built(rleTopDown), Fault::Invalid,
         "RLE8 with its rows stored top row first"},
        {"ClrUsedPastBitCount", With32(Indexed(40, 4, 2, 2, {0, 1, 1, 0}), BmpAt::ClrUsed, 17), Fault::Invalid,
         "17 palette entries, where 4 bits a pixel reach 16"},
        {"ClrUsedHuge", With32(Pal8, BmpAt::ClrUsed, 0x12345678), Fault::Invalid,
         "305419896 palette entries, where 8 bits a pixel reach 256"},
        {"PixelOffset0", With32(Pal8, BmpAt::PixelOffset, 0), Fault::Invalid,
         "the pixel data starts at byte 0, inside the headers, which end at byte 54"},
        {"PixelOffsetInsideHeader", With32(Pal8, BmpAt::PixelOffset, 53), Fault::Invalid,
         "the pixel data starts at byte 53, inside the headers, which end at byte 54"},
        {"PixelOffsetInsideMasks", With32(Rgb16Bf, BmpAt::PixelOffset, 14 + 40 + 8), Fault::Invalid,
         "the pixel data starts at byte 62, inside the headers, which end at byte 66"},
        {"Width0", dims(0, 2), Fault::Invalid,
         "a width of 0, where a picture is at least 1 wide"},
        {"Height0", dims(2, 0), Fault::Invalid,
         "a height of 0, where a picture is at least 1 high"},
        {"WidthNegative", dims(-2, 2), Fault::Invalid,
         "a width of -2, where a picture is at least 1 wide"},
        {"WidthMostNegative", dims(INT32_MIN, 2), Fault::Invalid,
         "a width of -2147483648, where a picture is at least 1 wide"},
        {"HeightMostNegative", dims(2, INT32_MIN), Fault::Invalid,
         "a height of -2147483648, which has no row count"},
        {"PixelsOverCap", dims(4097, 4096), Fault::Invalid,
         "4097 x 4096 pixels, more than the 16777216 a picture may have"},
        {"PixelsOverCapTopDown", dims(65536, -257), Fault::Invalid,
         "65536 x 257 pixels, more than the 16777216 a picture may have"},
        // A kilobyte that declares 8192 x 8192 and ends at once would cost 256 MB a load.
        {"Rle8BombPastCap", Built(Rle(8, 8192, 8192, {0x00, 0x01})), Fault::Invalid,
         "8192 x 8192 pixels, more than the 16777216 a picture may have"},
        {"PixelsOverflow32Bits", dims(INT32_MAX, INT32_MAX), Fault::Invalid,
         "2147483647 x 2147483647 pixels, more than the 16777216 a picture may have"},
        {"MasksOverlap", Masks({0xF800, 0xFC00, 0x001F, 0}), Fault::Invalid,
         "two colour masks share bits"},
        {"MaskNotContiguous", Masks({0xF801, 0x07E0, 0x001E, 0}), Fault::Invalid,
         "a colour mask is not one run of bits"},
        {"MaskPastPixelBits", Masks({0x1F0000, 0x07E0, 0x001F, 0}), Fault::Invalid,
         "a colour mask reaches past the 16 bits of a pixel"},
    };
}

} // namespace BmpCases
