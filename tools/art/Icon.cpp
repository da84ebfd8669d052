#include "tools/art/Icon.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/art/Noise.h"
#include "tools/art/Paint.h"
#include "tools/art/Rider.h"
#include "tools/art/Writers.h"
#include "ui/TorvaniIcon.h"

namespace Art {
namespace {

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
                bitmap.Row(y)[x] = Packed(Scale(sum, 1.0f / static_cast<float>(samples * samples)));
            }
        return bitmap;
    }

private:
    int cells_;
    std::vector<Rgb> rgb_;
};

// A mountain: a lit face left of the line down from its peak, a shaded one right of it, and snow
// down to a ragged line.
void IconMountain(TIconCanvas& canvas, const TPoints& outline, float peakX, float peakY,
                  float snowDepth)
{
    canvas.Paint([&](float u, float v, Rgb c) {
        if (!InPolygon(outline, u, v))
            return c;
        const bool shaded = u > peakX + 0.45f * (v - peakY);
        const float snowLine = peakY + snowDepth + 0.5f * std::sin(u * 2.3f) + 0.3f * std::sin(u * 5.1f);
        if (v < snowLine)
            return shaded ? Hex(IconColour::LitRock) : Hex(IconColour::Snow);
        return shaded ? Hex(IconColour::ShadedRock) : Hex(IconColour::LitRock);
    });
}

} // namespace

TBitmap DrawIcon(int size)
{
    const int cells = size * IconSamples;
    TIconCanvas canvas(cells);
    canvas.Paint([](float, float v, Rgb) {
        return Mix(Hex(IconColour::SkyAbove), Hex(IconColour::SkyBelow), SmoothStep((v - 4.5f) / 4));
    });
    canvas.Paint([](float u, float v, Rgb c) {
        const float d = std::hypot(u - 25.4f, v - 5.6f);
        return d < 3.1f ? Hex(IconColour::Sun) : Mix(c, Hex(0xF8E8A8), 0.35f * std::exp(-(d - 3.1f) * 1.5f));
    });
    IconMountain(canvas, {{17.5f, 20}, {26.6f, 9.6f}, {37, 20}}, 26.6f, 9.6f, 2.0f);
    IconMountain(canvas, {{-7, 20}, {10.6f, 4.6f}, {24, 18.5f}, {24, 20}}, 10.6f, 4.6f, 3.4f);
    canvas.Paint([](float u, float v, Rgb c) {
        const float meadow = 18.8f + 0.35f * std::sin(u * 0.55f + 1);
        if (v < meadow)
            return c;
        if (v < 23)
            return std::sin(u * 0.8f + v * 1.7f) > 0.55f ? Hex(IconColour::SunlitGrass) : Hex(IconColour::Meadow);
        if (v < 27) {
            const bool rut = (std::abs(v - 23.9f) < 0.3f || std::abs(v - 25.8f) < 0.3f) && std::sin(u * 1.4f) > -0.4f;
            return rut ? Hex(IconColour::Ruts) : Hex(IconColour::Road);
        }
        if (v < 28)
            return Hex(IconColour::Meadow);
        return Hex(IconColour::Grass);
    });
    struct Flower {
        float u, v;
        std::uint32_t colour;
    };
    const Flower flowers[] = {{2.5f, 29.5f, IconColour::SunlitGrass}, {4.5f, 30.5f, IconColour::Tunic},
                              {7.5f, 29.5f, IconColour::SunlitGrass}, {10.5f, 30.5f, IconColour::Sun},
                              {13.5f, 29.5f, IconColour::SunlitGrass}, {16.5f, 30.5f, IconColour::Face},
                              {20.5f, 29.5f, IconColour::SunlitGrass}, {23.5f, 30.5f, IconColour::Tunic},
                              {26.5f, 29.5f, IconColour::SunlitGrass}, {29.5f, 30.5f, IconColour::Sun}};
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

void WriteWindowsIcon(const std::string& fileName)
{
    std::vector<TIcoImage> images;
    for (int size : {16, 24, 32, 48, 256}) {
        if (size == 32)
            images.push_back({size, 4, IcoBitmap(TorvaniIcon(), 4)});
        else if (size == 256)
            images.push_back({size, 24, EncodePng(DrawIcon(size))});
        else
            images.push_back({size, 32, IcoBitmap(DrawIcon(size), 32)});
    }
    WriteIco(fileName, images);
}

} // namespace Art
