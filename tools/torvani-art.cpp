// torvani-art: draws the pictures the program runs on by default, from code alone.
//
//   torvani-art OUTDIR
//
// writes OUTDIR/BG1.bmp and OUTDIR/BG2.bmp (800 x 475, 24-bit) and OUTDIR/UnitR.bmp and
// OUTDIR/UnitL.bmp (60 x 41, 16 colours, magenta as the colour key), and the Windows programs'
// icon, OUTDIR/torvani.ico (16, 24, 32, 48 and 256 pixels).
//
//   torvani-art --icons OUTDIR
//
// writes the program's icon for desktops as OUTDIR/torvani-N.png: N = 32 is the window's own
// icon, 48, 64, 128 and 256 the same scene drawn again at those sizes.
//
// The two backgrounds are the two halves of one 1600-pixel strip that the program scrolls without
// end: 1, 2, 1, 2, ... Everything is drawn on that strip with x taken modulo 1600, and every
// function of x repeats after 1600 pixels, so both joins are as smooth as any other column. The
// output depends on nothing but this file: fixed seeds, no clock.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Bmp.h"
#include "platform/File.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "ui/TorvaniIcon.h"

namespace {

constexpr int PageW = 800;
constexpr int PageH = 475;
constexpr int StripW = 2 * PageW;
constexpr float Tau = 6.28318531f;

// ---------------------------------------------------------------------------------------------
// Deterministic randomness, all of it periodic along the strip.

std::uint32_t Scramble(std::uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

float Hash(int i, int seed)
{
    return static_cast<float>(Scramble(static_cast<std::uint32_t>(i) + Scramble(static_cast<std::uint32_t>(seed)))) /
           4294967296.0f;
}

float Hash2(int i, int j, int seed)
{
    return Hash(i, static_cast<int>(Scramble(static_cast<std::uint32_t>(j) * 0x9E3779B9u) ^ static_cast<std::uint32_t>(seed)));
}

int WrapX(int x)
{
    return ((x % StripW) + StripW) % StripW;
}

// The shortest signed distance from b to a along the closed strip.
float WrapDx(float a, float b)
{
    float d = std::fmod(a - b, static_cast<float>(StripW));
    if (d < -PageW)
        d += StripW;
    if (d >= PageW)
        d -= StripW;
    return d;
}

float SmoothStep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A sine with k whole periods over the strip.
float Wave(float x, int k, float phase)
{
    return std::sin(Tau * static_cast<float>(k) * x / StripW + phase);
}

// Value noise with `cells` lattice cells over the strip's length, so it repeats exactly.
float Noise(float x, int cells, int seed)
{
    const float u = x * static_cast<float>(cells) / StripW;
    const float f = std::floor(u);
    const int i = static_cast<int>(f);
    const float a = Hash(((i % cells) + cells) % cells, seed);
    const float b = Hash((((i + 1) % cells) + cells) % cells, seed);
    return a + (b - a) * SmoothStep(u - f);
}

// Octaves of Noise, each with twice the cells; the result stays in 0..1.
float Fractal(float x, int cells, int octaves, int seed)
{
    float sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, cells << o, seed + o * 101);
        weight += amp;
        amp *= 0.5f;
    }
    return sum / weight;
}

// Two-dimensional value noise for surface texture: square cells, periodic in x.
float Noise2(float x, float y, int cells, int seed)
{
    const float size = static_cast<float>(StripW) / static_cast<float>(cells);
    const float u = x / size, v = y / size;
    const float fu = std::floor(u), fv = std::floor(v);
    const int i = static_cast<int>(fu), j = static_cast<int>(fv);
    auto at = [&](int a, int b) { return Hash2(((a % cells) + cells) % cells, b, seed); };
    const float tu = SmoothStep(u - fu), tv = SmoothStep(v - fv);
    const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * tu;
    const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tu;
    return top + (bottom - top) * tv;
}

// ---------------------------------------------------------------------------------------------
// Colour.

struct Rgb {
    float r = 0, g = 0, b = 0;
};

constexpr Rgb Hex(std::uint32_t c)
{
    return {static_cast<float>((c >> 16) & 255), static_cast<float>((c >> 8) & 255), static_cast<float>(c & 255)};
}

Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb a, float k)
{
    return {a.r * k, a.g * k, a.b * k};
}

// ---------------------------------------------------------------------------------------------
// The strip: 1600 x 475 colours; every write wraps in x.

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

    void Rect(float left, float top, float right, float bottom, Rgb c, float alpha = 1)
    {
        Fill(left, top, right, bottom, c,
             [=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; }, alpha);
    }

    void Disc(float cx, float cy, float r, Rgb c, float alpha = 1)
    {
        Fill(cx - r, cy - r, cx + r, cy + r, c,
             [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }, alpha);
    }

    // A convex or concave polygon, even-odd rule.
    void Polygon(const std::vector<std::array<float, 2>>& p, Rgb c, float alpha = 1)
    {
        float l = p[0][0], t = p[0][1], r = l, b = t;
        for (const auto& q : p) {
            l = std::min(l, q[0]);
            r = std::max(r, q[0]);
            t = std::min(t, q[1]);
            b = std::max(b, q[1]);
        }
        Fill(l, t, r, b, c, [&p](float x, float y) {
            bool in = false;
            for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                const auto& a = p[i];
                const auto& e = p[j];
                if ((a[1] > y) != (e[1] > y) && x < (e[0] - a[0]) * (y - a[1]) / (e[1] - a[1]) + a[0])
                    in = !in;
            }
            return in;
        }, alpha);
    }

    // A line of the given width with round ends.
    void Line(float ax, float ay, float bx, float by, float width, Rgb c, float alpha = 1)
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

    // Half 0 is background 1 (strip x 0..799), half 1 background 2. Pure white and magenta are
    // nudged off by one step: the first is the colour of an undrawn page, the second the sprites'
    // colour key, and neither may be mistaken for part of a background.
    TBitmap Half(int half) const
    {
        TBitmap bitmap(PageW, PageH);
        for (int y = 0; y < PageH; ++y) {
            std::uint32_t* row = bitmap.Row(y);
            for (int x = 0; x < PageW; ++x) {
                const Rgb c = At(half * PageW + x, y);
                auto channel = [](float v) {
                    return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
                };
                std::uint32_t pixel = channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
                if (pixel == 0xFFFFFF)
                    pixel = 0xFEFEFE;
                if (pixel == 0xFF00FF)
                    pixel = 0xFE00FE;
                row[x] = pixel;
            }
        }
        return bitmap;
    }

private:
    std::vector<Rgb> pixels_;
};

// ---------------------------------------------------------------------------------------------
// The landscape, back to front.

constexpr Rgb SkyTop = Hex(0x3E6FB8);
constexpr Rgb SkyMid = Hex(0x86B6E2);
constexpr Rgb Horizon = Hex(0xDCE6EA);
constexpr float SunX = 540, SunY = 78, SunR = 19;

Rgb SkyAt(float x, float y)
{
    Rgb c = y < 150 ? Mix(SkyTop, SkyMid, SmoothStep(y / 150)) : Mix(SkyMid, Horizon, SmoothStep((y - 150) / 110));
    const float dx = WrapDx(x, SunX), dy = y - SunY;
    const float d = std::sqrt(dx * dx + dy * dy);
    c = Mix(c, Hex(0xFFF1C8), 0.55f * std::exp(-d / 60) + 0.25f * std::exp(-d / 260));
    return c;
}

void DrawSky(TStrip& s)
{
    for (int y = 0; y < PageH; ++y)
        for (int x = 0; x < StripW; ++x)
            s.At(x, y) = SkyAt(static_cast<float>(x), static_cast<float>(y));
    s.Disc(SunX, SunY, SunR, Hex(0xFFF6D8));
}

