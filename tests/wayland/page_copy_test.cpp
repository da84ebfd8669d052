// The page's copies at a scale other than 1: at a whole scale every page pixel is a block of
// scale × scale, at a fractional one every page pixel shows once or more (at scales of 1 and up)
// and every buffer pixel is the page pixel under its centre, so nothing is blended.
#include <algorithm>
#include <cmath>
#include <vector>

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

TEST(PageCopyTest, AtAWholeScaleEachPixelIsABlock)
{
    for (const int scale : {2, 3, 4}) {
        SCOPED_TRACE(scale);
        TBitmap page = NumberedPage(37, 11), copy(37 * scale, 11 * scale);
        CopyScaled(PixelsOf(page), PixelsOf(copy), scale);
        int wrong = 0;
        for (int y = 0; y < copy.Height(); ++y)
            for (int x = 0; x < copy.Width(); ++x)
                wrong += copy.Row(y)[x] != (page.Row(y / scale)[x / scale] | OpaqueByte);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PageCopyTest, AtAFractionalScaleEachBufferPixelIsThePagePixelUnderItsCentre)
{
    for (const double scale : {1.25, 1.5, 1.75, 2.25}) {
        SCOPED_TRACE(scale);
        const int width = 800, height = 475;
        TBitmap page = NumberedPage(width, height);
        TBitmap copy(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)));
        std::vector<int> columns;
        CopyResampled(PixelsOf(page), PixelsOf(copy), columns);
        int wrong = 0;
        std::vector<int> shown(static_cast<std::size_t>(width * height));
        for (int y = 0; y < copy.Height(); ++y)
            for (int x = 0; x < copy.Width(); ++x) {
                const int px = static_cast<int>((x + 0.5) * width / copy.Width());
                const int py = static_cast<int>((y + 0.5) * height / copy.Height());
                wrong += copy.Row(y)[x] != (page.Row(py)[px] | OpaqueByte);
                ++shown[static_cast<std::size_t>(py * width + px)];
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 0) << "page pixels left out";
        // Kept for the next copy of the same size, and right for it.
        CopyResampled(PixelsOf(page), PixelsOf(copy), columns);
        EXPECT_EQ(copy.Row(copy.Height() - 1)[copy.Width() - 1], page.Row(height - 1)[width - 1] | OpaqueByte);
    }
}

} // namespace
