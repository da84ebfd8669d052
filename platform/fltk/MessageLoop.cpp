#include <chrono>

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/Forms.h"
#include "platform/WindowSystem.h"
#include "platform/fltk/Present.h"
#include "platform/fltk/ShmPage.h"

namespace {

// FLTK's timers, and events still unread on the connection, wait at most this long between frames.
constexpr std::chrono::milliseconds FullCheckInterval{4};

std::chrono::steady_clock::time_point lastFullCheck;

// How long the next frame waits for the last one's refresh at most: a window out of sight may
// get none.
constexpr std::chrono::milliseconds RefreshPatience{100};

// A frame shown in step with the screen, or a drawing held for a refresh, is waited for here,
// before the next frame: asleep in the toolkit's wait, which handles what comes meanwhile, so the
// window can still be closed.
void AwaitRefresh()
{
    if (!TPresent::AnyWaiting())
        return;
    TPresent::TakeAllEvents();
    const auto deadline = std::chrono::steady_clock::now() + RefreshPatience;
    while (TPresent::AnyWaiting() && !Application->Terminated()) {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        Fl::wait(left);
        TPresent::TakeAllEvents();
    }
}

} // namespace

// The loop asks between every two frames. Most of the time nothing is waiting: no event read off
// the connection but the puts' completions (every flush reads what has come), no window to
// repaint. Fl::check would still poll the connection and walk its timers, so it runs only when
// there is something, or when it has not run for a while. What we asked of the server goes out
// either way.
void DispatchPendingMessages()
{
    AwaitRefresh();
    const auto now = std::chrono::steady_clock::now();
    if (fl_display != nullptr)
        TShmPage::TakeQueuedCompletions(fl_display);
    if (fl_display != nullptr && XQLength(fl_display) == 0 && Fl::damage() == 0 &&
        now - lastFullCheck < FullCheckInterval) {
        XFlush(fl_display);
        return;
    }
    lastFullCheck = now;
    Fl::check();
}

void WaitForMessage()
{
    Fl::wait();
}
