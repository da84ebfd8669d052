// The page's copy at a whole scale other than 1: every page pixel is a block of scale × scale,
// exactly, its unused byte set.
#include <gtest/gtest.h>

#include "platform/wayland/Drawing.h"

namespace {

// A page whose every pixel differs, the unused byte clear as the canvas leaves it.
TBitmap NumberedPage(int width, int height)
{
    TBitmap page(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.Row(y)[x] = static_cast<TColor>(y * width + x + 1);
    return page;
}

TPixels PixelsOf(TBitmap& bitmap)
{
    return {bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Width()};
}

// Widths whose doubled rows start off the 16-byte grid (37), on it with a few pixels over (38),
// and on it exactly (40): scale 2 takes a way of its own where the rows allow.
TEST(PageCopyTest, AtAWholeScaleEachPixelIsABlock)
{
    for (const int scale : {2, 3, 4})
        for (const int width : {37, 38, 40}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", width " << width);
            TBitmap page = NumberedPage(width, 11), copy(width * scale, 11 * scale);
            CopyScaled(PixelsOf(page), PixelsOf(copy), scale);
            int wrong = 0;
            for (int y = 0; y < copy.Height(); ++y)
                for (int x = 0; x < copy.Width(); ++x)
                    wrong += copy.Row(y)[x] != (page.Row(y / scale)[x / scale] | OpaqueByte);
            EXPECT_EQ(wrong, 0);
        }
}

} // namespace
