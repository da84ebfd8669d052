#include "platform/x11/X11WindowSystem.h"

#include <chrono>

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/x11/Display.h"
#include "platform/x11/ShmPage.h"

namespace {

TX11WindowSystem* connected = nullptr;

// FLTK's timers, and events still unread on the connection, wait at most this long between frames.
constexpr std::chrono::milliseconds FullCheckInterval{4};

} // namespace

std::unique_ptr<TWindowSystem> ConnectX11(std::string& why)
{
    if (!OpenDisplay()) {
        const std::string name = XDisplayName(nullptr);
        why = name.empty() ? "Cannot open display" : "Cannot open display " + name;
        return nullptr;
    }
    auto system = std::make_unique<TX11WindowSystem>();
    connected = system.get();
    return system;
}

TX11WindowSystem& X11()
{
    return *connected;
}

// The loop asks between every two frames. Most of the time nothing is waiting: no event read off
// the connection but the puts' completions (every flush reads what has come), no window to
// repaint. Fl::check would still poll the connection and walk its timers, so it runs only when
// there is something, or when it has not run for a while. What we asked of the server goes out
// either way, but the put flushes itself, and a frame that asked nothing more is not flushed again.
void TX11WindowSystem::DispatchPending()
{
    static std::chrono::steady_clock::time_point lastFullCheck;
    const auto now = std::chrono::steady_clock::now();
    TShmPage::TakeQueuedCompletions(fl_display);
    if (XQLength(fl_display) == 0 && Fl::damage() == 0 && now - lastFullCheck < FullCheckInterval) {
        FlushIfAsked();
        return;
    }
    lastFullCheck = now;
    Fl::check();
}

void TX11WindowSystem::WaitForEvents()
{
    Fl::wait();
}

std::string TX11WindowSystem::PageTransport() const
{
    return TShmPage::Usable(fl_display, *fl_visual) ? "a ring of MIT-SHM segments, each put awaited by its completion"
                       : "plain puts through the toolkit (no MIT-SHM)";
}
