#include "tools/art/Rider.h"

namespace Art {

void TSprite::Set(int x, int y, std::uint8_t ink)
{
    if (x >= 0 && x < UnitW && y >= 0 && y < UnitH)
        px_[static_cast<std::size_t>(y) * UnitW + x] = ink;
}

void TSprite::Outline()
{
    const TSprite copy = *this;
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

TSprite TSprite::Mirrored() const
{
    TSprite m;
    for (int y = 0; y < UnitH; ++y)
        for (int x = 0; x < UnitW; ++x)
            m.Set(UnitW - 1 - x, y, At(x, y));
    return m;
}

} // namespace Art
