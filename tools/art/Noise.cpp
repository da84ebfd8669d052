#include "tools/art/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Art {
namespace {

std::uint32_t Scramble(std::uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

} // namespace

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

float Wave(float x, int k, float phase)
{
    return std::sin(Tau * static_cast<float>(k) * x / StripW + phase);
}

float Noise(float x, int cells, int seed)
{
    const float u = x * static_cast<float>(cells) / StripW;
    const float f = std::floor(u);
    const int i = static_cast<int>(f);
    const float a = Hash(((i % cells) + cells) % cells, seed);
    const float b = Hash((((i + 1) % cells) + cells) % cells, seed);
    return a + (b - a) * SmoothStep(u - f);
}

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

} // namespace Art
