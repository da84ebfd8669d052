// A window's refresh clock on frame callbacks: every commit of the window asks for one, and the
// compositor answers when it is a good time to draw the next frame, after the refresh that took
// the commit to the screen. A window out of sight gets them slowly (mutter, a few a second) or not
// at all (kwin); one asked for and not answered within a few refresh periods says the window is
// out of view, and the common layer's timer paces until the next comes.
#pragma once

#include <array>
#include <chrono>

#include "platform/WindowSystem.h"

struct wl_callback;
struct wl_surface;

class TFrameClock : public TRefreshClock {
public:
    // `request` commits the window with nothing new but a frame callback.
    TFrameClock(wl_surface* surface, void (*request)(void*), void* window);
    ~TFrameClock() override;

    void RequestRefresh() override;
    bool Waiting() override;
    bool AwaitRefresh(Clock::time_point deadline) override;
    std::string Name() const override { return "Wayland frame callbacks"; }

    // Before each commit of the surface: that commit asks for the callback, which supersedes any
    // asked for before it.
    void Committing();
    // No callback is outstanding: the last commit has had its refresh.
    bool Answered() const { return callback_ == nullptr; }
    // A callback has been outstanding for longer than a window in view waits for one.
    bool Stalled() const;
    // The window is out of view: a callback is stalled, or the last came late, as a compositor
    // answers a minimised window now and then (mutter, a few a second), until one asked for at
    // once comes promptly again.
    bool OutOfView() const { return Stalled() || Doubting(); }
    // The last callback came late: the next, asked for at once, says whether the window is back.
    bool Doubting() const { return !lastInTime_; }
    // The rate the callbacks have come at, while asked for back to back; 0 before it is known.
    double Rate() const { return rate_; }

private:
    static void Done(void* data, wl_callback* callback, std::uint32_t time);
    Clock::duration Period() const;

    wl_surface* surface_;
    wl_surface* wrapper_; // the surface on the pace queue, so that its callbacks come there
    void (*request_)(void*);
    void* window_;
    wl_callback* callback_ = nullptr;
    bool waiting_ = false;
    Clock::time_point askedSince_{}; // when the callback outstanding was first asked for
    Clock::time_point lastAsked_{};
    Clock::time_point lastDone_{};
    bool lastWasBackToBack_ = false;
    std::array<Clock::duration, 15> intervals_{};
    int measured_ = 0;
    double rate_ = 0;
    bool lastInTime_ = true; // the last callback came within the stall's bound
};
