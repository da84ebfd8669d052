#include "platform/x11/Display.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>

namespace {

// A loaded server refuses a connection now and then for a moment: the connect fails with EAGAIN
// while its queue of clients waiting to be accepted is full, or the server drops the connection
// as it is set up (ECONNRESET; under Xvfb with its CPU busy, every second connection opened right
// after another). It takes the next attempt a little later. A server that is not there at all
// (ENOENT, ECONNREFUSED) is not waited for.
constexpr auto RefusedFor = std::chrono::seconds(5);
constexpr auto RetryAfter = std::chrono::milliseconds(20);

// The serial of the first request not yet flushed when the last flush was made.
unsigned long flushedUpTo = 0;

bool RefusedForAMoment(int error)
{
    return error == EAGAIN || error == ECONNRESET;
}

Display* Connect()
{
    const auto deadline = std::chrono::steady_clock::now() + RefusedFor;
    while (true) {
        errno = 0;
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (!RefusedForAMoment(errno) || std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(RetryAfter);
    }
}

} // namespace

bool OpenDisplay()
{
    if (fl_display != nullptr)
        return true;
    // Opened here rather than by FLTK, which ends the process when it cannot, and handed over:
    // one connection, so a busy server is asked only once.
    Display* display = Connect();
    if (display == nullptr)
        return false;
    fl_open_display(display);
    return true;
}

void SetWindowNames(Window window, const std::string& name, const std::string& iconName)
{
    Xutf8SetWMProperties(fl_display, window, name.c_str(), iconName.c_str(), nullptr, 0, nullptr, nullptr,
                         nullptr);
}

void Flush()
{
    XFlush(fl_display);
    flushedUpTo = XNextRequest(fl_display);
}

void FlushIfAsked()
{
    if (XNextRequest(fl_display) != flushedUpTo)
        Flush();
}