void DrawCloud(TStrip& s, float cx, float cy, float width, int seed)
{
    const int puffs = 5 + static_cast<int>(Hash(0, seed) * 4);
    struct Puff {
        float x, y, r;
    };
    std::vector<Puff> list;
    for (int i = 0; i < puffs; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(puffs) - 0.5f;
        const float r = width * (0.16f + 0.12f * Hash(i, seed + 1)) * (1.0f - 1.2f * std::abs(t));
        list.push_back({cx + t * width * 0.95f, cy - r * 0.55f - 4 * Hash(i, seed + 2), std::max(r, 5.0f)});
    }
    const float reach = width * 0.7f;
    auto inside = [&](float x, float y) {
        if (y > cy + 2)
            return false;
        for (const Puff& p : list)
            if ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) < p.r * p.r)
                return true;
        return false;
    };
    auto paint = [&](float, float y) {
        const float t = std::clamp((y - (cy - width * 0.3f)) / (width * 0.32f), 0.0f, 1.0f);
        return Mix(Hex(0xF7F7F2), Hex(0xBFCADA), t * t);
    };
    s.Shade(cx - reach, cy - width * 0.6f, cx + reach, cy + 3, inside, paint, 0.93f);
}

void DrawClouds(TStrip& s)
{
    const float xs[] = {90, 300, 690, 905, 1140, 1330, 1520};
    const float ys[] = {60, 112, 62, 96, 58, 128, 84};
    const float ws[] = {120, 80, 150, 110, 170, 70, 130};
    for (int i = 0; i < 7; ++i)
        DrawCloud(s, xs[i], ys[i], ws[i], 40 + i * 7);
}

// The distant range: peaks, each with a sunlit and a shaded face cut by gullies, snow on the
// highest, drawn tallest first so the lower ones stand in front of them.
struct TPeak {
    float x, top, left, right, lean;
    int seed;
};

std::vector<TPeak> Peaks()
{
    std::vector<TPeak> peaks;
    const int count = 19;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) * StripW / count + 70 * (Hash(i, 1) - 0.5f);
        const float top = 104 + 96 * Hash(i, 2) * Hash(i, 3);
        peaks.push_back({x, top, 0.55f + 0.45f * Hash(i, 4), 0.6f + 0.5f * Hash(i, 5), 0.15f + 0.3f * Hash(i, 6), i});
    }
    std::sort(peaks.begin(), peaks.end(), [](const TPeak& a, const TPeak& b) { return a.top < b.top; });
    return peaks;
}

void DrawPeak(TStrip& s, const TPeak& p, float haze)
{
    constexpr float Foot = 268;
    const float reach = (Foot - p.top) / std::min(p.left, p.right) + 20;
    const Rgb lit = Hex(0xB2BED8), shade = Hex(0x6E7EA6), gully = Hex(0x5C6A92);
    const Rgb snowLit = Hex(0xF0F3F8), snowShade = Hex(0xAEBAD6);
    const float snowDepth = p.top < 150 ? 26 + 0.4f * (150 - p.top) : 0;
    for (int ix = static_cast<int>(p.x - reach); ix <= static_cast<int>(p.x + reach); ++ix) {
        const float fx = static_cast<float>(ix);
        const float dx = WrapDx(fx, p.x);
        const float jag = 5 * Fractal(fx, 160, 3, p.seed * 13 + 1) - 2.5f;
        const float ridge = p.top + std::abs(dx) * (dx < 0 ? p.left : p.right) + jag * std::min(1.0f, std::abs(dx) / 20);
        for (int y = std::max(0, static_cast<int>(std::floor(ridge))); y < static_cast<int>(Foot); ++y) {
            const float fy = static_cast<float>(y);
            const float down = fy - p.top;
            const float divide = p.x + p.lean * down + 6 * (Noise(fy, 200, p.seed * 13 + 2) - 0.5f) * std::min(1.0f, down / 30);
            const float side = SmoothStep((WrapDx(fx, divide) + 1.5f) / 3);
            // Gullies run down each face, roughly parallel to its outer edge.
            const float u = dx < 0 ? dx + down / p.left : dx - down / p.right;
            const float cut = Noise2(u * 3, fy * 0.15f, 400, p.seed * 13 + 3);
            Rgb c = Mix(lit, shade, side);
            c = Mix(c, gully, 0.55f * SmoothStep((cut - 0.55f) * 5) * (0.4f + 0.6f * side));
            const float snowEdge = snowDepth * (0.6f + 0.5f * Noise(u * 2, 800, p.seed * 13 + 4));
            if (down < snowEdge)
                c = Mix(c, Mix(snowLit, snowShade, side), std::clamp((snowEdge - down) / 2, 0.0f, 1.0f));
            c = Mix(c, Horizon, std::clamp(haze + 0.75f * SmoothStep((fy - 150) / 110), 0.0f, 0.9f));
            s.Blend(ix, y, c, std::clamp(fy + 1 - ridge, 0.0f, 1.0f));
        }
    }
}

void DrawFarMountains(TStrip& s)
{
    const std::vector<TPeak> peaks = Peaks();
    for (std::size_t i = 0; i < peaks.size(); ++i)
        DrawPeak(s, peaks[i], 0.25f * (1.0f - static_cast<float>(i) / static_cast<float>(peaks.size())));
}

// A wooded ridge between the mountains and the hills; its top is a row of small fir tips.
float NearBase(float x)
{
    return 246 - 34 * Fractal(x, 6, 4, 21) - 12 * (0.5f + 0.5f * Wave(x, 3, 4.0f));
}

float NearRidge(float x)
{
    const float cell = x / 7 + 40 * Noise(x, 50, 22);
    const float tip = std::abs(cell - std::floor(cell) - 0.5f) * 2;
    return NearBase(x) + 4 * tip * (0.6f + 0.4f * Noise(x, 800, 24));
}

void DrawNearMountains(TStrip& s)
{
    for (int x = 0; x < StripW; ++x) {
        const float fx = static_cast<float>(x);
        const float top = NearRidge(fx);
        const float slope = NearBase(fx + 4) - NearBase(fx - 4);
        for (int y = static_cast<int>(std::floor(top)); y < 290; ++y) {
            const float fy = static_cast<float>(y);
            const float tex = Noise2(fx, fy * 1.4f, 500, 23) * 0.6f + Noise2(fx, fy, 1600, 25) * 0.4f;
            const float light = std::clamp(0.5f - slope * 0.12f + 0.6f * (tex - 0.5f), 0.0f, 1.0f);
            Rgb c = Mix(Hex(0x3A645C), Hex(0x729886), light);
            c = Mix(c, Horizon, 0.32f + 0.3f * SmoothStep((fy - 215) / 60));
            s.Blend(x, y, c, std::clamp(fy + 1 - top, 0.0f, 1.0f));
        }
    }
}

// Trees: a trunk and a crown of overlapping discs, lit from the upper left. `haze` pulls the
// colours towards the horizon for trees far away.
void RoundTree(TStrip& s, float x, float base, float size, int seed, float haze)
{
    const Rgb trunk = Mix(Hex(0x5A4030), Horizon, haze);
    s.Rect(x - size * 0.07f, base - size * 0.55f, x + size * 0.07f, base, trunk);
    const float cy = base - size * 0.78f, r = size * 0.38f;
    struct Puff {
        float x, y, r;
    };
    const Puff puffs[] = {{x, cy - r * 0.35f, r},
                          {x - r * 0.6f, cy + r * 0.2f, r * 0.78f},
                          {x + r * 0.62f, cy + r * 0.25f, r * 0.74f},
                          {x + r * 0.1f, cy + r * 0.45f, r * 0.8f}};
    const Rgb dark = Hex(Hash(1, seed) < 0.5f ? 0x2F5A26 : 0x3A5E22);
    const Rgb light = Hex(Hash(1, seed) < 0.5f ? 0x7FB04A : 0x9AB848);
    auto inside = [&](float px, float py) {
        for (const Puff& p : puffs)
            if ((px - p.x) * (px - p.x) + (py - p.y) * (py - p.y) < p.r * p.r)
                return true;
        return false;
    };
    auto paint = [&](float px, float py) {
        const float lx = (px - (x - r * 0.5f)) / (r * 2.2f), ly = (py - (cy - r * 0.9f)) / (r * 2.2f);
        const float shade = std::clamp(1.0f - std::sqrt(lx * lx + ly * ly), 0.0f, 1.0f);
        const float leaf = Noise2(px, py, static_cast<int>(StripW / std::max(size * 0.12f, 1.5f)), seed);
        return Mix(Mix(dark, light, std::clamp(shade * 1.15f + (leaf - 0.5f) * 0.45f, 0.0f, 1.0f)), Horizon, haze);
    };
    s.Shade(x - r * 1.5f, cy - r * 1.4f, x + r * 1.5f, cy + r * 1.3f, inside, paint);
}

