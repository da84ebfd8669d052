// The Present extension's clock for one window: drawings shown at the screen's next refresh, and
// a word back when they are. Its events come on a queue of their own, apart from the toolkit's,
// and are taken whenever we wait or ask.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <X11/Xlib.h>

struct xcb_connection_t;
struct xcb_special_event;

class TPresent {
public:
    // Null when the server has no Present extension.
    static std::unique_ptr<TPresent> Create(Display* display, Window window);
    ~TPresent();
    TPresent(const TPresent&) = delete;
    TPresent& operator=(const TPresent&) = delete;

    // Shows a whole pixmap at (x, y) of the window at the next refresh, in step with it, so that
    // it never tears. The pixmap must stay as it is until Idle reports it.
    void ShowPixmap(Pixmap pixmap, int x, int y);
    // Asks for a word at the next refresh, for drawings made some other way.
    void NotifyNextRefresh();
    // True until the last ShowPixmap or NotifyNextRefresh has been carried out.
    bool Waiting() const { return waiting_ != 0; }
    // Takes what the server has sent, without waiting.
    void TakeEvents();

    // Whether any window's clock waits, and what has come for them all taken.
    static bool AnyWaiting();
    static void TakeAllEvents();
    // Sleeps on the connection until no clock waits, for at most Patience: a window out of sight
    // may get no refresh. Whatever else comes meanwhile is queued for the toolkit, not handled:
    // handling it could repaint the window before the drawing on the screen has had its refresh.
    static constexpr std::chrono::milliseconds Patience{100};
    static void WaitForAll(Display* display);

    // Called with each pixmap the server is done reading.
    std::function<void(Pixmap)> Idle;

private:
    TPresent(Display* display, Window window);

    Display* display_;
    xcb_connection_t* connection_;
    Window window_;
    std::uint32_t eventId_ = 0;
    xcb_special_event* events_ = nullptr;
    std::uint32_t serial_ = 0;
    std::uint32_t waiting_ = 0;
    int pixmapsOut_ = 0; // shown, and not yet reported idle
    std::uint64_t lastMsc_ = 0;
    TPresent* next_ = nullptr;
};
