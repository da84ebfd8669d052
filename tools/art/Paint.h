// What every picture here is painted with: colours that mix in floating point, and the even-odd
// test for a point in a polygon.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Art {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

constexpr Rgb Hex(std::uint32_t c)
{
    return {static_cast<float>((c >> 16) & 255), static_cast<float>((c >> 8) & 255), static_cast<float>(c & 255)};
}

inline Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb Scale(Rgb a, float k)
{
    return {a.r * k, a.g * k, a.b * k};
}

// As a pixel, 0xRRGGBB, each channel rounded and held to 0..255.
inline std::uint32_t Packed(Rgb c)
{
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

using TPoints = std::vector<std::array<float, 2>>;

// Even-odd rule.
bool InPolygon(const TPoints& p, float x, float y);

} // namespace Art
