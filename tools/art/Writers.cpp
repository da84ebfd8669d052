#include "tools/art/Writers.h"

#include <algorithm>

#include "platform/File.h"
#include "platform/SysUtils.h"

namespace Art {
namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void WriteFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
{
    WriteWholeFile(fileName, bytes.data(), bytes.size());
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBig32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBig32(png, Crc32(png.data() + start, png.size() - start));
}

} // namespace

void WriteBmp4(const std::string& fileName, int width, int height, const std::array<std::uint32_t, 16>& palette,
               const std::vector<std::uint8_t>& indices)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 4 + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    const auto h = static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> b{'B', 'M'};
    Put32(b, offset + rowBytes * h);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, h);
    Put16(b, 1);
    Put16(b, 4);
    Put32(b, 0);
    Put32(b, rowBytes * h);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 16);
    Put32(b, 16);
    for (std::uint32_t c : palette)
        Put32(b, c);
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                               static_cast<std::size_t>(x)];
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(index << (x % 2 == 0 ? 4 : 0));
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    WriteFile(fileName, b);
}

std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap)
{
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < bitmap.Height(); ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t pixel = bitmap.Row(y)[x];
            raw.insert(raw.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                   static_cast<std::uint8_t>(pixel)});
        }
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        zlib.push_back(at + length == raw.size() ? 1 : 0); // the last block says so
        Put16(zlib, static_cast<std::uint32_t>(length));
        Put16(zlib, static_cast<std::uint32_t>(~length & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0; // Adler-32 of the uncompressed bytes
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, b << 16 | a);

    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(bitmap.Width()));
    PutBig32(header, static_cast<std::uint32_t>(bitmap.Height()));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

void WritePng(const std::string& fileName, const TBitmap& bitmap)
{
    WriteFile(fileName, EncodePng(bitmap));
}

std::vector<std::uint8_t> IcoBitmap(const TBitmap& bitmap, int bitCount)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<std::uint32_t> palette;
    if (bitCount == 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::find(palette.begin(), palette.end(), bitmap.Row(y)[x]) == palette.end())
                    palette.push_back(bitmap.Row(y)[x]);
        if (palette.size() > 16)
            throw Exception("The icon has more than 16 colours");
        palette.resize(16, 0);
    }
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * bitCount + 31) / 32 * 4;
    const std::uint32_t maskBytes = (static_cast<std::uint32_t>(w) + 31) / 32 * 4;
    std::vector<std::uint8_t> b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    Put32(b, static_cast<std::uint32_t>(2 * h));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bitCount));
    Put32(b, 0);
    Put32(b, (rowBytes + maskBytes) * static_cast<std::uint32_t>(h));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(bitCount == 4 ? 16 : 0));
    Put32(b, 0);
    for (std::uint32_t c : palette)
        Put32(b, c);
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t pixel = bitmap.Row(y)[x];
            if (bitCount == 4) {
                const auto index = static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), pixel) - palette.begin());
                row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(index << (x % 2 == 0 ? 4 : 0));
            } else {
                const std::uint32_t opaque = pixel | 0xFF000000u;
                for (int k = 0; k < 4; ++k)
                    row[static_cast<std::size_t>(4 * x + k)] = static_cast<std::uint8_t>(opaque >> (8 * k));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    b.resize(b.size() + maskBytes * static_cast<std::uint32_t>(h), 0);
    return b;
}

void WriteIco(const std::string& fileName, const std::vector<TIcoImage>& images)
{
    std::vector<std::uint8_t> b;
    Put16(b, 0);
    Put16(b, 1); // an icon, not a cursor
    Put16(b, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const TIcoImage& image : images) {
        b.push_back(static_cast<std::uint8_t>(image.size % 256)); // 0 means 256
        b.push_back(static_cast<std::uint8_t>(image.size % 256));
        b.push_back(static_cast<std::uint8_t>(image.bitCount == 4 ? 16 : 0));
        b.push_back(0);
        Put16(b, 1);
        Put16(b, static_cast<std::uint32_t>(image.bitCount));
        Put32(b, static_cast<std::uint32_t>(image.bytes.size()));
        Put32(b, offset);
        offset += static_cast<std::uint32_t>(image.bytes.size());
    }
    for (const TIcoImage& image : images)
        b.insert(b.end(), image.bytes.begin(), image.bytes.end());
    WriteFile(fileName, b);
}

} // namespace Art
