#include "platform/wayland/RefreshClock.h"

#include <algorithm>

#include <wayland-client.h>

#include "platform/Pace.h"
#include "platform/wayland/WaylandWindowSystem.h"

namespace {

// Refresh periods a callback may keep us waiting before the window counts as out of view.
constexpr int StallPeriods = 3;
// A callback asked for this soon after the last one came was asked for back to back: the time
// between the two is one refresh period.
constexpr std::chrono::milliseconds BackToBack{4};
// Intervals measured before a rate is told: a window's first callbacks may come in a burst.
constexpr int FewestIntervals = 5;

} // namespace

TFrameClock::TFrameClock(wl_surface* surface, void (*request)(void*), void* window)
    : surface_(surface), wrapper_(static_cast<wl_surface*>(wl_proxy_create_wrapper(surface))), request_(request),
      window_(window)
{
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), Wayland().PaceQueue);
}

TFrameClock::~TFrameClock()
{
    if (callback_ != nullptr)
        wl_callback_destroy(callback_);
    wl_proxy_wrapper_destroy(wrapper_);
}

void TFrameClock::Committing()
{
    static const wl_callback_listener listener{Done};
    const Clock::time_point now = Clock::now();
    if (callback_ != nullptr)
        wl_callback_destroy(callback_);
    else
        askedSince_ = now;
    lastAsked_ = now;
    callback_ = wl_surface_frame(wrapper_);
    wl_callback_add_listener(callback_, &listener, this);
    waiting_ = true;
}

void TFrameClock::Done(void* data, wl_callback* callback, std::uint32_t)
{
    auto& clock = *static_cast<TFrameClock*>(data);
    wl_callback_destroy(callback);
    if (callback != clock.callback_)
        return;
    const Clock::time_point now = Clock::now();
    const bool inTime = now - clock.askedSince_ <= clock.Period() * StallPeriods;
    clock.lastInTime_ = inTime;
    const bool backToBack = clock.lastAsked_ - clock.lastDone_ <= BackToBack && inTime;
    // Two answers in a row to callbacks asked for at once, in view: one period apart.
    if (backToBack && clock.lastWasBackToBack_ && clock.lastDone_ != Clock::time_point{}) {
        clock.intervals_[clock.measured_ % clock.intervals_.size()] = now - clock.lastDone_;
        ++clock.measured_;
        const int count = std::min<int>(clock.measured_, static_cast<int>(clock.intervals_.size()));
        std::array<Clock::duration, 15> sorted = clock.intervals_;
        std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.begin() + count);
        const double seconds = std::chrono::duration<double>(sorted[count / 2]).count();
        if (seconds > 0 && clock.measured_ >= FewestIntervals) {
            clock.rate_ = 1.0 / seconds;
            Wayland().MeasuredRate(clock.rate_);
        }
    }
    clock.lastWasBackToBack_ = true;
    clock.lastDone_ = now;
    clock.callback_ = nullptr;
    clock.waiting_ = false;
}

TFrameClock::Clock::duration TFrameClock::Period() const
{
    const double rate = rate_ > 0 ? rate_ : DefaultRefreshRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

bool TFrameClock::Stalled() const
{
    return callback_ != nullptr && Clock::now() - askedSince_ > Period() * StallPeriods;
}

// A callback still outstanding answers at the refresh that shows the last commit, the next one to
// come; one given up on may never answer, and a commit asks for another.
void TFrameClock::RequestRefresh()
{
    if (callback_ == nullptr || Stalled())
        request_(window_);
    waiting_ = true;
}

bool TFrameClock::Waiting()
{
    if (waiting_)
        Wayland().ReadEvents(0);
    return waiting_;
}

bool TFrameClock::AwaitRefresh(Clock::time_point deadline)
{
    while (waiting_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            // Given up: a late answer must not end a later wait.
            waiting_ = false;
            lastWasBackToBack_ = false;
            return false;
        }
        Wayland().ReadEvents(static_cast<int>(left.count()) + 1);
    }
    return true;
}
