#include "ScreenSampler.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

namespace {

// Shares of grey at or below which a sample is a page, at or above which it is the erase.
constexpr double PageCeiling = 0.02;
constexpr double EraseFloor = 0.98;

} // namespace

TScreenState ClassifyScreen(const TBitmap& shot, TColor windowColour)
{
    const long pixels = static_cast<long>(shot.Width()) * shot.Height();
    if (pixels == 0)
        return TScreenState::Mixed;
    long grey = 0;
    for (int y = 0; y < shot.Height(); ++y)
        grey += std::count(shot.Row(y), shot.Row(y) + shot.Width(), windowColour);
    const double share = static_cast<double>(grey) / static_cast<double>(pixels);
    if (share <= PageCeiling)
        return TScreenState::Page;
    return share >= EraseFloor ? TScreenState::Erased : TScreenState::Mixed;
}

double TScreenTally::Share(TScreenState state) const
{
    const int count = state == TScreenState::Page ? Page : state == TScreenState::Erased ? Erased : Mixed;
    return Total() > 0 ? static_cast<double>(count) / Total() : 0.0;
}

void TScreenTally::Add(TScreenState state)
{
    ++(state == TScreenState::Page ? Page : state == TScreenState::Erased ? Erased : Mixed);
}

std::string TScreenTally::Describe() const
{
    char text[128];
    std::snprintf(text, sizeof text, "erased %.1f %%, picture %.1f %%, mixed %.1f %% of %d shots",
                  100 * Share(TScreenState::Erased), 100 * Share(TScreenState::Page), 100 * Share(TScreenState::Mixed),
                  Total());
    return text;
}

TScreenTally SampleScreen(const std::function<TBitmap()>& take, TColor windowColour, int count,
                          std::chrono::microseconds maxGap, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> gap(0, maxGap.count());
    TScreenTally tally;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
        tally.Add(ClassifyScreen(take(), windowColour));
    }
    return tally;
}
