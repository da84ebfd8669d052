// The unit: a rider on a galloping horse, 60 x 41 in 16 colours with magenta as the key, and the
// shapes it is drawn with. The drawing takes any pen, so the icon draws the same rider on its
// finer grid.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/art/Paint.h"

namespace Art {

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

    void Polygon(const TPoints& p, std::uint8_t ink)
    {
        static_cast<Pen*>(this)->Fill(ink, [&p](float x, float y) { return InPolygon(p, x, y); });
    }

    // A stroke through the points, `width` wide.
    void Stroke(const TPoints& p, float width, std::uint8_t ink)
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
    // Row by row from the top, one palette index a pixel.
    const std::vector<std::uint8_t>& Pixels() const { return px_; }
    void Set(int x, int y, std::uint8_t ink);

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
    void Outline();

    TSprite Mirrored() const;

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

} // namespace Art
