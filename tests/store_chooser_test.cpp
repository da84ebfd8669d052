// The store chooser's rule, fed compose times: no clock of the machine is read.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace {

using namespace std::chrono_literals;
using Clock = TStoreChooser::Clock;
using TTrial = TStoreChooser::TTrial;

// A machine on which a frame takes one time to compose written through the cache and another
// written straight to memory; the times may change with the frame, as where the processes run
// changes.
using FrameCost = std::function<Clock::duration(long frame, bool streaming)>;

struct Outcome {
    std::vector<bool> streaming; // the way of every frame
    std::vector<TTrial> trials;

    long Streamed(long from, long to) const
    {
        long n = 0;
        for (long frame = from; frame < to; ++frame)
            n += streaming[static_cast<std::size_t>(frame)];
        return n;
    }
    // The first frame from `from` on that is written the given way; the frame count if none.
    long FirstFrom(long from, bool way) const
    {
        for (long frame = from; frame < static_cast<long>(streaming.size()); ++frame)
            if (streaming[static_cast<std::size_t>(frame)] == way)
                return frame;
        return static_cast<long>(streaming.size());
    }
};

Outcome Simulate(const FrameCost& cost, long frames)
{
    TStoreChooser chooser;
    Outcome run;
    chooser.OnTrial = [&](const TTrial& trial) { run.trials.push_back(trial); };
    for (long frame = 0; frame < frames; ++frame) {
        const bool streaming = chooser.Streaming();
        run.streaming.push_back(streaming);
        chooser.Composed(cost(frame, streaming));
    }
    return run;
}

FrameCost Fixed(Clock::duration cached, Clock::duration streamed)
{
    return [=](long, bool streaming) { return streaming ? streamed : cached; };
}

// Up to a tenth either way, the same for every run.
Clock::duration Jitter(Clock::duration d, long frame)
{
    const std::uint32_t h = static_cast<std::uint32_t>(frame) * 2654435761u;
    return d + d * static_cast<int>(h % 21) / 100 - d / 10;
}

constexpr long Frames = 20 * TStoreChooser::Interval;
// A trial costs this many frames in the other way.
constexpr long TrialFrames = TStoreChooser::Settle + TStoreChooser::Sample;
// The trials a run of Frames may hold with no change of the machine: one an interval, and after
// the switch to the faster way the rechecks of the way left, at doubling gaps up to an interval.
constexpr long SteadyTrials = Frames / TStoreChooser::Interval + 8;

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
        // Within the noise: no reason to leave the cache, nor to try the other way more often.
        {"AboutEqual", [](long f, bool s) { return Jitter(s ? 48us : 50us, f); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Simulate(c.cost, Frames);
        EXPECT_EQ(run.streaming.back(), c.streams);
        const long streamed = run.Streamed(0, Frames);
        EXPECT_LE(c.streams ? Frames - streamed : streamed, SteadyTrials * TrialFrames + TrialFrames);
        EXPECT_LE(static_cast<long>(run.trials.size()), SteadyTrials);
    }
}

// The store way changes no wait: a frame's compose time is all the chooser sees, and the way it
// picks is the one that composes faster however long each frame waited before.
TEST(StoreChooser, FollowsTheMachineWithinAFewSamplesWhenItChanges)
{
    // Streaming pays for the first half, the cache for the second, then streaming again.
    constexpr long Third = Frames / 3;
    const FrameCost cost = [](long frame, bool streaming) {
        const bool streamingPays = frame < Third || frame >= 2 * Third;
        return streaming == streamingPays ? 60us : 100us;
    };
    const Outcome run = Simulate(cost, Frames);
    // The way in use composes clearly slower than the other was last seen to: no interval waits.
    const long soon = TStoreChooser::Sample + 2 * TrialFrames;
    EXPECT_LE(run.FirstFrom(Third, false) - Third, soon);
    EXPECT_LE(run.FirstFrom(2 * Third, true) - 2 * Third, soon);
    EXPECT_LE(run.Streamed(Third + soon, 2 * Third), SteadyTrials * TrialFrames);
    EXPECT_LE(Frames - 2 * Third - soon - run.Streamed(2 * Third + soon, Frames), SteadyTrials * TrialFrames);
}

// The cache is the faster way throughout, but for a while every cached frame composes slowly (a
// reader on another cache, a busy neighbour): the chooser takes to streaming, and once the slow
// phase is over it comes back within a few rechecks, not on the next interval's trial only.
TEST(StoreChooser, ComesBackFromAWayTakenInASlowPhase)
{
    struct Case {
        const char* name;
        long from, to; // the slow phase
    };
    const Case cases[] = {
        {"AtTheStart", 0, TrialFrames + TStoreChooser::Sample},
        {"Short", 5000, 5200},
        {"Long", 5000, 5000 + 3 * TStoreChooser::Interval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameCost cost = [&](long frame, bool streaming) {
            if (streaming)
                return Clock::duration(80us);
            return frame >= c.from && frame < c.to ? Clock::duration(300us) : Clock::duration(50us);
        };
        const Outcome run = Simulate(cost, Frames);
        const long wrongAt = run.FirstFrom(c.from, true);
        ASSERT_LT(wrongAt, c.to + TrialFrames) << "the slow phase did not make streaming look faster";
        // Back within twice the phase's length (the recheck gaps double while it lasts), plus a
        // recheck and its trial.
        const long backBy = c.to + (c.to - c.from) + TStoreChooser::Recheck + 2 * TrialFrames;
        const long backAt = run.FirstFrom(c.to, false);
        EXPECT_LE(backAt, backBy);
        EXPECT_LE(run.Streamed(backAt, Frames), SteadyTrials * TrialFrames);
        // The trace shows the wrong choice and the way back: a trial of streaming that stayed,
        // then a trial of the cache that stayed.
        bool wrong = false, back = false;
        for (const TTrial& trial : run.trials) {
            wrong = wrong || (trial.Streaming && trial.Kept);
            back = back || (wrong && !trial.Streaming && trial.Kept);
        }
        EXPECT_TRUE(wrong && back);
    }
}

TEST(StoreChooser, OneFrameThatWaitedDoesNotDecide)
{
    // Streaming is slower, but one frame in every few of the cache's stalls for long.
    const FrameCost cost = [](long frame, bool streaming) {
        if (!streaming && frame % 7 == 0)
            return Clock::duration(5ms);
        return streaming ? Clock::duration(80us) : Clock::duration(50us);
    };
    const Outcome run = Simulate(cost, Frames);
    EXPECT_FALSE(run.streaming.back());
    EXPECT_LE(run.Streamed(0, Frames), SteadyTrials * TrialFrames);
}

} // namespace
