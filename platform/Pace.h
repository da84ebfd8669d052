// The screen's pace, where the program keeps it: a drawing held on the screen for one refresh, so
// that it is seen (flicker mode's erase and paint), and frames shown one a refresh (--vsync). A
// window's refresh clock times a hold where it has one and the window is in view; a timer at the
// display's refresh rate times it everywhere else, so that a window out of sight, or on a window
// system with no clock, keeps the pace as well, and no mode that keeps a pace spins.
#pragma once

#include <chrono>

class TRefreshClock;

// Where a window system tells no refresh rate.
constexpr double DefaultRefreshRate = 60.0;

// The timer's rate: the window system's refresh rate, or the default where it tells none.
double TimerRate();

class TPace {
public:
    using Clock = std::chrono::steady_clock;

    // What is on the screen now is to stay there until the next refresh of `clock` (null: the
    // timer's next tick). Where the clock waits for a refresh already (a page shown at the
    // refresh), that one is held for. `shownAtRefresh`: the clock was just given the page to show
    // at its next refresh, so it waits for it, and is not asked, which would read the connection.
    void Hold(TRefreshClock* clock, bool shownAtRefresh = false);
    // Returns once the hold under way, if any, has had its refresh. A clock that sends no word in
    // time (a window that went out of view meanwhile) is given up for the timer.
    void Settle();
    // The clock is going: a hold on it is kept by the timer instead.
    void Forget(const TRefreshClock* clock);

    // The loop's part: a frame has run; and, after each pass over the events, whether frames
    // keep a pace now. A paced frame that nothing held (its window is out of view, or in flicker
    // mode gets no repaint) is held by the timer, so that it is not followed at once by the next.
    void FrameRan() { heldSinceFrame_ = false, frameRan_ = true; }
    void EndOfPass(bool framesKeepAPace);

    // How long a clock may keep a hold waiting before the timer takes over.
    static constexpr std::chrono::milliseconds Patience{100};

private:
    void AwaitTick();

    TRefreshClock* clock_ = nullptr;
    bool holding_ = false;
    bool heldSinceFrame_ = false;
    bool frameRan_ = false;
};

// The program's one pace.
TPace& Pace();
