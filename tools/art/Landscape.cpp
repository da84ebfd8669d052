#include "tools/art/Landscape.h"

#include <cstdint>
#include <vector>

namespace Art {
namespace {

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

} // namespace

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

} // namespace Art
