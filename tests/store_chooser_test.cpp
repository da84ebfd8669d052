#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {

using namespace std::chrono_literals;
using Clock = TStoreChooser::Clock;

// A machine on which a frame takes one time written through the cache and another written straight
// to memory; the times may change with the frame, as where the processes run changes.
using FrameCost = std::function<Clock::duration(long frame, bool streaming)>;

struct Outcome {
    long streamed = 0;  // frames written straight to memory
    bool streamingAtEnd = false;
};

Outcome Simulate(const FrameCost& cost, long frames, long countFrom = 0)
{
    TStoreChooser chooser;
    Clock::time_point now{1s};
    Outcome run;
    for (long frame = 0; frame < frames; ++frame) {
        const bool streaming = chooser.Streaming();
        if (frame >= countFrom)
            run.streamed += streaming;
        now += cost(frame, streaming);
        chooser.Presented(now);
    }
    run.streamingAtEnd = chooser.Streaming();
    return run;
}

FrameCost Fixed(Clock::duration cached, Clock::duration streamed)
{
    return [=](long, bool streaming) { return streaming ? streamed : cached; };
}

constexpr long Frames = 20 * TStoreChooser::Interval;
// A trial costs this many frames of every interval in the slower way.
constexpr long TrialFrames = TStoreChooser::Settle + TStoreChooser::Sample;

TEST(StoreChooser, SettlesOnTheFasterWayAndOnlyTriesTheOtherNowAndThen)
{
    struct Case {
        const char* name;
        FrameCost cost;
        bool streams;
    };
    const Case cases[] = {
        {"StreamingFaster", Fixed(110us, 70us), true},
        {"CachedFaster", Fixed(45us, 75us), false},
        // Within the noise: no reason to leave the cache.
        {"AboutEqual", Fixed(50us, 48us), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Simulate(c.cost, Frames);
        EXPECT_EQ(run.streamingAtEnd, c.streams);
        const long slower = c.streams ? Frames - run.streamed : run.streamed;
        EXPECT_LE(slower, (Frames / TStoreChooser::Interval + 1) * TrialFrames);
    }
}

TEST(StoreChooser, FollowsTheMachineWhenItChanges)
{
    // Streaming pays for the first half, the cache for the second.
    const FrameCost cost = [](long frame, bool streaming) {
        const bool early = frame < Frames / 2;
        return streaming == early ? 60us : 100us;
    };
    const Outcome second = Simulate(cost, Frames, Frames / 2 + TStoreChooser::Interval + TrialFrames);
    EXPECT_FALSE(second.streamingAtEnd);
    EXPECT_LE(second.streamed, (Frames / 2 / TStoreChooser::Interval + 1) * TrialFrames);
    // The first trial comes early, and streaming stays until the machine changes.
    const long from = TrialFrames + TStoreChooser::Sample;
    const Outcome first = Simulate(cost, Frames / 2, from);
    EXPECT_TRUE(first.streamingAtEnd);
    EXPECT_GE(first.streamed, Frames / 2 - from - (Frames / 2 / TStoreChooser::Interval + 1) * TrialFrames);
}

TEST(StoreChooser, OneFrameThatWaitedDoesNotDecide)
{
    // Streaming is slower, but one frame of each trial stalls for long in the cached way's sample.
    const FrameCost cost = [](long frame, bool streaming) {
        if (!streaming && frame % TStoreChooser::Interval == TStoreChooser::Interval - 5)
            return Clock::duration(5ms);
        return streaming ? Clock::duration(80us) : Clock::duration(50us);
    };
    const Outcome run = Simulate(cost, Frames);
    EXPECT_FALSE(run.streamingAtEnd);
    EXPECT_LE(run.streamed, (Frames / TStoreChooser::Interval + 1) * TrialFrames);
}

} // namespace
