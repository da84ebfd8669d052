#include "scene/Scene.h"

namespace {

// A sprite is out of play once its left edge leaves this band; the spawn bands lie beyond it.
constexpr float RetireLeft = -60.0f;
constexpr float RetireRight = 810.0f;

void Spawn(TUnitSprite& slot)
{
    const std::int32_t direction = RandomInt(2);
    // Double precision on purpose: in float some speeds come out one unit off in the last place.
    const double speed = (RandomInt(10) * 0.3333333333333333 + 3.0) * 0.5;
    if (direction != 0) {
        slot.Speed = static_cast<float>(-speed);
        slot.X = static_cast<float>(RandomInt(100) + 800);
    } else {
        slot.Speed = static_cast<float>(speed);
        slot.X = static_cast<float>(-(RandomInt(100) + 60));
    }
    slot.Y = static_cast<float>(RandomInt(ScenePage->Height() - 40));

    delete slot.Picture;
    slot.Picture = new TPicture;
    // Read at every spawn, so that a replaced file takes effect at once.
    slot.Picture->LoadFromFile(slot.Speed > 0 ? "UnitR.bmp" : "UnitL.bmp");
    slot.Picture->Bitmap()->SetTransparent(true);
    slot.Picture->Bitmap()->SetTransparentColor(clFuchsia);
    slot.Active = true;
}

void Move(TUnitSprite& slot)
{
    slot.X = static_cast<float>((static_cast<double>(slot.Speed) - ScrollSpeed) + slot.X);
    ScenePage->Canvas()->Draw(static_cast<int>(slot.X), static_cast<int>(slot.Y), slot.Picture->Graphic());
    if (slot.X < RetireLeft || slot.X > RetireRight)
        slot.Active = false;
}

} // namespace

void StepUnit(TUnitSprite& slot)
{
    if (slot.Active)
        Move(slot);
    else
        Spawn(slot);
}
