#include "platform/Pace.h"

#include <thread>

#include "platform/WindowSystem.h"
#include "platform/WindowSystemChoice.h"

void TPace::Hold(TRefreshClock* clock, bool shownAtRefresh)
{
    if (clock != nullptr && !shownAtRefresh && !clock->Waiting())
        clock->RequestRefresh();
    clock_ = clock;
    holding_ = true;
    heldSinceFrame_ = true;
}

void TPace::Settle()
{
    if (!holding_)
        return;
    holding_ = false;
    if (clock_ != nullptr && clock_->AwaitRefresh(Clock::now() + Patience))
        return;
    AwaitTick();
}

void TPace::Forget(const TRefreshClock* clock)
{
    if (clock_ == clock)
        clock_ = nullptr;
}

TRefreshClock::~TRefreshClock()
{
    Pace().Forget(this);
}

void TPace::EndOfPass(bool framesKeepAPace)
{
    if (frameRan_ && !heldSinceFrame_ && framesKeepAPace)
        Hold(nullptr);
    frameRan_ = false;
}

// The next tick of a clock at the refresh rate, counted from the steady clock's epoch, so that the
// ticks stay evenly spaced however long each frame took.
void TPace::AwaitTick()
{
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / TimerRate()));
    const Clock::duration now = Clock::now().time_since_epoch();
    const Clock::time_point tick((now / period + 1) * period);
    // Until the tick has come: some runtimes' sleeps end a little early, and the next wait would
    // then take the same tick again.
    TWindowSystem* system = WindowSystemInUse();
    while (Clock::now() < tick)
        if (system == nullptr || !system->SleepUntil(tick))
            std::this_thread::sleep_until(tick);
}

double TimerRate()
{
    const TWindowSystem* system = WindowSystemInUse();
    return system != nullptr && system->RefreshRate() > 0 ? system->RefreshRate() : DefaultRefreshRate;
}

TPace& Pace()
{
    static TPace pace;
    return pace;
}
