#include "scene/Scene.h"

#include <cmath>

const float ScrollSpeed = 0.5f;
float ScrollPos = 0.0f;
TPicture* BackPicture1 = nullptr;
TPicture* BackPicture2 = nullptr;
TUnitSprite Units[UnitCount] = {};
TImage* ScenePage = nullptr;

void DrawBackground(int W)
{
    // The sums are formed in double: in float they round differently near the top of the range.
    const double strip = static_cast<double>(W) + static_cast<double>(ScrollPos);
    const std::int64_t a = static_cast<std::int64_t>(strip);
    const std::int64_t b = static_cast<std::int64_t>(strip - W);
    const std::int64_t period = 2 * std::int64_t{W};
    TCanvas* page = ScenePage->Canvas();
    page->Draw(static_cast<int>(W - a % period), 0, BackPicture1->Graphic());
    page->Draw(static_cast<int>(W - b % period), 0, BackPicture2->Graphic());
}

void AdvanceScroll(int W)
{
    ScrollPos = static_cast<float>(std::fmod(static_cast<double>(ScrollPos) + ScrollSpeed, 2.0 * W));
}
