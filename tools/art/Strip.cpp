#include "tools/art/Strip.h"

namespace Art {

void TStrip::Rect(float left, float top, float right, float bottom, Rgb c, float alpha)
{
    Fill(left, top, right, bottom, c,
         [=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; }, alpha);
}

void TStrip::Disc(float cx, float cy, float r, Rgb c, float alpha)
{
    Fill(cx - r, cy - r, cx + r, cy + r, c,
         [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }, alpha);
}

void TStrip::Polygon(const TPoints& p, Rgb c, float alpha)
{
    float l = p[0][0], t = p[0][1], r = l, b = t;
    for (const auto& q : p) {
        l = std::min(l, q[0]);
        r = std::max(r, q[0]);
        t = std::min(t, q[1]);
        b = std::max(b, q[1]);
    }
    Fill(l, t, r, b, c, [&p](float x, float y) { return InPolygon(p, x, y); }, alpha);
}

void TStrip::Line(float ax, float ay, float bx, float by, float width, Rgb c, float alpha)
{
    const float r = width / 2;
    const float dx = bx - ax, dy = by - ay, len2 = std::max(dx * dx + dy * dy, 1e-6f);
    Fill(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r, c,
         [=](float x, float y) {
             const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f);
             const float ex = x - ax - t * dx, ey = y - ay - t * dy;
             return ex * ex + ey * ey < r * r;
         }, alpha);
}

// Pure white and magenta are nudged off by one step: the first is the colour of an undrawn page,
// the second the sprites' colour key, and neither may be mistaken for part of a background.
TBitmap TStrip::Half(int half) const
{
    TBitmap bitmap(PageW, PageH);
    for (int y = 0; y < PageH; ++y) {
        std::uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < PageW; ++x) {
            std::uint32_t pixel = Packed(At(half * PageW + x, y));
            if (pixel == 0xFFFFFF)
                pixel = 0xFEFEFE;
            if (pixel == 0xFF00FF)
                pixel = 0xFE00FE;
            row[x] = pixel;
        }
    }
    return bitmap;
}

} // namespace Art
