// The strip the two backgrounds are cut from: 1600 x 475 colours, every write wrapping in x, and
// the shapes the landscape is painted with, their edges smoothed.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Bitmap.h"
#include "tools/art/Noise.h"
#include "tools/art/Paint.h"

namespace Art {

class TStrip {
public:
    TStrip() : pixels_(static_cast<std::size_t>(StripW) * PageH) {}

    Rgb& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * StripW + WrapX(x)]; }
    Rgb At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * StripW + WrapX(x)]; }

    void Blend(int x, int y, Rgb c, float alpha)
    {
        if (y < 0 || y >= PageH || alpha <= 0)
            return;
        Rgb& p = At(x, y);
        p = Mix(p, c, std::min(alpha, 1.0f));
    }

    // Paints a shape given by inside(x, y) within the box (strip coordinates, any x: it wraps),
    // colouring each pixel by paint(x, y). Edges are sampled 4 x 4 a pixel, so they are smooth.
    template <class Inside, class Paint>
    void Shade(float left, float top, float right, float bottom, Inside inside, Paint paint, float alpha = 1)
    {
        const int x0 = static_cast<int>(std::floor(left)), x1 = static_cast<int>(std::ceil(right));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int y1 = std::min(PageH - 1, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                                       static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) ? 1 : 0;
                if (hits > 0)
                    Blend(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f),
                          alpha * static_cast<float>(hits) / 16);
            }
    }

    template <class Inside>
    void Fill(float left, float top, float right, float bottom, Rgb c, Inside inside, float alpha = 1)
    {
        Shade(left, top, right, bottom, inside, [c](float, float) { return c; }, alpha);
    }

    void Rect(float left, float top, float right, float bottom, Rgb c, float alpha = 1);
    void Disc(float cx, float cy, float r, Rgb c, float alpha = 1);
    // A convex or concave polygon, even-odd rule.
    void Polygon(const TPoints& p, Rgb c, float alpha = 1);
    // A line of the given width with round ends.
    void Line(float ax, float ay, float bx, float by, float width, Rgb c, float alpha = 1);

    // Half 0 is background 1 (strip x 0..799), half 1 background 2.
    TBitmap Half(int half) const;

private:
    std::vector<Rgb> pixels_;
};

} // namespace Art