void Conifer(TStrip& s, float x, float base, float size, int seed, float haze)
{
    s.Rect(x - size * 0.05f, base - size * 0.2f, x + size * 0.05f, base, Mix(Hex(0x4A3426), Horizon, haze));
    const Rgb dark = Mix(Hex(0x1F4A2E), Horizon, haze), light = Mix(Hex(0x4E7E44), Horizon, haze);
    for (int tier = 0; tier < 3; ++tier) {
        const float t = static_cast<float>(tier);
        const float bottom = base - size * (0.15f + 0.26f * t), top = bottom - size * 0.48f;
        const float half = size * (0.3f - 0.07f * t);
        s.Polygon({{x, top}, {x + half, bottom}, {x - half, bottom}}, dark);
        s.Polygon({{x, top}, {x - half * 0.15f, bottom - 1}, {x - half * 0.95f, bottom - 1}},
                  Mix(dark, light, 0.6f + 0.4f * Hash(tier, seed)));
    }
}

// Rolling hills in front of the mountains, with their own scatter of small trees.
float HillRidge(float x)
{
    return 292 - 30 * Fractal(x, 5, 4, 31) - 8 * Wave(x, 4, 1.0f);
}

void DrawHills(TStrip& s)
{
    for (int x = 0; x < StripW; ++x) {
        const float fx = static_cast<float>(x);
        const float top = HillRidge(fx);
        for (int y = static_cast<int>(std::floor(top)); y < 340; ++y) {
            const float fy = static_cast<float>(y);
            const float tex = Noise2(fx, fy * 1.6f, 320, 33);
            Rgb c = Mix(Hex(0x6E9C50), Hex(0x8DB660), tex);
            c = Mix(c, Horizon, 0.22f * (1.0f - SmoothStep((fy - top) / 30)));
            s.Blend(x, y, c, std::clamp(fy + 1 - top, 0.0f, 1.0f));
        }
    }
    for (int i = 0; i < 70; ++i) {
        const float x = static_cast<float>(i) * StripW / 70 + 18 * Hash(i, 35);
        if (Hash(i, 36) < 0.35f)
            continue;
        const float base = HillRidge(x) + 4 + 14 * Hash(i, 37);
        const float size = 10 + 6 * Hash(i, 38);
        if (Hash(i, 39) < 0.5f)
            Conifer(s, x, base, size * 1.3f, i, 0.3f);
        else
            RoundTree(s, x, base, size, i, 0.3f);
    }
}

// A small castle on the hills above the village.
void DrawCastle(TStrip& s, float x)
{
    const float base = HillRidge(x) + 6;
    const Rgb stone = Mix(Hex(0x8C8478), Horizon, 0.25f), shade = Mix(Hex(0x6A645C), Horizon, 0.25f);
    const Rgb roof = Mix(Hex(0x8A3A2C), Horizon, 0.2f);
    s.Rect(x - 26, base - 22, x + 26, base, stone);
    s.Rect(x + 8, base - 22, x + 26, base, shade);
    for (int k = 0; k < 9; ++k)
        s.Rect(x - 26 + static_cast<float>(k) * 6, base - 25, x - 23 + static_cast<float>(k) * 6, base - 22, stone);
    const float towers[] = {-30, 30};
    for (float t : towers) {
        s.Rect(x + t - 6, base - 36, x + t + 6, base, t < 0 ? stone : shade);
        s.Polygon({{x + t - 8, base - 36}, {x + t + 8, base - 36}, {x + t, base - 50}}, roof);
    }
    s.Rect(x - 8, base - 46, x + 8, base - 20, stone);
    s.Rect(x + 2, base - 46, x + 8, base - 20, shade);
    s.Polygon({{x - 10, base - 46}, {x + 10, base - 46}, {x, base - 62}}, roof);
    s.Line(x, base - 62, x, base - 70, 1, Hex(0x4A3A30));
    s.Polygon({{x, base - 70}, {x + 7, base - 68}, {x, base - 66}}, Hex(0xC8402E));
    s.Rect(x - 3, base - 9, x + 3, base, Hex(0x3A302A));
    for (float wx : {-30.0f, 30.0f, -2.0f})
        s.Rect(x + wx - 1.5f, base - 30, x + wx + 1.5f, base - 26, Hex(0x3A302A));
}

// The fields between the hills and the road: rows that grow deeper towards the viewer, each cut
// into fields of their own widths, divided by hedges.
constexpr float FieldRows[] = {318, 327, 338, 352, 370};
constexpr int FieldRowCount = 4;

struct TFieldLook {
    Rgb base, stripe;
    float slant;
};

TFieldLook FieldLook(int row, int field)
{
    static const TFieldLook looks[] = {
        {Hex(0xD9BE62), Hex(0xC4A24A), 0.8f},  // ripe wheat
        {Hex(0x86B04E), Hex(0x6E9A40), -0.6f}, // young crop
        {Hex(0x9C7650), Hex(0x7E5C3C), 0.3f},  // ploughed
        {Hex(0x6FA448), Hex(0x7EB454), 0.0f},  // meadow
        {Hex(0xB7B45A), Hex(0x9E9C48), -1.1f}, // barley
        {Hex(0xA8B860), Hex(0x8EA04C), 1.4f},  // hay
    };
    return looks[static_cast<int>(Hash2(row, field, 51) * 6) % 6];
}

void DrawFields(TStrip& s)
{
    for (int row = 0; row < FieldRowCount; ++row) {
        const float top = FieldRows[row], bottom = FieldRows[row + 1];
        const float depth = (bottom - top) / 18;
        // Field boundaries: random widths scaled to fill the strip exactly, so the row wraps.
        std::vector<float> edges{0};
        for (int i = 0; i < 40; ++i)
            edges.push_back(edges.back() + 0.5f + Hash2(row, i, 52));
        const int count = 6 + row * 2;
        std::vector<float> cut;
        const float offset = Hash(row, 53) * StripW;
        for (int i = 0; i <= count; ++i)
            cut.push_back(offset + edges[static_cast<std::size_t>(i)] / edges[static_cast<std::size_t>(count)] * StripW);
        for (int f = 0; f < count; ++f) {
            const TFieldLook look = FieldLook(row, f);
            const float l = cut[static_cast<std::size_t>(f)], r = cut[static_cast<std::size_t>(f) + 1];
            const float period = 2.0f + 3.0f * depth;
            for (int x = static_cast<int>(std::floor(l)); x < static_cast<int>(std::ceil(r)); ++x)
                for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
                    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    const float stripe = 0.5f + 0.5f * std::sin((fx + look.slant * (fy - top) * 3) / period * Tau / 2);
                    const float tex = Noise2(fx, fy * 2, 800, 54 + row);
                    Rgb c = Mix(look.base, look.stripe, stripe * 0.7f);
                    c = Scale(c, 0.92f + 0.14f * tex);
                    c = Mix(c, Horizon, 0.12f * (1.0f - static_cast<float>(row) / FieldRowCount));
                    const float cover = std::clamp(std::min(fx + 1 - l, r - fx), 0.0f, 1.0f);
                    s.Blend(x, y, c, cover);
                }
        }
        // Hedges: along the top of the row and at every boundary, bumpy with small bushes.
        const Rgb hedge = Hex(0x3E6A30), hedgeLight = Hex(0x5E8A3E);
        for (int x = 0; x < StripW; ++x) {
            const float fx = static_cast<float>(x);
            const float h = 1.2f + depth * (1.5f + 2.0f * Noise(fx, 400, 55 + row));
            for (int y = static_cast<int>(top - h); y <= static_cast<int>(top); ++y)
                s.Blend(x, y, Mix(hedge, hedgeLight, Noise2(fx, static_cast<float>(y), 800, 56)),
                        std::clamp(static_cast<float>(y) + 1 - (top - h), 0.0f, 1.0f));
        }
        for (int f = 0; f < count; ++f) {
            const float x = cut[static_cast<std::size_t>(f)];
            s.Line(x, top, x - depth * 2, bottom, 1 + depth, hedge, 0.9f);
            if (Hash2(row, f, 57) < 0.55f)
                RoundTree(s, x + 2, top + 1, 9 + 8 * depth + 6 * Hash2(row, f, 58), row * 100 + f, 0.12f);
        }
    }
}

