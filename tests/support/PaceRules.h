// What keeping the pace means, wherever frames are timed: in this process through a probe, by
// the frames tool's own count, by a compositor's record of its repaints or of what it presented.
// Every window system is held to the same rules; a test of its own may hold it tighter, never
// looser. They hold on a machine whose every CPU is busy.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

namespace pace {

// Paced at the refresh: never faster than the refreshes, but for the clocks' disagreement; on a
// loaded machine a frame may miss a refresh, but a wait of two refreshes a frame would halve it.
constexpr double MostOfTheRefresh = 1.05;
constexpr double FewestOfTheRefresh = 0.6;

// Of one core, while a paced program waits for its refreshes asleep, where spinning would take it
// all: a page handed to the display without a copy leaves it idle nearly all the time; one
// converted and sent each frame, a few milliseconds' work, still most of the time.
constexpr double MostProcessorShareHandingOver = 0.10;
constexpr double MostProcessorShareCopying = 0.50;

inline ::testing::AssertionResult NoFasterThanTheRefresh(double perSecond, double refresh)
{
    if (perSecond <= refresh * MostOfTheRefresh)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << perSecond << " a second, faster than the refreshes (" << refresh
                                         << " Hz)";
}

inline ::testing::AssertionResult PacedAtTheRefresh(double perSecond, double refresh)
{
    if (!NoFasterThanTheRefresh(perSecond, refresh))
        return NoFasterThanTheRefresh(perSecond, refresh);
    if (perSecond > refresh * FewestOfTheRefresh)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << perSecond << " a second, far slower than the refreshes (" << refresh
                                         << " Hz): more than one refresh waited a frame";
}

inline ::testing::AssertionResult AsleepWhileWaiting(double processorSeconds, double wallSeconds, double mostShare)
{
    if (processorSeconds < wallSeconds * mostShare)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << processorSeconds << " s of processor time in " << wallSeconds
                                         << " s, more than " << mostShare << " of a core";
}

// Out of view: the frames keep the pace they had at the refreshes in view, and draw nothing.
inline ::testing::AssertionResult OutOfViewKeepsThePaceAndDrawsNothing(double perSecond, double refresh,
                                                                       std::size_t drawings)
{
    if (drawings != 0)
        return ::testing::AssertionFailure() << drawings << " drawings on a window out of view";
    return PacedAtTheRefresh(perSecond, refresh);
}

} // namespace pace
