// The file formats the pictures are written in, each writer raising Exception("Cannot create
// file NAME") when the file cannot be written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace Art {

// 4 bits a pixel, bottom-up, BI_RGB, a 40-byte header and a full 16-entry palette; `indices`
// holds one palette index a pixel, row by row from the top.
void WriteBmp4(const std::string& fileName, int width, int height, const std::array<std::uint32_t, 16>& palette,
               const std::vector<std::uint8_t>& indices);

// PNG, as desktops want their icons: 8-bit RGB, its zlib stream made of stored blocks, which
// every reader takes and which need no compressor here.
std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap);
void WritePng(const std::string& fileName, const TBitmap& bitmap);

// An image of an icon file: the info header with the height of colour and mask together, the
// colour rows bottom-up, then the mask rows, all clear (every pixel opaque). 4 bits a pixel takes
// a bitmap of at most 16 colours, else it raises Exception; any other bit count is 32.
std::vector<std::uint8_t> IcoBitmap(const TBitmap& bitmap, int bitCount);

struct TIcoImage {
    int size, bitCount;
    std::vector<std::uint8_t> bytes; // IcoBitmap's, or a PNG
};

// A Windows icon file holding the images in the order given.
void WriteIco(const std::string& fileName, const std::vector<TIcoImage>& images);

} // namespace Art