void House(TStrip& s, float x, float base, float w, float h, int seed)
{
    static const std::uint32_t walls[] = {0xE6D6B4, 0xD8C49A, 0xEADFC8, 0xC9B28E, 0xE0C8A8};
    static const std::uint32_t roofs[] = {0xA4442E, 0x8E3A2A, 0xB4583A, 0x6A5A58, 0x944A30};
    const Rgb wall = Hex(walls[static_cast<int>(Hash(0, seed) * 5)]);
    const Rgb roof = Hex(roofs[static_cast<int>(Hash(1, seed) * 5)]);
    const Rgb shade = Scale(wall, 0.78f);
    const float roofH = h * (0.6f + 0.3f * Hash(2, seed));
    // Gable end towards the viewer on the left, long side on the right.
    const float gable = w * 0.42f;
    s.Rect(x, base - h, x + gable, base, wall);
    s.Rect(x + gable, base - h, x + w, base, shade);
    s.Polygon({{x - 1, base - h}, {x + gable + 1, base - h}, {x + gable / 2, base - h - roofH}}, wall);
    s.Polygon({{x + gable / 2, base - h - roofH}, {x + w - gable / 2 + 1, base - h - roofH},
               {x + w + 1, base - h + 1}, {x + gable + 1, base - h + 1}},
              roof);
    s.Line(x + gable / 2, base - h - roofH, x - 1.5f, base - h + 1.5f, 1.6f, Scale(roof, 0.75f));
    s.Line(x + gable / 2, base - h - roofH, x + gable + 1.5f, base - h + 1.5f, 1.6f, Scale(roof, 0.75f));
    if (Hash(3, seed) < 0.7f) {
        const float cx = x + gable + (w - gable) * 0.7f;
        s.Rect(cx, base - h - roofH * 0.9f, cx + 3, base - h - roofH * 0.3f, Hex(0x7A5448));
    }
    const Rgb glass = Hex(0x3C4E66), frame = Hex(0x5A4436);
    s.Rect(x + gable * 0.38f, base - h * 0.48f, x + gable * 0.62f, base, frame);
    s.Rect(x + gable / 2 - 1.5f, base - h - roofH * 0.55f, x + gable / 2 + 1.5f, base - h - roofH * 0.3f, glass);
    const int windows = std::max(1, static_cast<int>((w - gable) / 9));
    for (int i = 0; i < windows; ++i) {
        const float wx = x + gable + (w - gable) * (static_cast<float>(i) + 0.5f) / static_cast<float>(windows);
        s.Rect(wx - 2, base - h * 0.72f, wx + 2, base - h * 0.35f, glass);
    }
}

void Church(TStrip& s, float x, float base)
{
    const Rgb wall = Hex(0xE2D8C4), shade = Hex(0xB8AE9C), roof = Hex(0x5E5A66), glass = Hex(0x3C4E66);
    s.Rect(x + 14, base - 24, x + 52, base, shade);
    s.Polygon({{x + 13, base - 24}, {x + 53, base - 24}, {x + 49, base - 36}, {x + 17, base - 36}}, roof);
    for (int i = 0; i < 3; ++i)
        s.Polygon({{x + 22 + 11.0f * static_cast<float>(i), base - 6}, {x + 26 + 11.0f * static_cast<float>(i), base - 6},
                   {x + 26 + 11.0f * static_cast<float>(i), base - 16}, {x + 24 + 11.0f * static_cast<float>(i), base - 19},
                   {x + 22 + 11.0f * static_cast<float>(i), base - 16}},
                  glass);
    s.Rect(x, base - 52, x + 15, base, wall);
    s.Rect(x + 10, base - 52, x + 15, base, shade);
    s.Polygon({{x - 2, base - 52}, {x + 17, base - 52}, {x + 7.5f, base - 80}}, roof);
    s.Line(x + 7.5f, base - 80, x + 7.5f, base - 88, 1.2f, Hex(0x6A5A40));
    s.Line(x + 5, base - 85.5f, x + 10, base - 85.5f, 1.2f, Hex(0x6A5A40));
    s.Disc(x + 7, base - 42, 3.2f, Hex(0x9A8A5A));
    s.Polygon({{x + 4, base}, {x + 4, base - 12}, {x + 7, base - 16}, {x + 10, base - 12}, {x + 10, base}}, Hex(0x5A4436));
}

void Windmill(TStrip& s, float x, float base)
{
    const Rgb wall = Hex(0xE4DACA), shade = Hex(0xB4A896), cap = Hex(0x7A4A34), sail = Hex(0xF0E8DA), wood = Hex(0x6A4C36);
    s.Polygon({{x - 13, base}, {x + 13, base}, {x + 8, base - 56}, {x - 8, base - 56}}, wall);
    s.Polygon({{x + 3, base}, {x + 13, base}, {x + 8, base - 56}, {x + 2, base - 56}}, shade);
    s.Polygon({{x - 10, base - 56}, {x + 10, base - 56}, {x + 6, base - 66}, {x - 6, base - 66}}, cap);
    s.Rect(x - 4, base - 14, x + 4, base, wood);
    s.Rect(x - 2.5f, base - 40, x + 2.5f, base - 33, Hex(0x3C4E66));
    const float hx = x, hy = base - 58;
    for (int k = 0; k < 4; ++k) {
        const float a = 0.45f + static_cast<float>(k) * Tau / 4;
        const float ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
        const float len = 40;
        s.Line(hx, hy, hx + ux * len, hy + uy * len, 1.6f, wood);
        const float near = 8, far = len - 1, width = 8;
        s.Polygon({{hx + ux * near + vx * 1.5f, hy + uy * near + vy * 1.5f},
                   {hx + ux * far + vx * 1.5f, hy + uy * far + vy * 1.5f},
                   {hx + ux * far + vx * width, hy + uy * far + vy * width},
                   {hx + ux * near + vx * width, hy + uy * near + vy * width}},
                  sail, 0.92f);
        for (int j = 1; j < 4; ++j) {
            const float d = near + (far - near) * static_cast<float>(j) / 4;
            s.Line(hx + ux * d + vx * 1.5f, hy + uy * d + vy * 1.5f, hx + ux * d + vx * width, hy + uy * d + vy * width,
                   0.8f, wood, 0.8f);
        }
    }
    s.Disc(hx, hy, 2.5f, wood);
}

// A pond that mirrors the sky; the sun's path glitters on it.
void Pond(TStrip& s, float cx, float cy, float rx, float ry)
{
    auto inside = [=](float x, float y) {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy < 1;
    };
    auto paint = [=](float x, float y) {
        const float depth = (y - (cy - ry)) / (2 * ry);
        Rgb c = Mix(Hex(0xA8C8E0), Hex(0x4E7AA8), depth);
        const float glint = Noise2(x * 0.5f, y * 3, 800, 61);
        if (std::abs(WrapDx(x, SunX)) < 18 + 10 * depth && glint > 0.62f)
            c = Mix(c, Hex(0xFFF0C0), 0.7f);
        else if (glint > 0.8f)
            c = Mix(c, Hex(0xD8E8F2), 0.5f);
        return c;
    };
    s.Fill(cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2, Hex(0x5E7E3E),
           [=](float x, float y) {
               const float dx = (x - cx) / (rx + 2), dy = (y - cy) / (ry + 2);
               return dx * dx + dy * dy < 1;
           });
    s.Shade(cx - rx, cy - ry, cx + rx, cy + ry, inside, paint);
    for (int i = 0; i < 9; ++i) {
        const float x = cx - rx * 0.9f + 2 * rx * 0.9f * Hash(i, 62);
        const float y = cy + ry * (0.2f + 0.6f * Hash(i, 63));
        if (std::abs(x - cx) / rx > 0.6f)
            s.Line(x, y, x + 1.5f * (Hash(i, 64) - 0.5f), y - 7 - 4 * Hash(i, 65), 1.2f, Hex(0x4E6E30));
    }
}

