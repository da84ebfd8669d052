// The BMP loader on any bytes at all. AddressSanitizer and UndefinedBehaviorSanitizer make a read
// outside a buffer, an overflow, a bad shift or a leak a crash; beyond those, every input must
// either raise one of the loader's own errors or give a picture the program can hold. Anything
// else that escapes (std::bad_alloc, std::length_error) ends the run as a finding too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Bmp.h"
#include "platform/SysUtils.h"

namespace {

// The checks are the same at any cap; a small one keeps every input cheap. At the program's own,
// a hundred-byte RLE header costs a 64 MB bitmap, and the fuzzer most of its speed.
constexpr std::int64_t FuzzMaxPixels = std::int64_t{1} << 16;

// Every pixel is 0x00RRGGBB; a top byte set is a stray read or a mask gone wrong. Left out of the
// coverage count and the address checks (the bitmap is its own): traced, its loop would cost
// more than the decoding.
__attribute__((no_sanitize("coverage", "address"))) bool TopBytesClear(const TBitmap& bitmap)
{
    std::uint32_t top = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            top |= row[x];
    }
    return top >> 24 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBitmap bitmap;
    try {
        bitmap = DecodeBmp(data, size, FuzzMaxPixels);
    } catch (const Exception&) {
        return 0;
    }
    if (size == 0) {
        if (!bitmap.Empty())
            std::abort();
        return 0;
    }
    const std::int64_t pixels = std::int64_t{bitmap.Width()} * bitmap.Height();
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || pixels > FuzzMaxPixels)
        std::abort();
    if (!TopBytesClear(bitmap))
        std::abort();
    return 0;
}
