#include <chrono>

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/WindowSystem.h"
#include "platform/fltk/Present.h"
#include "platform/fltk/ShmPage.h"

namespace {

// FLTK's timers, and events still unread on the connection, wait at most this long between frames.
constexpr std::chrono::milliseconds FullCheckInterval{4};

std::chrono::steady_clock::time_point lastFullCheck;

// A frame shown in step with the screen, or a drawing held for a refresh, is waited for here,
// before the next frame and before the toolkit may repaint: asleep on the connection. What comes
// meanwhile, a close request too, is handled as soon as the refresh has come.
void AwaitRefresh()
{
    if (fl_display != nullptr && TPresent::AnyWaiting())
        TPresent::WaitForAll(fl_display);
}

} // namespace

// The loop asks between every two frames. Most of the time nothing is waiting: no event read off
// the connection but the puts' completions (every flush reads what has come), no window to
// repaint. Fl::check would still poll the connection and walk its timers, so it runs only when
// there is something, or when it has not run for a while. What we asked of the server goes out
// either way.
void DispatchPendingMessages()
{
    RethrowKeptException();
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
    RethrowKeptException();
}

void WaitForMessage()
{
    Fl::wait();
    RethrowKeptException();
}