void DrawLandmarks(TStrip& s)
{
    // Background 1: the windmill, the pond under the sun, a wood across the join from 2 into 1.
    Windmill(s, 250, 336);
    Pond(s, 560, 346, 70, 9);
    for (int i = 0; i < 12; ++i) {
        const float x = 1520 + static_cast<float>(i) * 17 + 8 * Hash(i, 71);
        const float base = 350 + 14 * Hash(i, 72);
        if (Hash(i, 73) < 0.5f)
            Conifer(s, x, base, 30 + 14 * Hash(i, 74), 700 + i, 0.0f);
        else
            RoundTree(s, x, base, 26 + 10 * Hash(i, 74), 700 + i, 0.0f);
    }
    RoundTree(s, 330, 352, 34, 801, 0);
    RoundTree(s, 452, 356, 30, 802, 0);
    Conifer(s, 690, 358, 40, 803, 0);

    // Background 2: the castle above a village with its church, and an orchard.
    DrawCastle(s, 1180);
    const float houses[][4] = {{1010, 350, 26, 13}, {1046, 346, 22, 11}, {1098, 356, 30, 14}, {1200, 352, 28, 13},
                               {1238, 358, 24, 12}, {1275, 349, 26, 12}, {1140, 344, 20, 10}};
    // The church stands between the rows of houses: those further back first, then the nearer.
    int seed = 900;
    for (const auto& hs : houses)
        if (hs[1] < 352)
            House(s, hs[0], hs[1], hs[2], hs[3], seed++);
    Church(s, 1150, 354);
    for (const auto& hs : houses)
        if (hs[1] >= 352)
            House(s, hs[0], hs[1], hs[2], hs[3], seed++);
    for (int i = 0; i < 8; ++i)
        RoundTree(s, 1340 + static_cast<float>(i % 4) * 22 + 11 * static_cast<float>(i / 4),
                  352 + static_cast<float>(i / 4) * 10, 20, 950 + i, 0);
    RoundTree(s, 985, 360, 32, 960, 0);
}

// The road the units travel along, with a fence on its far side.
float RoadCentre(float x)
{
    return 402 + 3 * Wave(x, 2, 0.7f) + 1.5f * Wave(x, 5, 2.0f);
}

void DrawVerge(TStrip& s)
{
    for (int x = 0; x < StripW; ++x) {
        const float fx = static_cast<float>(x);
        for (int y = 370; y < PageH; ++y) {
            const float fy = static_cast<float>(y);
            const float t = (fy - 370) / (PageH - 370);
            const float tex = Noise2(fx, fy * 1.5f, 400, 81) * 0.6f + Noise2(fx, fy, 1600, 82) * 0.4f;
            Rgb c = Mix(Hex(0x72A448), Hex(0x4A7E32), t);
            c = Scale(c, 0.86f + 0.26f * tex);
            const float edge = 1.0f - SmoothStep((fy - 368) / 4);
            s.Blend(x, y, c, 1.0f - edge);
        }
    }
}

void DrawFence(TStrip& s)
{
    const Rgb wood = Hex(0x7A5A3E), dark = Hex(0x4E3828);
    const int posts = 64;
    for (int i = 0; i < posts; ++i) {
        const float x = static_cast<float>(i) * StripW / posts;
        const float base = RoadCentre(x) - 15;
        if (Hash(i, 91) < 0.18f)
            continue;
        s.Rect(x - 1.5f, base - 16, x + 1.5f, base, wood);
        s.Rect(x + 0.5f, base - 16, x + 1.5f, base, dark);
        if (Hash(i + 1, 91) >= 0.18f) {
            const float nx = x + static_cast<float>(StripW) / posts, nbase = RoadCentre(nx) - 15;
            s.Line(x, base - 12, nx, nbase - 12, 1.6f, wood);
            s.Line(x, base - 6, nx, nbase - 6, 1.6f, wood);
        }
    }
}

void DrawRoad(TStrip& s)
{
    for (int x = 0; x < StripW; ++x) {
        const float fx = static_cast<float>(x);
        const float c = RoadCentre(fx);
        const float half = 13 + 1.2f * Noise(fx, 400, 95);
        for (int y = static_cast<int>(c - half - 2); y <= static_cast<int>(c + half + 2); ++y) {
            const float fy = static_cast<float>(y);
            const float d = std::abs(fy - c);
            const float tex = Noise2(fx, fy * 2, 1600, 96);
            Rgb col = Mix(Hex(0xC8AC7C), Hex(0xA88C60), tex);
            const float rut = std::min(std::abs(fy - (c - 6)), std::abs(fy - (c + 6)));
            col = Mix(col, Hex(0x8E744E), 0.6f * (1.0f - SmoothStep(rut / 2.2f)));
            if (Hash2(x, y, 97) > 0.985f)
                col = Mix(col, Hex(0xE2D2B0), 0.8f);
            else if (Hash2(x, y, 98) > 0.985f)
                col = Mix(col, Hex(0x6E5A44), 0.7f);
            const float ragged = 1.5f * Noise2(fx, fy, 1600, 99);
            s.Blend(x, y, col, std::clamp(half + ragged - d, 0.0f, 1.0f));
        }
        // Grass on the centre ridge between the ruts.
        if (Hash(x, 100) < 0.35f)
            s.Line(fx + 0.5f, c + 1, fx + 0.5f, c - 1 - 2 * Hash(x, 101), 0.8f, Hex(0x7E9E50), 0.7f);
    }
}

// The grass at the front, with blades, flowers and a few stones.
void DrawForeground(TStrip& s)
{
    for (int x = 0; x < StripW; ++x) {
        const float fx = static_cast<float>(x);
        for (int k = 0; k < 3; ++k) {
            const float foot = 420 + 55 * Hash2(x, k, 111);
            const float len = 3 + 5 * Hash2(x, k, 112) * (foot - 410) / 65;
            const float lean = (Hash2(x, k, 113) - 0.5f) * 3;
            const Rgb c = Mix(Hex(0x3E6E2A), Hex(0x9CC860), Hash2(x, k, 114));
            s.Line(fx, foot, fx + lean, foot - len, 1.0f, c, 0.8f);
        }
        for (int k = 0; k < 2; ++k) {
            const float foot = RoadCentre(fx) - 14 + (k == 0 ? 0.0f : 29.0f);
            if (Hash2(x, k, 115) < 0.5f)
                s.Line(fx, foot + 1, fx + (Hash2(x, k, 116) - 0.5f) * 2, foot - 2 - 3 * Hash2(x, k, 117), 1.0f,
                       Mix(Hex(0x4E7E30), Hex(0x8EBC58), Hash2(x, k, 118)), 0.8f);
        }
    }
    static const std::uint32_t petals[] = {0xE84C3C, 0xF2D04A, 0xF0EEF4, 0x8A6CD8, 0xF08CB0};
    for (int i = 0; i < 420; ++i) {
        const float x = Hash(i, 121) * StripW, y = 424 + 50 * Hash(i, 122);
        const float r = 0.9f + 1.2f * (y - 424) / 50;
        s.Line(x, y + r, x, y + r * 3, 0.8f, Hex(0x3E6E2A));
        s.Disc(x, y, r, Hex(petals[static_cast<int>(Hash(i, 123) * 5)]));
    }
    for (int i = 0; i < 10; ++i) {
        const float x = Hash(i, 131) * StripW, y = 440 + 30 * Hash(i, 132), r = 4 + 5 * Hash(i, 133);
        s.Shade(x - r * 1.4f, y - r, x + r * 1.4f, y + r * 0.6f,
                [=](float px, float py) {
                    const float dx = (px - x) / (r * 1.4f), dy = (py - y) / r;
                    return dx * dx + dy * dy < 1 && py < y + r * 0.5f;
                },
                [=](float px, float py) {
                    return Mix(Hex(0xA8A298), Hex(0x6E6A62), std::clamp((px - x + r) / (3 * r) + (py - y + r) / (3 * r), 0.0f, 1.0f));
                });
    }
}

// A few birds far off in the sky.
void DrawBirds(TStrip& s)
{
    const float flock[][2] = {{360, 70}, {372, 64}, {381, 73}, {1250, 110}, {1262, 104}, {1420, 60}};
    for (const auto& b : flock) {
        const Rgb c = Hex(0x3A4458);
        s.Line(b[0] - 4, b[1] - 2, b[0], b[1], 1.1f, c);
        s.Line(b[0], b[1], b[0] + 4, b[1] - 2.5f, 1.1f, c);
    }
}

