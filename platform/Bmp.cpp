#include "platform/Bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/File.h"
#include "platform/SysUtils.h"

// Decoding runs in stages: the file header, the info header (each version read on top of the one
// before), validation into a Layout that the later stages trust, the palette, then the pixels.
// Each stage's bytes are read from the source only once the stage before has said where they lie
// and how many they are. Every byte is taken through ByteReader, which raises EReadError instead
// of leaving the buffer. A header that makes no sense raises EInvalidGraphic with the reason; the
// comment at each check says why the check is there.

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t V2HeaderSize = 52;
constexpr std::uint32_t V3HeaderSize = 56;
constexpr std::uint32_t V4HeaderSize = 108;
constexpr std::uint32_t V5HeaderSize = 124;

// The file header and the info header's size field, the part read before anything is known.
constexpr std::size_t SizedPrefix = FileHeaderSize + 4;
// The headers, the masks after a 40-byte header and the largest palette: all the bytes before the
// pixel data that the reader ever looks at.
constexpr std::size_t MaxHeadBytes = FileHeaderSize + V5HeaderSize + 12 + 256 * 4;

// A byte of a signature as a reader would want to see it: the letter, or its value in hex.
std::string ByteText(std::uint8_t byte)
{
    if (byte >= 0x21 && byte <= 0x7E)
        return std::string(1, static_cast<char>(byte));
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::uint32_t U32At(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return size_ - pos_; }

    void Seek(std::uint64_t pos)
    {
        if (pos > size_)
            throw EReadError();
        pos_ = static_cast<std::size_t>(pos);
    }

    // The next n bytes, or EReadError when fewer are left.
    const std::uint8_t* Take(std::uint64_t n)
    {
        if (n > Remaining())
            throw EReadError();
        const std::uint8_t* p = data_ + pos_;
        pos_ += static_cast<std::size_t>(n);
        return p;
    }

    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16()
    {
        const std::uint8_t* p = Take(2);
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::uint32_t U32()
    {
        const std::uint8_t* p = Take(4);
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Offsets are from the start of the file.
struct FileHeader {
    std::uint8_t signature[2] = {}; // 0: "BM"
    std::uint32_t fileSize = 0;     // 2: unreliable in practice, not used
    std::uint16_t reserved1 = 0;    // 6
    std::uint16_t reserved2 = 0;    // 8
    std::uint32_t pixelOffset = 0;  // 10: where the pixel data starts
};

// Offsets below are from the start of the info header (file offset 14).
struct CoreHeader {                  // OS/2 1.x, 12 bytes; palette entries are 3 bytes
    std::uint32_t size = 0;         // 0
    std::int32_t width = 0;         // 4: u16 here, i32 from the 40-byte header on
    std::int32_t height = 0;        // 6: u16 here; from 40 on, negative means top row first
    std::uint16_t planes = 0;       // 8 (40+: 12)
    std::uint16_t bitCount = 0;     // 10 (40+: 14)
};

struct InfoHeader : CoreHeader {    // 40 bytes
    std::uint32_t compression = BI_RGB; // 16
    std::uint32_t sizeImage = 0;        // 20: often zero or wrong, not used
    std::int32_t xPelsPerMeter = 0;     // 24
    std::int32_t yPelsPerMeter = 0;     // 28
    std::uint32_t clrUsed = 0;          // 32: palette entries; 0 means 2^bitCount
    std::uint32_t clrImportant = 0;     // 36
};

struct V2Header : InfoHeader {      // 52 bytes: the masks move into the header
    std::uint32_t redMask = 0;      // 40
    std::uint32_t greenMask = 0;    // 44
    std::uint32_t blueMask = 0;     // 48
};

struct V3Header : V2Header {        // 56 bytes
    std::uint32_t alphaMask = 0;    // 52: alpha is ignored
};

struct V4Header : V3Header {        // 108 bytes
    std::uint32_t csType = 0;                 // 56
    std::array<std::int32_t, 9> endpoints{};  // 60: CIEXYZTRIPLE
    std::uint32_t gammaRed = 0;               // 96
    std::uint32_t gammaGreen = 0;             // 100
    std::uint32_t gammaBlue = 0;              // 104
};

struct V5Header : V4Header {        // 124 bytes
    std::uint32_t intent = 0;       // 108
    std::uint32_t profileData = 0;  // 112
    std::uint32_t profileSize = 0;  // 116
    std::uint32_t reserved = 0;     // 120
};

// Each version's fields follow the previous version's; one function reads one version's own.
void ReadFields(ByteReader& r, CoreHeader& h)
{
    h.width = r.U16();
    h.height = r.U16();
    h.planes = r.U16();
    h.bitCount = r.U16();
}

void ReadFields(ByteReader& r, InfoHeader& h)
{
    h.width = r.I32();
    h.height = r.I32();
    h.planes = r.U16();
    h.bitCount = r.U16();
    h.compression = r.U32();
    h.sizeImage = r.U32();
    h.xPelsPerMeter = r.I32();
    h.yPelsPerMeter = r.I32();
    h.clrUsed = r.U32();
    h.clrImportant = r.U32();
}

void ReadFields(ByteReader& r, V2Header& h)
{
    h.redMask = r.U32();
    h.greenMask = r.U32();
    h.blueMask = r.U32();
}

void ReadFields(ByteReader& r, V3Header& h) { h.alphaMask = r.U32(); }

void ReadFields(ByteReader& r, V4Header& h)
{
    h.csType = r.U32();
    for (std::int32_t& e : h.endpoints)
        e = r.I32();
    h.gammaRed = r.U32();
    h.gammaGreen = r.U32();
    h.gammaBlue = r.U32();
}

void ReadFields(ByteReader& r, V5Header& h)
{
    h.intent = r.U32();
    h.profileData = r.U32();
    h.profileSize = r.U32();
    h.reserved = r.U32();
}

FileHeader ReadFileHeader(ByteReader& r)
{
    FileHeader h;
    h.signature[0] = r.U8();
    h.signature[1] = r.U8();
    h.fileSize = r.U32();
    h.reserved1 = r.U16();
    h.reserved2 = r.U16();
    h.pixelOffset = r.U32();
    // Anything else is not a Windows bitmap (OS/2 arrays "BA" and icons included).
    if (h.signature[0] != 'B' || h.signature[1] != 'M')
        throw EInvalidGraphic("the file starts with " + ByteText(h.signature[0]) + " " + ByteText(h.signature[1]) +
                              ", not with B M");
    return h;
}

// The info header sizes whose fields we can place; others are OS/2 2.x or unknown layouts.
bool KnownInfoHeaderSize(std::uint32_t size)
{
    switch (size) {
    case CoreHeaderSize:
    case InfoHeaderSize:
    case V2HeaderSize:
    case V3HeaderSize:
    case V4HeaderSize:
    case V5HeaderSize:
        return true;
    default:
        return false;
    }
}

// Reads as many versions as the size field names; later versions' fields stay zero.
V5Header ReadInfoHeader(ByteReader& r)
{
    V5Header h;
    h.size = r.U32();
    if (!KnownInfoHeaderSize(h.size))
        throw EInvalidGraphic("an info header of " + std::to_string(h.size) +
                              " bytes, where 12, 40, 52, 56, 108 and 124 are known");
    if (h.size == CoreHeaderSize) {
        ReadFields(r, static_cast<CoreHeader&>(h));
        return h;
    }
    ReadFields(r, static_cast<InfoHeader&>(h));
    if (h.size >= V2HeaderSize)
        ReadFields(r, static_cast<V2Header&>(h));
    if (h.size >= V3HeaderSize)
        ReadFields(r, static_cast<V3Header&>(h));
    if (h.size >= V4HeaderSize)
        ReadFields(r, static_cast<V4Header&>(h));
    if (h.size >= V5HeaderSize)
        ReadFields(r, static_cast<V5Header&>(h));
    return h;
}

// One colour channel of a 16- or 32-bit pixel: shift and mask give at most its top 8 bits, the
// table widens them to 8 by bit replication, so that 5-bit 31 becomes exactly 255.
struct Channel {
    int shift = 0;
    std::uint32_t mask = 0;
    std::array<std::uint8_t, 256> widen{};

    std::uint32_t Of(std::uint32_t pixel) const { return widen[(pixel >> shift) & mask]; }
};

bool ContiguousMask(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    const std::uint32_t bits = mask >> std::countr_zero(mask);
    return (bits & (bits + 1)) == 0;
}

Channel MakeChannel(std::uint32_t mask)
{
    Channel c;
    if (mask == 0)
        return c;
    const int width = std::popcount(mask);
    const int kept = std::min(width, 8);
    c.shift = std::countr_zero(mask) + (width - kept);
    c.mask = (std::uint32_t{1} << kept) - 1;
    for (std::uint32_t v = 0; v <= c.mask; ++v) {
        std::uint32_t wide = 0;
        for (int at = 8 - kept; at > -kept; at -= kept)
            wide |= at >= 0 ? v << at : v >> -at;
        c.widen[v] = static_cast<std::uint8_t>(wide);
    }
    return c;
}

// Everything the pixel stages need, taken from headers that passed validation.
struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t masks[3] = {}; // red, green, blue; 16 and 32 bits only
    std::size_t paletteOffset = 0;
    std::uint32_t paletteEntries = 0;
    int paletteEntrySize = 4;
    std::uint32_t pixelOffset = 0;
    // Uncompressed, exactly the bytes of the rows; RLE, the most the stream may take.
    std::uint64_t pixelBytes = 0;

    bool Rle() const { return compression == BI_RLE8 || compression == BI_RLE4; }
    std::size_t PaletteEnd() const { return paletteOffset + std::size_t{paletteEntries} * paletteEntrySize; }
};

std::uint64_t RowBytes(const Layout& layout) { return (std::uint64_t(layout.width) * layout.bitCount + 7) / 8; }
std::uint64_t Stride(const Layout& layout) { return (RowBytes(layout) + 3) & ~std::uint64_t{3}; }

// An RLE stream declares no length, so it is read to the end of the file, but no further than the
// longest stream an encoder needs for the picture: one that writes nothing past a row's end moves
// on by at least a pixel or a row with every code, and pays at most four bytes for each step (a
// run two, an absolute run two a pixel at most, a move four, an end of line two), then two for the
// end of the picture. Only a stream that wastes codes is longer, and the rest of it is not read.
std::uint64_t RleStreamCap(std::int64_t width, std::int64_t rows)
{
    return 4 * static_cast<std::uint64_t>(width * rows + rows) + 2;
}

// Reads the masks a 40-byte BI_BITFIELDS header keeps after itself, and settles the defaults.
void ReadMasks(ByteReader& r, const V5Header& h, Layout& layout)
{
    if (h.compression == BI_BITFIELDS) {
        if (h.size == InfoHeaderSize) {
            layout.masks[0] = r.U32();
            layout.masks[1] = r.U32();
            layout.masks[2] = r.U32();
        } else {
            layout.masks[0] = h.redMask;
            layout.masks[1] = h.greenMask;
            layout.masks[2] = h.blueMask;
        }
        const std::uint64_t limit = std::uint64_t{1} << h.bitCount;
        std::uint32_t seen = 0;
        for (std::uint32_t m : layout.masks) {
            // A mask must name one run of bits inside the pixel, and no bit may feed two channels.
            if (m >= limit)
                throw EInvalidGraphic("a colour mask reaches past the " + std::to_string(h.bitCount) + " bits of a pixel");
            if (!ContiguousMask(m))
                throw EInvalidGraphic("a colour mask is not one run of bits");
            if ((m & seen) != 0)
                throw EInvalidGraphic("two colour masks share bits");
            seen |= m;
        }
    } else if (h.bitCount == 16) {
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else if (h.bitCount == 32) {
        layout.masks[0] = 0xFF0000;
        layout.masks[1] = 0x00FF00;
        layout.masks[2] = 0x0000FF;
    }
}

// How a refusal names a compression: the name a paint program shows, or the number.
std::string CompressionName(std::uint32_t compression)
{
    switch (compression) {
    case BI_RGB:
        return "an uncompressed bitmap";
    case BI_RLE8:
        return "RLE8";
    case BI_RLE4:
        return "RLE4";
    case BI_BITFIELDS:
        return "BI_BITFIELDS";
    case 4:
        return "JPEG";
    case 5:
        return "PNG";
    default:
        return std::to_string(compression);
    }
}

// The bit counts a known compression allows.
std::string BitCountsFor(std::uint32_t compression)
{
    switch (compression) {
    case BI_RGB:
        return "1, 4, 8, 16, 24 or 32 bits a pixel";
    case BI_RLE8:
        return "8 bits a pixel";
    case BI_RLE4:
        return "4 bits a pixel";
    default:
        return "16 or 32 bits a pixel";
    }
}

bool KnownCompression(std::uint32_t compression)
{
    return compression == BI_RGB || compression == BI_RLE8 || compression == BI_RLE4 || compression == BI_BITFIELDS;
}

bool CompressionFitsBitCount(std::uint32_t compression, int bitCount)
{
    switch (compression) {
    case BI_RGB:
        return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
               bitCount == 32;
    case BI_RLE8:
        return bitCount == 8;
    case BI_RLE4:
        return bitCount == 4;
    case BI_BITFIELDS:
        return bitCount == 16 || bitCount == 32;
    default:
        return false; // JPEG, PNG and the rest are not bitmaps we draw
    }
}

Layout Validate(ByteReader& r, const FileHeader& file, const V5Header& h, std::int64_t maxPixels)
{
    Layout layout;
    const bool core = h.size == CoreHeaderSize;

    // A bitmap has one colour plane; anything else is a corrupt or foreign header.
    if (h.planes != 1)
        throw EInvalidGraphic(std::to_string(h.planes) + " colour planes, where a bitmap has 1");
    // OS/2 1.x knows neither 16/32 bits nor compression.
    if (core && h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        throw EInvalidGraphic("an OS/2 header needs 1, 4, 8 or 24 bits a pixel, this file has " +
                              std::to_string(h.bitCount));
    // JPEG, PNG and the rest are not bitmaps we draw.
    if (!KnownCompression(h.compression))
        throw EInvalidGraphic("the compression is " + CompressionName(h.compression) + ", which this reader does not decode");
    // The compression decides how the bytes are read, so it must suit the bit count.
    if (!CompressionFitsBitCount(h.compression, h.bitCount))
        throw EInvalidGraphic(CompressionName(h.compression) + " needs " + BitCountsFor(h.compression) +
                              ", this file has " + std::to_string(h.bitCount));
    // No picture is zero wide or high, and a negative width has no meaning.
    if (h.width <= 0)
        throw EInvalidGraphic("a width of " + std::to_string(h.width) + ", where a picture is at least 1 wide");
    if (h.height == 0)
        throw EInvalidGraphic("a height of 0, where a picture is at least 1 high");
    // INT32_MIN has no positive counterpart to be the row count of a top-down picture.
    if (h.height == INT32_MIN)
        throw EInvalidGraphic("a height of -2147483648, which has no row count");
    layout.topDown = h.height < 0;
    const std::int64_t rows = layout.topDown ? -std::int64_t{h.height} : std::int64_t{h.height};
    // The cap keeps any header, however small its file, from making us allocate much.
    if (std::int64_t{h.width} * rows > maxPixels)
        throw EInvalidGraphic(std::to_string(h.width) + " x " + std::to_string(rows) + " pixels, more than the " +
                              std::to_string(maxPixels) + " a picture may have");
    // RLE rows are coded bottom row first; a top-down RLE picture is not defined.
    if (layout.topDown && (h.compression == BI_RLE8 || h.compression == BI_RLE4))
        throw EInvalidGraphic(CompressionName(h.compression) + " with its rows stored top row first");

    layout.width = h.width;
    layout.height = static_cast<int>(rows);
    layout.bitCount = h.bitCount;
    layout.compression = h.compression;
    layout.paletteEntrySize = core ? 3 : 4;
    layout.pixelOffset = file.pixelOffset;
    // The last row's padding may be missing; many writers stop at its last pixel.
    layout.pixelBytes = layout.Rle() ? RleStreamCap(h.width, rows)
                                     : Stride(layout) * static_cast<std::uint64_t>(rows - 1) + RowBytes(layout);

    ReadMasks(r, h, layout);
    layout.paletteOffset = r.Position();

    // Pixel data inside the headers would be read as both.
    if (file.pixelOffset < layout.paletteOffset)
        throw EInvalidGraphic("the pixel data starts at byte " + std::to_string(file.pixelOffset) +
                              ", inside the headers, which end at byte " + std::to_string(layout.paletteOffset));

    if (h.bitCount <= 8) {
        const std::uint32_t full = std::uint32_t{1} << h.bitCount;
        // More entries than indices can reach is a corrupt count, not a bigger palette.
        if (h.clrUsed > full)
            throw EInvalidGraphic(std::to_string(h.clrUsed) + " palette entries, where " + std::to_string(h.bitCount) +
                                  " bits a pixel reach " + std::to_string(full));
        const std::uint32_t declared = core || h.clrUsed == 0 ? full : h.clrUsed;
        // The pixel offset wins over the count: writers that store a short palette say so there.
        const std::uint64_t room = (file.pixelOffset - layout.paletteOffset) / layout.paletteEntrySize;
        layout.paletteEntries = static_cast<std::uint32_t>(std::min<std::uint64_t>(declared, room));
    }
    // Above 8 bits a palette is only a display hint; it is skipped through the pixel offset.
    return layout;
}

// How far the headers reach, as far as the first `have` bytes tell: the file header and the info
// header's size field, then the info header, then the masks a 40-byte BI_BITFIELDS header keeps
// after itself. A size no header has tells nothing more; parsing rejects it.
std::size_t HeadersEnd(const std::uint8_t* head, std::size_t have)
{
    if (have < SizedPrefix)
        return SizedPrefix;
    const std::uint32_t size = U32At(head + FileHeaderSize);
    if (!KnownInfoHeaderSize(size))
        return have;
    std::size_t end = FileHeaderSize + size;
    if (size == InfoHeaderSize && have >= end && U32At(head + FileHeaderSize + 16) == BI_BITFIELDS)
        end += 12;
    return end;
}

// The file header, the info header and the masks, validated.
Layout ReadHeaders(ByteReader& r, std::int64_t maxPixels)
{
    const FileHeader file = ReadFileHeader(r);
    const V5Header info = ReadInfoHeader(r);
    return Validate(r, file, info, maxPixels);
}

// Entries the file does not give stay black, so any index reads a colour.
std::array<std::uint32_t, 256> ReadPalette(ByteReader& r, const Layout& layout)
{
    std::array<std::uint32_t, 256> palette{};
    r.Seek(layout.paletteOffset);
    const std::uint8_t* p = r.Take(std::uint64_t{layout.paletteEntries} * layout.paletteEntrySize);
    for (std::uint32_t i = 0; i < layout.paletteEntries; ++i, p += layout.paletteEntrySize)
        palette[i] = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    return palette;
}

TBitmap MakeBitmap(int width, int height, std::uint32_t fill)
{
    try {
        return TBitmap(width, height, fill);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
}

// Left uninitialised: every byte is overwritten by the read, or never looked at.
std::unique_ptr<std::uint8_t[]> MakeBuffer(std::size_t size)
{
    try {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
        return std::make_unique_for_overwrite<std::uint8_t[]>(size);
#else
        // libc++ before 16 (Emscripten's) has no make_unique_for_overwrite: the same, by hand.
        return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
#endif
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
}

void DecodeRow(const Layout& layout, const std::uint8_t* s, std::uint32_t* d,
               const std::array<std::uint32_t, 256>& palette, const Channel (&channels)[3])
{
    const int w = layout.width;
    switch (layout.bitCount) {
    case 1:
        for (int x = 0; x < w; ++x)
            d[x] = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            d[x] = palette[(s[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F];
        break;
    case 8:
        for (int x = 0; x < w; ++x)
            d[x] = palette[s[x]];
        break;
    case 16:
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = std::uint32_t{s[2 * x]} | std::uint32_t{s[2 * x + 1]} << 8;
            d[x] = channels[0].Of(v) << 16 | channels[1].Of(v) << 8 | channels[2].Of(v);
        }
        break;
    case 24: {
        int x = 0;
        // Backgrounds are 24-bit: one unaligned load per pixel instead of three byte loads. The
        // fourth byte belongs to the next pixel, so the row's last pixel is read byte by byte.
        if constexpr (std::endian::native == std::endian::little)
            for (; x + 1 < w; ++x) {
                std::uint32_t v;
                std::memcpy(&v, s + 3 * x, sizeof v);
                d[x] = v & 0xFFFFFF;
            }
        for (; x < w; ++x)
            d[x] = std::uint32_t{s[3 * x + 2]} << 16 | std::uint32_t{s[3 * x + 1]} << 8 | s[3 * x];
        break;
    }
    case 32:
        if (layout.masks[0] == 0xFF0000 && layout.masks[1] == 0x00FF00 && layout.masks[2] == 0x0000FF) {
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
                for (int x = 0; x < w; ++x)
                    d[x] &= 0xFFFFFF;
            } else {
                for (int x = 0; x < w; ++x, s += 4)
                    d[x] = std::uint32_t{s[2]} << 16 | std::uint32_t{s[1]} << 8 | s[0];
            }
            break;
        }
        for (int x = 0; x < w; ++x, s += 4) {
            const std::uint32_t v = std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16 |
                                    std::uint32_t{s[3]} << 24;
            d[x] = channels[0].Of(v) << 16 | channels[1].Of(v) << 8 | channels[2].Of(v);
        }
        break;
    }
}

// r holds the pixel data from its first byte.
TBitmap DecodeUncompressed(ByteReader& r, const Layout& layout, const std::array<std::uint32_t, 256>& palette)
{
    const std::uint64_t stride = Stride(layout);
    const std::uint8_t* data = r.Take(layout.pixelBytes);

    const Channel channels[3] = {MakeChannel(layout.masks[0]), MakeChannel(layout.masks[1]),
                                 MakeChannel(layout.masks[2])};
    TBitmap bitmap = MakeBitmap(layout.width, layout.height, clBlack);
    for (int i = 0; i < layout.height; ++i) {
        const int y = layout.topDown ? i : layout.height - 1 - i;
        DecodeRow(layout, data + stride * i, bitmap.Row(y), palette, channels);
    }
    return bitmap;
}

// r holds the stream from its first byte. RLE is decoded leniently: runs past the right edge are
// clipped, a move or a row past the top ends the picture, and whatever the stream never reaches
// keeps palette index 0.
TBitmap DecodeRle(ByteReader& r, const Layout& layout, const std::array<std::uint32_t, 256>& palette)
{
    TBitmap bitmap = MakeBitmap(layout.width, layout.height, palette[0]);
    const bool four = layout.compression == BI_RLE4;
    const int w = layout.width;
    int x = 0;
    int row = 0; // counted from the bottom
    std::uint32_t* d = bitmap.Row(layout.height - 1);

    // x never passes w, so it cannot overflow however many runs a row has.
    auto advance = [&](int n) { x = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + n, w)); };

    while (r.Remaining() >= 2) {
        const int count = r.U8();
        const std::uint8_t value = r.U8();
        if (count > 0) {
            const int n = std::min(count, w - x);
            if (four) {
                const std::uint32_t pair[2] = {palette[value >> 4], palette[value & 0x0F]};
                for (int i = 0; i < n; ++i)
                    d[x + i] = pair[i & 1];
            } else {
                std::fill(d + x, d + x + n, palette[value]);
            }
            advance(count);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            if (++row >= layout.height)
                break;
            d = bitmap.Row(layout.height - 1 - row);
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and up
            if (r.Remaining() < 2)
                break;
            const int dx = r.U8();
            const int dy = r.U8();
            advance(dx);
            row += dy;
            if (row >= layout.height)
                break;
            d = bitmap.Row(layout.height - 1 - row);
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            const std::size_t available = std::min(bytes, r.Remaining());
            const std::uint8_t* s = r.Take(available);
            const int pixels = static_cast<int>(std::min<std::size_t>(value, four ? available * 2 : available));
            const int n = std::min(pixels, w - x);
            for (int i = 0; i < n; ++i)
                d[x + i] = palette[four ? (s[i >> 1] >> ((i & 1) != 0 ? 0 : 4)) & 0x0F : s[i]];
            advance(value);
            if (available < bytes)
                break;
            if ((bytes & 1) != 0 && r.Remaining() > 0)
                r.Take(1);
        }
    }
    return bitmap;
}

class MemorySource final : public BmpSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint64_t Size() const override { return size_; }

    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) override
    {
        if (offset >= size_)
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        std::memcpy(buffer, data_ + offset, n);
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

void PutU16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

// A file this small is read whole in one call, headers and all: the calls cost more than the
// bytes (on Wine each is a round trip to its server), and a sprite is read at every spawn.
constexpr std::uint64_t WholeReadLimit = 64 * 1024;

TBitmap ReadStaged(BmpSource& source, std::int64_t maxPixels)
{
    // The headers and the palette, each stage read once the bytes before it say how long it is.
    std::array<std::uint8_t, MaxHeadBytes> head;
    std::size_t have = 0;
    auto fill = [&](std::size_t end) {
        // Validated headers never reach past the array; this keeps a later change from writing there.
        if (end > head.size())
            throw EInvalidGraphic("the headers reach past the " + std::to_string(head.size()) + " bytes they may take");
        if (end > have)
            have += source.ReadAt(have, head.data() + have, end - have);
        return have >= end;
    };
    std::size_t end = SizedPrefix;
    while (end > have && fill(end))
        end = HeadersEnd(head.data(), have);
    ByteReader headers(head.data(), have);
    const Layout layout = ReadHeaders(headers, maxPixels);
    fill(layout.PaletteEnd());
    ByteReader paletteBytes(head.data(), have);
    const std::array<std::uint32_t, 256> palette = ReadPalette(paletteBytes, layout);

    // The pixel data, from the pixel offset: whatever lies between the palette and it, and after
    // it, is never read.
    const std::uint64_t size = source.Size();
    if (layout.pixelOffset > size)
        throw EReadError();
    const std::uint64_t available = size - layout.pixelOffset;
    // Rows cut short are found before anything is allocated or read for them.
    if (!layout.Rle() && available < layout.pixelBytes)
        throw EReadError();
    const std::size_t wanted = static_cast<std::size_t>(std::min(available, layout.pixelBytes));
    const std::unique_ptr<std::uint8_t[]> data = MakeBuffer(wanted);
    ByteReader pixels(data.get(), source.ReadAt(layout.pixelOffset, data.get(), wanted));
    return layout.Rle() ? DecodeRle(pixels, layout, palette) : DecodeUncompressed(pixels, layout, palette);
}

} // namespace

TBitmap ReadBmp(BmpSource& source, std::int64_t maxPixels)
{
    // An empty file is an empty picture, not a broken one.
    if (source.Size() == 0)
        return TBitmap();
    if (source.Size() > WholeReadLimit)
        return ReadStaged(source, maxPixels);
    const std::size_t size = static_cast<std::size_t>(source.Size());
    const std::unique_ptr<std::uint8_t[]> whole = MakeBuffer(size);
    MemorySource memory(whole.get(), source.ReadAt(0, whole.get(), size));
    return ReadStaged(memory, maxPixels);
}

TBitmap DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels)
{
    if (size == 0)
        return TBitmap();
    MemorySource source(data, size);
    return ReadStaged(source, maxPixels);
}

std::vector<std::uint8_t> EncodeBmp24(const TPixels& pixels)
{
    const std::uint64_t width = static_cast<std::uint64_t>(std::max(pixels.Width, 0));
    const std::uint64_t height = static_cast<std::uint64_t>(std::max(pixels.Height, 0));
    const std::uint64_t stride = (width * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t dataSize = stride * height;
    constexpr std::uint32_t headersSize = FileHeaderSize + InfoHeaderSize;
    // The header's size fields are 32 bits wide.
    if (dataSize + headersSize > UINT32_MAX)
        throw Exception(std::generic_category().message(EFBIG));

    std::vector<std::uint8_t> bytes(headersSize + dataSize);
    std::uint8_t* h = bytes.data();
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, static_cast<std::uint32_t>(bytes.size()));
    PutU32(h + 10, headersSize);
    PutU32(h + 14, InfoHeaderSize);
    PutU32(h + 18, static_cast<std::uint32_t>(width));
    PutU32(h + 22, static_cast<std::uint32_t>(height)); // positive: bottom row first
    PutU16(h + 26, 1);                                   // planes
    PutU16(h + 28, 24);                                  // bit count
    PutU32(h + 30, BI_RGB);
    PutU32(h + 34, static_cast<std::uint32_t>(dataSize));
    PutU32(h + 38, 2835); // 72 dpi
    PutU32(h + 42, 2835);

    std::uint8_t* out = h + headersSize;
    for (std::uint64_t i = 0; i < height; ++i, out += stride) {
        const std::uint32_t* s = pixels.Row(static_cast<int>(height - 1 - i));
        for (std::uint64_t x = 0; x < width; ++x) {
            out[3 * x] = static_cast<std::uint8_t>(s[x]);
            out[3 * x + 1] = static_cast<std::uint8_t>(s[x] >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(s[x] >> 16);
        }
    }
    return bytes;
}

void WriteBmp24(const std::string& fileName, const TPixels& pixels)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodeBmp24(pixels);
    } catch (const Exception& e) {
        throw Exception("Cannot create file " + fileName + ": " + e.Message());
    }
    WriteWholeFile(fileName, bytes.data(), bytes.size());
}

TBitmap LoadBmpFile(const std::string& fileName)
{
    InputFile file(fileName);
    try {
        return ReadBmp(file);
    } catch (Exception& e) {
        e.SetFileName(fileName);
        throw;
    }
}
