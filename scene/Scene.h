// The scene: a strip of two backgrounds scrolling left and ten sprite slots crossing it. All
// motion is counted in frames; positions are single-precision floats, truncated toward zero when
// they become pixels.
#pragma once

#include <cstdint>

#include "platform/Forms.h"

struct TUnitSprite {
    float X;
    float Y;
    float Speed;
    TPicture* Picture;
    bool Active;
};

constexpr int UnitCount = 10;

extern const float ScrollSpeed;
extern float ScrollPos;
extern TPicture* BackPicture1;
extern TPicture* BackPicture2;
extern TUnitSprite Units[UnitCount];

// The page the scene draws on. The window that owns the page component sets it when it builds it.
extern TImage* ScenePage;

// Draws both backgrounds for the current ScrollPos on a page W pixels wide.
void DrawBackground(int W);
// Moves the strip on by ScrollSpeed. The position is kept within one period of the strip (2 W),
// which changes no drawn position and keeps a float able to take the next half-pixel step.
void AdvanceScroll(int W);

// One step of one slot: an inactive slot spawns, an active one moves, is drawn, and may retire.
void StepUnit(TUnitSprite& slot);

// The scene's random source: 0 .. n - 1, and 0 for n = 0 (which draws nothing).
std::int32_t RandomInt(std::int32_t n);
extern std::uint64_t RandomState;
constexpr std::uint64_t RandomInitialState = 22695478;