TStrip DrawStrip()
{
    TStrip s;
    DrawSky(s);
    DrawClouds(s);
    DrawBirds(s);
    DrawFarMountains(s);
    DrawNearMountains(s);
    DrawHills(s);
    DrawFields(s);
    DrawLandmarks(s);
    DrawVerge(s);
    DrawFence(s);
    DrawRoad(s);
    DrawForeground(s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// The unit: a rider on a galloping horse, in 16 colours with magenta as the key.

constexpr int UnitW = 60;
constexpr int UnitH = 41;

enum Ink : std::uint8_t {
    Key,
    Outline,
    HorseDark,
    Horse,
    HorseLight,
    Mane,
    Skin,
    Tunic,
    TunicDark,
    Steel,
    SteelLight,
    Cloak,
    CloakDark,
    Wood,
    Gold,
    Linen,
};

constexpr std::array<std::uint32_t, 16> UnitPalette = {
    0xFF00FF, 0x1E1812, 0x6A3C20, 0x94582E, 0xBC7C46, 0x2E1E16, 0xE8B48C, 0xC8302C,
    0x8A1E22, 0x8C949E, 0xC8D0D8, 0x2E58A8, 0x1E3A74, 0x8A6640, 0xE8C040, 0xEEE6D2,
};

// Even-odd rule.
bool InPolygon(const std::vector<std::array<float, 2>>& p, float x, float y)
{
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i][1] > y) != (p[j][1] > y) && x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
            in = !in;
    return in;
}

// The shapes a rider is drawn with, given in the sprite's pixel grid; the pen decides which of
// its cells a shape covers through Fill(ink, inside), inside taking a point of the drawing.
template <class Pen>
class TShapes {
public:
    void Ellipse(float cx, float cy, float rx, float ry, std::uint8_t ink)
    {
        static_cast<Pen*>(this)->Fill(ink, [=](float x, float y) {
            const float dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1;
        });
    }

    void Polygon(const std::vector<std::array<float, 2>>& p, std::uint8_t ink)
    {
        static_cast<Pen*>(this)->Fill(ink, [&p](float x, float y) { return InPolygon(p, x, y); });
    }

    // A stroke through the points, `width` wide.
    void Stroke(const std::vector<std::array<float, 2>>& p, float width, std::uint8_t ink)
    {
        const float r = width / 2;
        static_cast<Pen*>(this)->Fill(ink, [&p, r](float x, float y) {
            for (std::size_t i = 0; i + 1 < p.size(); ++i) {
                const float dx = p[i + 1][0] - p[i][0], dy = p[i + 1][1] - p[i][1];
                const float t = std::clamp(((x - p[i][0]) * dx + (y - p[i][1]) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                const float ex = x - p[i][0] - t * dx, ey = y - p[i][1] - t * dy;
                if (ex * ex + ey * ey <= r * r)
                    return true;
            }
            return false;
        });
    }
};

class TSprite : public TShapes<TSprite> {
public:
    TSprite() : px_(static_cast<std::size_t>(UnitW) * UnitH, Key) {}

    std::uint8_t At(int x, int y) const { return px_[static_cast<std::size_t>(y) * UnitW + x]; }
    void Set(int x, int y, std::uint8_t ink)
    {
        if (x >= 0 && x < UnitW && y >= 0 && y < UnitH)
            px_[static_cast<std::size_t>(y) * UnitW + x] = ink;
    }

    // Where the drawing's (0, 0) lies on the sprite.
    void SetOrigin(int x, int y)
    {
        originX_ = x;
        originY_ = y;
    }

    void Dot(int x, int y, std::uint8_t ink) { Set(x + originX_, y + originY_, ink); }

    template <class Inside>
    void Fill(std::uint8_t ink, Inside inside)
    {
        for (int y = 0; y < UnitH; ++y)
            for (int x = 0; x < UnitW; ++x)
                if (inside(static_cast<float>(x - originX_) + 0.5f, static_cast<float>(y - originY_) + 0.5f))
                    Set(x, y, ink);
    }

    // Rings the figure with a dark line, so it reads on sky and grass alike.
    void Outline()
    {
        TSprite copy = *this;
        for (int y = 0; y < UnitH; ++y)
            for (int x = 0; x < UnitW; ++x) {
                if (copy.At(x, y) != Key)
                    continue;
                bool touches = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 || dy == 0) && nx >= 0 && nx < UnitW && ny >= 0 && ny < UnitH &&
                            copy.At(nx, ny) != Key && copy.At(nx, ny) != Ink::Outline)
                            touches = true;
                    }
                if (touches)
                    Set(x, y, Ink::Outline);
            }
    }

    TSprite Mirrored() const
    {
        TSprite m;
        for (int y = 0; y < UnitH; ++y)
            for (int x = 0; x < UnitW; ++x)
                m.Set(UnitW - 1 - x, y, At(x, y));
        return m;
    }

private:
    std::vector<std::uint8_t> px_;
    int originX_ = 0;
    int originY_ = 0;
};

// Facing right. The far legs are darker so the gallop reads in depth. Drawn with any pen that
// fills shapes given in the sprite's pixel grid: the sprite itself, or a finer grid for the icon.
template <class Pen>
void DrawRider(Pen& s)
{
    s.SetOrigin(1, 2);
    // Far legs: the front one tucked, the hind one reaching under the belly.
    s.Stroke({{36, 26}, {38, 31}, {35, 34}}, 2.6f, HorseDark);
    s.Stroke({{35, 34}, {34, 35}}, 2.4f, Mane);
    s.Stroke({{22, 27}, {26, 31}, {29, 34}}, 2.6f, HorseDark);
    s.Stroke({{29, 34}, {30, 35.5f}}, 2.4f, Mane);
    // Tail.
    s.Stroke({{13, 18}, {9, 20}, {6, 24}, {4, 28}}, 3.2f, Mane);
    s.Stroke({{9, 21}, {5, 27}}, 1.4f, HorseDark);
    // Hindquarters, barrel, chest, neck, head.
    s.Ellipse(17, 22, 7.5f, 6.5f, Horse);
    s.Ellipse(26, 23, 11, 6, Horse);
    s.Ellipse(36, 21.5f, 6, 6, Horse);
    s.Polygon({{35, 17}, {41, 10}, {45, 8}, {47, 12}, {42, 21}, {37, 23}}, Horse);
    s.Polygon({{43, 8}, {46, 6}, {51, 11}, {54, 15}, {52, 17}, {49, 16}, {45, 13}}, Horse);
    s.Polygon({{44, 8}, {44.5f, 3.5f}, {47, 7}}, Horse);
    s.Ellipse(25, 26.5f, 10, 2, HorseDark);
    s.Ellipse(16, 18.5f, 5, 2, HorseLight);
    s.Ellipse(34, 18, 3, 1.5f, HorseLight);
    s.Stroke({{36, 16}, {40, 11}, {44, 7.5f}}, 2.2f, Mane);
    s.Stroke({{38, 15}, {36, 18}}, 1.6f, Mane);
    s.Dot(47, 10, Outline);
    s.Dot(52, 15, HorseDark);
    // Bridle.
    s.Stroke({{45, 9}, {49, 14}, {52, 14}}, 0.9f, Wood);
    // Near legs: the front one stretched forward, the hind one pushing back.
    s.Stroke({{39, 24}, {43, 28}, {47, 29}}, 3.2f, Horse);
    s.Stroke({{47, 29}, {50, 30}}, 2.4f, Linen);
    s.Stroke({{50, 30}, {51.5f, 31}}, 2.2f, Outline);
    s.Stroke({{14, 25}, {13, 30}, {9, 33}}, 3.4f, Horse);
    s.Stroke({{9, 33}, {6, 35}}, 2.4f, Mane);
    s.Stroke({{6, 35}, {4.5f, 36}}, 2.2f, Outline);
    // Saddle cloth and saddle.
    s.Polygon({{21, 16}, {31, 16}, {30, 25}, {22, 25}}, Cloak);
    s.Stroke({{22.5f, 24.5f}, {29.5f, 24.5f}}, 1.2f, Gold);
    s.Polygon({{21, 15}, {31, 15}, {30, 18}, {22, 18}}, Wood);
    // Rider: cloak flying back, tunic and belt, leg with boot, arm to the reins, head, helmet
    // and its plume.
    s.Polygon({{23, 7}, {26, 7}, {22, 15}, {11, 15}, {15, 11}}, CloakDark);
    s.Polygon({{23, 7}, {25, 8}, {21, 13}, {14, 13}}, Cloak);
    s.Polygon({{23, 7}, {28, 7}, {29.5f, 16}, {22, 16}}, Tunic);
    s.Stroke({{24, 8}, {23, 15}}, 1.2f, TunicDark);
    s.Stroke({{22.5f, 12.5f}, {29, 12.5f}}, 1.2f, Wood);
    s.Dot(26, 12, Gold);
    s.Stroke({{26, 16}, {28, 20}, {27, 23}}, 3.0f, TunicDark);
    s.Stroke({{26.5f, 22.5f}, {29, 23}}, 2.6f, Mane);
    s.Stroke({{27, 9}, {30, 13}, {34, 13}}, 2.0f, Tunic);
    s.Dot(35, 13, Skin);
    s.Dot(34, 12, Skin);
    s.Stroke({{35.5f, 13.5f}, {45, 10}}, 0.9f, Mane);
    s.Ellipse(26.5f, 4.5f, 2.6f, 2.8f, Skin);
    s.Polygon({{23.5f, 5}, {24.5f, 1.5f}, {27, 1}, {29.5f, 2.5f}, {29.5f, 4}, {26, 4}, {25, 6}}, Steel);
    s.Dot(26, 1, SteelLight);
    s.Dot(27, 1, SteelLight);
    s.Dot(28, 4, Outline);
    s.Stroke({{25, 1.5f}, {22, 1}, {18, 1.5f}, {16, 3.5f}}, 1.6f, Gold);
    s.Stroke({{22, 1.8f}, {18, 2.3f}}, 0.8f, Tunic);
    s.Outline();
}

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void WriteFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
{
    WriteWholeFile(fileName, bytes.data(), bytes.size());
}

