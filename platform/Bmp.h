// The BMP reader and writer. The reader is where outside bytes enter the program: every read is
// bounds-checked, every size is checked in 64 bits before anything is allocated, and a file is
// read only as far as its picture reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// The most pixels a file may declare; a larger header is rejected before any allocation. Nothing
// the program draws comes near it (4096 x 4096 still fits), and twelve pictures at the cap stay
// within about 800 MB.
constexpr std::int64_t MaxBmpPixels = std::int64_t{1} << 24;

// Where the reader's bytes come from: a file, or memory.
class BmpSource {
public:
    // The length of the data as it was when the source was opened.
    virtual std::uint64_t Size() const = 0;
    // Copies up to n bytes from offset and returns how many arrived, fewer only where the data
    // ends. Raises EReadError when reading fails.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) = 0;

protected:
    ~BmpSource() = default;
};

// A source of at most 64 KB is read whole in one call. A larger one is read in stages: the file
// header and the info header first, validated, then exactly the bytes the layout needs: the
// palette and the pixel rows, nothing between them and nothing after. An RLE stream declares no
// length, so it is read to the end of the data, but never further than the longest stream a
// picture of that size can need. Either way the picture decodes from the same bytes with the same
// checks and errors. Fewer than 14 bytes raise EReadError, headers
// that make no sense (a picture of more than maxPixels pixels among them) EInvalidGraphic, pixel
// data cut short EReadError. No data at all gives an empty bitmap.
TBitmap ReadBmp(BmpSource& source, std::int64_t maxPixels = MaxBmpPixels);

// ReadBmp on a whole file held in memory.
TBitmap DecodeBmp(const std::uint8_t* data, std::size_t size, std::int64_t maxPixels = MaxBmpPixels);

// ReadBmp on a file. It is opened without blocking and must be a regular file: a FIFO, a folder
// or a device raises EFOpenError at once, as does a file that cannot be opened, with the name
// exactly as passed. The reader's own failures carry the name as their FileName.
TBitmap LoadBmpFile(const std::string& fileName);

// The bytes of a 24-bit, bottom-up BI_RGB file of the pixels. Raises Exception with EFBIG's reason
// where the picture is too large for the format's 32-bit sizes.
std::vector<std::uint8_t> EncodeBmp24(const TPixels& pixels);

// Writes 24-bit, bottom-up BI_RGB. Raises Exception("Cannot create file NAME: REASON") on failure,
// also at once when the name is a FIFO, a folder or a device (see OutputFile).
void WriteBmp24(const std::string& fileName, const TPixels& pixels);
