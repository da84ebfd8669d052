// The program's icon: a rider galloping along a road below snow-capped mountains.
#pragma once

#include <array>

#include "platform/Graphics.h"

// The icon's 16 colours. The 32 x 32 drawing is made of these alone, and torvani-art paints the
// same scene with them at the larger sizes, so every size shows the same colours.
namespace IconColour {
constexpr TColor Outline = 0x1E1812; // and mane and hooves
constexpr TColor SkyAbove = 0x3E6FB8;
constexpr TColor SkyBelow = 0x86B6E2;
constexpr TColor Sun = 0xF2D04A; // and the plume
constexpr TColor Snow = 0xEEF1F6;
constexpr TColor LitRock = 0xA9B6D2; // and snow in shade
constexpr TColor ShadedRock = 0x6E7EA6;
constexpr TColor Grass = 0x3E6E2A; // in front
constexpr TColor Meadow = 0x72A448;
constexpr TColor SunlitGrass = 0x9CC860;
constexpr TColor Road = 0xC8AC7C;
constexpr TColor Ruts = 0x8E744E;
constexpr TColor Horse = 0x94582E;
constexpr TColor Tunic = 0xC8302C;
constexpr TColor Face = 0xE8B48C;
constexpr TColor Cloak = 0x2E58A8;
} // namespace IconColour

// A new 32 x 32 bitmap of the icon, drawn with 16 colours.
TBitmap TorvaniIcon();
