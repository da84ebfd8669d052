// The rows an opaque drawing copies in a frame, for timing the canvas's two ways of copying a row
// through the cache (CopyPixelsOwnMoves, CopyPixelsRuntime) against each other. A frame draws two
// 800 x 475 backgrounds side by side, split where the scroll has got to: the left one's right part
// onto the page's left, the right one's left part after it. So a page row is copied in two
// pieces, of any widths that add up to 800, starting at any column in source and page alike; at
// split 0 the left background covers the page alone. Sprites are colour-keyed, not copied, and a
// page that moved to another buffer copies nothing once both backgrounds cover it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace rowcopy {

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;

using TCopy = void (*)(std::uint32_t*, const std::uint32_t*, std::size_t);

// The page and the two backgrounds, each in memory of its own, as the program holds them.
struct TFrameRows {
    std::vector<std::uint32_t> Page, Left, Right;

    TFrameRows()
        : Page(std::size_t{PageWidth} * PageHeight, 0xFFFFFF), Left(Page.size()), Right(Page.size())
    {
        for (std::size_t i = 0; i < Left.size(); ++i) {
            Left[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
            Right[i] = ~Left[i] & 0xFFFFFF;
        }
    }

    // One page of rows `width` pixels wide, each from the end of a left background row to the
    // start of a page row: the piece the left background leaves on the page at split 800 - width.
    template <TCopy Copy>
    void Rows(int width)
    {
        const std::size_t from = static_cast<std::size_t>(PageWidth - width);
        for (std::size_t row = 0; row < PageHeight; ++row)
            Copy(&Page[row * PageWidth], &Left[row * PageWidth + from], static_cast<std::size_t>(width));
    }

    // A frame's opaque rows with the backgrounds split at column `split`, 0 to 799.
    template <TCopy Copy>
    void Frame(int split)
    {
        const std::size_t s = static_cast<std::size_t>(split);
        const std::size_t left = PageWidth - s;
        for (std::size_t row = 0; row < PageHeight; ++row) {
            std::uint32_t* page = &Page[row * PageWidth];
            Copy(page, &Left[row * PageWidth + s], left);
            if (s > 0)
                Copy(page + left, &Right[row * PageWidth], s);
        }
    }
};

// Row widths timed one by one: the whole row of split 0, and pieces of splits that leave the
// copies at every alignment to 16 bytes, short and long.
constexpr int Widths[] = {800, 797, 640, 401, 130, 61, 6};

// The splits a frame takes one after the other: every one, as the scroll passes them all.
constexpr int NextSplit(int split) { return (split + 1) % PageWidth; }

} // namespace rowcopy