// 4 bits a pixel, bottom-up, BI_RGB, a 40-byte header and a full 16-entry palette.
void WriteBmp4(const std::string& fileName, const TSprite& sprite)
{
    const std::uint32_t rowBytes = (UnitW * 4 + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    std::vector<std::uint8_t> b{'B', 'M'};
    Put32(b, offset + rowBytes * UnitH);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, UnitW);
    Put32(b, UnitH);
    Put16(b, 1);
    Put16(b, 4);
    Put32(b, 0);
    Put32(b, rowBytes * UnitH);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 16);
    Put32(b, 16);
    for (std::uint32_t c : UnitPalette)
        Put32(b, c);
    for (int y = UnitH - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < UnitW; ++x)
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(sprite.At(x, y) << (x % 2 == 0 ? 4 : 0));
        b.insert(b.end(), row.begin(), row.end());
    }
    WriteFile(fileName, b);
}

// ---------------------------------------------------------------------------------------------
// The icon at the sizes a desktop asks for beyond 32 x 32: the scene of the 32-pixel drawing in
// ui/TorvaniIcon.cpp, in that drawing's 32-unit grid, its colours and its rider, sampled 4 x 4
// times a pixel at any size.

constexpr int IconSizes[] = {48, 64, 128, 256};
constexpr float IconUnits = 32;
constexpr int IconSamples = 4;

// The rider on a fine grid of cells over the whole icon: drawing point (x, y) lands at icon units
// (Left + Scale * x, Top + Scale * y).
class TRiderInk : public TShapes<TRiderInk> {
public:
    static constexpr float Left = 1.2f, Top = 9.9f, Scale = 0.46f;

    explicit TRiderInk(int cells) : cells_(cells), ink_(static_cast<std::size_t>(cells) * cells, Key) {}

    std::uint8_t At(int x, int y) const { return ink_[static_cast<std::size_t>(y) * cells_ + x]; }

    // The grid places the drawing itself; the sprite's origin only shifts the sprite's pixels.
    void SetOrigin(int, int) {}

    // A sprite pixel: the unit square of the drawing at (x, y).
    void Dot(int x, int y, std::uint8_t ink)
    {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        Fill(ink, [=](float px, float py) { return px >= fx && px < fx + 1 && py >= fy && py < fy + 1; });
    }

    template <class Inside>
    void Fill(std::uint8_t ink, Inside inside)
    {
        const float unitsPerCell = IconUnits / static_cast<float>(cells_);
        for (int y = 0; y < cells_; ++y)
            for (int x = 0; x < cells_; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * unitsPerCell;
                const float v = (static_cast<float>(y) + 0.5f) * unitsPerCell;
                if (inside((u - Left) / Scale, (v - Top) / Scale))
                    ink_[static_cast<std::size_t>(y) * cells_ + x] = ink;
            }
    }

    // As the sprite's outline, one sprite pixel wide: every empty cell that near the figure.
    void Outline()
    {
        const std::vector<std::uint8_t> figure = ink_;
        const float reach = Scale * static_cast<float>(cells_) / IconUnits;
        const int r = static_cast<int>(std::ceil(reach));
        auto filled = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= cells_ || y >= cells_)
                return false;
            const std::uint8_t ink = figure[static_cast<std::size_t>(y) * cells_ + x];
            return ink != Key && ink != Ink::Outline;
        };
        for (int y = 0; y < cells_; ++y)
            for (int x = 0; x < cells_; ++x) {
                // Only the figure's edge can reach an empty cell.
                if (!filled(x, y) || (filled(x - 1, y) && filled(x + 1, y) && filled(x, y - 1) && filled(x, y + 1)))
                    continue;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= cells_ || ny >= cells_ ||
                            static_cast<float>(dx * dx + dy * dy) > reach * reach)
                            continue;
                        std::uint8_t& ink = ink_[static_cast<std::size_t>(ny) * cells_ + nx];
                        if (figure[static_cast<std::size_t>(ny) * cells_ + nx] == Key)
                            ink = Ink::Outline;
                    }
            }
    }

private:
    int cells_;
    std::vector<std::uint8_t> ink_;
};

// The icon's colours, named as in ui/TorvaniIcon.cpp.
constexpr Rgb IconSkyAbove = Hex(0x3E6FB8), IconSkyBelow = Hex(0x86B6E2), IconSun = Hex(0xF2D04A);
constexpr Rgb IconSnow = Hex(0xEEF1F6), IconLitRock = Hex(0xA9B6D2), IconShadedRock = Hex(0x6E7EA6);
constexpr Rgb IconGrass = Hex(0x3E6E2A), IconMeadow = Hex(0x72A448), IconSunlitGrass = Hex(0x9CC860);
constexpr Rgb IconRoad = Hex(0xC8AC7C), IconRuts = Hex(0x8E744E);

// Colours over the icon's cells, each given by a function of the point in icon units.
class TIconCanvas {
public:
    explicit TIconCanvas(int cells) : cells_(cells), rgb_(static_cast<std::size_t>(cells) * cells) {}

    template <class Painter>
    void Paint(Painter paint)
    {
        const float unitsPerCell = IconUnits / static_cast<float>(cells_);
        for (int y = 0; y < cells_; ++y)
            for (int x = 0; x < cells_; ++x) {
                Rgb& c = rgb_[static_cast<std::size_t>(y) * cells_ + x];
                c = paint((static_cast<float>(x) + 0.5f) * unitsPerCell, (static_cast<float>(y) + 0.5f) * unitsPerCell, c);
            }
    }

    void Put(const TRiderInk& rider)
    {
        for (int y = 0; y < cells_; ++y)
            for (int x = 0; x < cells_; ++x)
                if (rider.At(x, y) != Key)
                    rgb_[static_cast<std::size_t>(y) * cells_ + x] = Hex(UnitPalette[rider.At(x, y)]);
    }

    // Each pixel the mean of its samples.
    TBitmap Reduce(int samples) const
    {
        const int size = cells_ / samples;
        TBitmap bitmap(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                Rgb sum;
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx) {
                        const Rgb& c = rgb_[static_cast<std::size_t>(y * samples + sy) * cells_ + x * samples + sx];
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    }
                const Rgb mean = Scale(sum, 1.0f / static_cast<float>(samples * samples));
                auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
                bitmap.Row(y)[x] = channel(mean.r) << 16 | channel(mean.g) << 8 | channel(mean.b);
            }
        return bitmap;
    }

private:
    int cells_;
    std::vector<Rgb> rgb_;
};

