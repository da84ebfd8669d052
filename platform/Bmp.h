// The BMP reader and writer. The reader is where outside bytes enter the program: every read is
// bounds-checked, every size is checked in 64 bits before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

// The most pixels a file may declare; a larger header is rejected before any allocation.
constexpr std::int64_t MaxBmpPixels = std::int64_t{1} << 26;

// Decodes a whole file held in memory. Fewer than 14 bytes raise EReadError, headers that make
// no sense EInvalidGraphic, pixel data cut short EReadError. Zero bytes give an empty bitmap.
TBitmap DecodeBmp(const std::uint8_t* data, std::size_t size);

// Reads fileName with one read and decodes it; a file that cannot be opened raises EFOpenError
// with the name exactly as passed.
TBitmap LoadBmpFile(const std::string& fileName);

// Writes 24-bit, bottom-up BI_RGB. Raises Exception("Cannot create file NAME") on failure.
void WriteBmp24(const std::string& fileName, const TPixels& pixels);
