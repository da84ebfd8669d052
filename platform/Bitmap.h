// Pixels and bitmaps: 32-bit 0x00RRGGBB words, rows top first. The native layout of 24-bit X11
// visuals and of a 32-bit Windows DIB section, so a page goes to the screen unconverted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// 0x00RRGGBB, the same layout as a pixel, so a colour key is compared with one integer test.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clBtnFace = 0xD4D0C8;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};

inline TRect Intersect(const TRect& a, const TRect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

// The smallest rectangle that holds both; an empty one holds nothing, and adds nothing.
inline TRect Union(const TRect& a, const TRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// A view of pixel memory owned elsewhere. Stride is in pixels.
struct TPixels {
    std::uint32_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;

    std::uint32_t* Row(int y) const { return Data + static_cast<std::ptrdiff_t>(y) * Stride; }
};

// What a copy of sourceRect of a page to dest transfers onto a client area: the source clipped to
// the page, moved to dest, then clipped to dest and to the client area, with the place in the page
// where that block begins. Every window system transfers exactly this block.
struct TPageBlock {
    TRect Block;
    int SourceLeft = 0, SourceTop = 0;
};

inline TPageBlock PageBlock(const TRect& dest, const TPixels& page, const TRect& sourceRect, const TRect& client)
{
    const TRect from = Intersect(sourceRect, {0, 0, page.Width, page.Height});
    const int dx = dest.Left - sourceRect.Left;
    const int dy = dest.Top - sourceRect.Top;
    const TRect moved{from.Left + dx, from.Top + dy, from.Right + dx, from.Bottom + dy};
    const TRect block = Intersect(Intersect(moved, dest), client);
    return {block, block.Left - dx, block.Top - dy};
}

// The pixels of a bitmap's rows that are not its transparent colour, as runs: a colour-keyed draw
// copies these and reads neither the key nor the page under it.
struct TOpaqueRun {
    int Left = 0;
    int Count = 0;
};

struct TOpaqueRuns {
    std::vector<TOpaqueRun> Runs;
    // Row y's runs are Runs[RowStart[y]] up to Runs[RowStart[y + 1]], left to right.
    std::vector<std::size_t> RowStart;
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TColor fill = clBlack)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
    {
    }

    // Names these pixels: no other bitmap, and no other state of this one, ever has the same, and
    // a copy of a bitmap has its original's. A page's buffer knows by it what it was drawn from.
    std::uint64_t Serial() const { return serial_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor value)
    {
        runsValid_ = runsValid_ && value == transparentColor_;
        transparentColor_ = value;
    }

    // Writable pixels, with a new serial: the opaque runs are made again before the next use. A
    // pointer taken here is for writing before that use (a drawing of the bitmap), not after it.
    std::uint32_t* Row(int y)
    {
        Touched();
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    TPixels Pixels()
    {
        Touched();
        return {pixels_.data(), width_, height_, width_};
    }

    // The runs for the present transparent colour, made on first use after the pixels or the
    // colour changed: a picture makes them as it is loaded, so drawing never does.
    const TOpaqueRuns& OpaqueRuns() const
    {
        if (!runsValid_)
            MakeOpaqueRuns();
        return runs_;
    }

private:
    static std::uint64_t NewSerial();
    void Touched()
    {
        runsValid_ = false;
        serial_ = NewSerial();
    }
    void MakeOpaqueRuns() const;

    std::uint64_t serial_ = NewSerial();
    int width_ = 0;
    int height_ = 0;
    bool transparent_ = false;
    TColor transparentColor_ = clFuchsia;
    std::vector<std::uint32_t> pixels_;
    mutable TOpaqueRuns runs_;
    mutable bool runsValid_ = false;
};
