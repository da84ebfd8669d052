// The Present extension's clock for one window: drawings shown at the screen's next refresh, and a
// word back when they are. Its events come on a queue of their own, apart from the toolkit's, and
// are taken whenever we wait or ask.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <X11/Xlib.h>

#include "platform/WindowSystem.h"

struct xcb_connection_t;
struct xcb_special_event;

class TPresentClock : public TRefreshClock {
public:
    // Null when the server has no Present extension.
    static std::unique_ptr<TPresentClock> Create(Display* display, Window window);
    ~TPresentClock() override;

    void RequestRefresh() override;
    bool Waiting() override;
    bool AwaitRefresh(Clock::time_point deadline) override;
    std::string Name() const override { return "the Present extension"; }

    // Shows a whole pixmap at (x, y) of the window at the next refresh, in step with it, so that
    // it never tears; Waiting until it is shown. The pixmap must stay as it is until Idle reports it.
    void ShowPixmap(Pixmap pixmap, int x, int y);
    // Takes what the server has sent, without waiting.
    void TakeEvents();

    // Called with each pixmap the server is done reading.
    std::function<void(Pixmap)> Idle;

private:
    TPresentClock(Display* display, Window window);

    Display* display_;
    xcb_connection_t* connection_;
    Window window_;
    std::uint32_t eventId_ = 0;
    xcb_special_event* events_ = nullptr;
    std::uint32_t serial_ = 0;
    std::uint32_t waiting_ = 0;
    int pixmapsOut_ = 0; // shown, and not yet reported idle
    std::uint64_t lastMsc_ = 0;
};