// A mountain: a lit face left of the line down from its peak, a shaded one right of it, and snow
// down to a ragged line.
void IconMountain(TIconCanvas& canvas, const std::vector<std::array<float, 2>>& outline, float peakX, float peakY,
                  float snowDepth)
{
    canvas.Paint([&](float u, float v, Rgb c) {
        if (!InPolygon(outline, u, v))
            return c;
        const bool shaded = u > peakX + 0.45f * (v - peakY);
        const float snowLine = peakY + snowDepth + 0.5f * std::sin(u * 2.3f) + 0.3f * std::sin(u * 5.1f);
        if (v < snowLine)
            return shaded ? IconLitRock : IconSnow;
        return shaded ? IconShadedRock : IconLitRock;
    });
}

TBitmap DrawIcon(int size)
{
    const int cells = size * IconSamples;
    TIconCanvas canvas(cells);
    canvas.Paint([](float, float v, Rgb) { return Mix(IconSkyAbove, IconSkyBelow, SmoothStep((v - 4.5f) / 4)); });
    canvas.Paint([](float u, float v, Rgb c) {
        const float d = std::hypot(u - 25.4f, v - 5.6f);
        return d < 3.1f ? IconSun : Mix(c, Hex(0xF8E8A8), 0.35f * std::exp(-(d - 3.1f) * 1.5f));
    });
    IconMountain(canvas, {{17.5f, 20}, {26.6f, 9.6f}, {37, 20}}, 26.6f, 9.6f, 2.0f);
    IconMountain(canvas, {{-7, 20}, {10.6f, 4.6f}, {24, 18.5f}, {24, 20}}, 10.6f, 4.6f, 3.4f);
    canvas.Paint([](float u, float v, Rgb c) {
        const float meadow = 18.8f + 0.35f * std::sin(u * 0.55f + 1);
        if (v < meadow)
            return c;
        if (v < 23)
            return std::sin(u * 0.8f + v * 1.7f) > 0.55f ? IconSunlitGrass : IconMeadow;
        if (v < 27) {
            const bool rut = (std::abs(v - 23.9f) < 0.3f || std::abs(v - 25.8f) < 0.3f) && std::sin(u * 1.4f) > -0.4f;
            return rut ? IconRuts : IconRoad;
        }
        if (v < 28)
            return IconMeadow;
        return IconGrass;
    });
    struct Flower {
        float u, v;
        std::uint32_t colour;
    };
    const Flower flowers[] = {{2.5f, 29.5f, 0x9CC860}, {4.5f, 30.5f, 0xC8302C}, {7.5f, 29.5f, 0x9CC860},
                              {10.5f, 30.5f, 0xF2D04A}, {13.5f, 29.5f, 0x9CC860}, {16.5f, 30.5f, 0xE8B48C},
                              {20.5f, 29.5f, 0x9CC860}, {23.5f, 30.5f, 0xC8302C}, {26.5f, 29.5f, 0x9CC860},
                              {29.5f, 30.5f, 0xF2D04A}};
    canvas.Paint([&](float u, float v, Rgb c) {
        for (const Flower& f : flowers)
            if (std::hypot(u - f.u, v - f.v) < 0.45f)
                return Hex(f.colour);
        return c;
    });
    TRiderInk rider(cells);
    DrawRider(rider);
    canvas.Put(rider);
    return canvas.Reduce(IconSamples);
}

// ---------------------------------------------------------------------------------------------
// PNG, as desktops want their icons: 8-bit RGB, its zlib stream made of stored blocks, which
// every reader takes and which need no compressor here.

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBig32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBig32(png, Crc32(png.data() + start, png.size() - start));
}

std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap)
{
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < bitmap.Height(); ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t pixel = bitmap.Row(y)[x];
            raw.insert(raw.end(), {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                   static_cast<std::uint8_t>(pixel)});
        }
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        zlib.push_back(at + length == raw.size() ? 1 : 0); // the last block says so
        Put16(zlib, static_cast<std::uint32_t>(length));
        Put16(zlib, static_cast<std::uint32_t>(~length & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0; // Adler-32 of the uncompressed bytes
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, b << 16 | a);

    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(bitmap.Width()));
    PutBig32(header, static_cast<std::uint32_t>(bitmap.Height()));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

void WritePng(const std::string& fileName, const TBitmap& bitmap)
{
    WriteFile(fileName, EncodePng(bitmap));
}

// ---------------------------------------------------------------------------------------------
// The Windows icon file: the 32 x 32 drawing as it is, in its 16 colours, and the scene drawn
// again at 16, 24 and 48 pixels in 32 bits and at 256 as PNG, as Windows keeps its largest.

// An image of an icon file: the info header with the height of colour and mask together, the
// colour rows bottom-up, then the mask rows, all clear (every pixel opaque).
std::vector<std::uint8_t> IconBitmap(const TBitmap& bitmap, int bitCount)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<std::uint32_t> palette;
    if (bitCount == 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::find(palette.begin(), palette.end(), bitmap.Row(y)[x]) == palette.end())
                    palette.push_back(bitmap.Row(y)[x]);
        if (palette.size() > 16)
            throw Exception("The icon has more than 16 colours");
        palette.resize(16, 0);
    }
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * bitCount + 31) / 32 * 4;
    const std::uint32_t maskBytes = (static_cast<std::uint32_t>(w) + 31) / 32 * 4;
    std::vector<std::uint8_t> b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    Put32(b, static_cast<std::uint32_t>(2 * h));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bitCount));
    Put32(b, 0);
    Put32(b, (rowBytes + maskBytes) * static_cast<std::uint32_t>(h));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(bitCount == 4 ? 16 : 0));
    Put32(b, 0);
    for (std::uint32_t c : palette)
        Put32(b, c);
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t pixel = bitmap.Row(y)[x];
            if (bitCount == 4) {
                const auto index = static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), pixel) - palette.begin());
                row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(index << (x % 2 == 0 ? 4 : 0));
            } else {
                const std::uint32_t opaque = pixel | 0xFF000000u;
                for (int k = 0; k < 4; ++k)
                    row[static_cast<std::size_t>(4 * x + k)] = static_cast<std::uint8_t>(opaque >> (8 * k));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    b.resize(b.size() + maskBytes * static_cast<std::uint32_t>(h), 0);
    return b;
}

void WriteIco(const std::string& fileName)
{
    struct Image {
        int size, bitCount;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Image> images;
    for (int size : {16, 24, 32, 48, 256}) {
        if (size == 32)
            images.push_back({size, 4, IconBitmap(TorvaniIcon(), 4)});
        else if (size == 256)
            images.push_back({size, 24, EncodePng(DrawIcon(size))});
        else
            images.push_back({size, 32, IconBitmap(DrawIcon(size), 32)});
    }
    std::vector<std::uint8_t> b;
    Put16(b, 0);
    Put16(b, 1); // an icon, not a cursor
    Put16(b, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& image : images) {
        b.push_back(static_cast<std::uint8_t>(image.size % 256)); // 0 means 256
        b.push_back(static_cast<std::uint8_t>(image.size % 256));
        b.push_back(static_cast<std::uint8_t>(image.bitCount == 4 ? 16 : 0));
        b.push_back(0);
        Put16(b, 1);
        Put16(b, static_cast<std::uint32_t>(image.bitCount));
        Put32(b, static_cast<std::uint32_t>(image.bytes.size()));
        Put32(b, offset);
        offset += static_cast<std::uint32_t>(image.bytes.size());
    }
    for (const Image& image : images)
        b.insert(b.end(), image.bytes.begin(), image.bytes.end());
    WriteFile(fileName, b);
}

} // namespace

int main(int argc, char** argv)
{
    const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::fputs("usage: torvani-art OUTDIR | torvani-art --icons OUTDIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[argc - 1];
    try {
        if (icons) {
            WritePng(dir + "/torvani-32.png", TorvaniIcon());
            for (int size : IconSizes)
                WritePng(dir + "/torvani-" + std::to_string(size) + ".png", DrawIcon(size));
            return 0;
        }
        const TStrip strip = DrawStrip();
        for (int half = 0; half < 2; ++half) {
            TBitmap bitmap = strip.Half(half);
            WriteBmp24(dir + "/BG" + std::to_string(half + 1) + ".bmp", bitmap.Pixels());
        }
        TSprite right;
        DrawRider(right);
        WriteBmp4(dir + "/UnitR.bmp", right);
        WriteBmp4(dir + "/UnitL.bmp", right.Mirrored());
        WriteIco(dir + "/torvani.ico");
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
