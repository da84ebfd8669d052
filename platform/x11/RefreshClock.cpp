#include "platform/x11/RefreshClock.h"

#include <cstdlib>

#include <poll.h>

#include <X11/Xlib-xcb.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include "platform/x11/X11WindowSystem.h"

std::unique_ptr<TPresentClock> TPresentClock::Create(Display* display, Window window)
{
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_present_id);
    if (extension == nullptr || !extension->present)
        return nullptr;
    xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
        connection, xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr);
    if (version == nullptr)
        return nullptr;
    std::free(version);
    return std::unique_ptr<TPresentClock>(new TPresentClock(display, window));
}

TPresentClock::TPresentClock(Display* display, Window window)
    : display_(display), connection_(XGetXCBConnection(display)), window_(window)
{
    eventId_ = xcb_generate_id(connection_);
    events_ = xcb_register_for_special_xge(connection_, &xcb_present_id, eventId_, nullptr);
    xcb_present_select_input(connection_, eventId_, static_cast<xcb_window_t>(window_),
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY | XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY);
    xcb_flush(connection_);
    X11().Clocks.push_back(this);
}

TPresentClock::~TPresentClock()
{
    Forget(X11().Clocks, this);
    xcb_present_select_input(connection_, eventId_, static_cast<xcb_window_t>(window_), 0);
    xcb_flush(connection_);
    xcb_unregister_for_special_event(connection_, events_);
}

// The target is the refresh after the last one we saw; an old one lies in the past, and the server
// then takes the next refresh to come, never the one under way.
void TPresentClock::ShowPixmap(Pixmap pixmap, int x, int y)
{
    waiting_ = ++serial_;
    ++pixmapsOut_;
    xcb_present_pixmap(connection_, static_cast<xcb_window_t>(window_), static_cast<xcb_pixmap_t>(pixmap),
                       serial_, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0, 0,
                       XCB_PRESENT_OPTION_NONE, lastMsc_ + 1, 0, 0, 0, nullptr);
    xcb_flush(connection_);
}

void TPresentClock::RequestRefresh()
{
    waiting_ = ++serial_;
    xcb_present_notify_msc(connection_, static_cast<xcb_window_t>(window_), serial_, lastMsc_ + 1, 0, 0);
    xcb_flush(connection_);
}

bool TPresentClock::Waiting()
{
    TakeEvents();
    return waiting_ != 0;
}

void TPresentClock::TakeEvents()
{
    // Nothing is asked of the server in normal mode, and nothing read for us there.
    if (waiting_ == 0 && pixmapsOut_ == 0)
        return;
    // Reading moves what came for the toolkit into Xlib's queue, where its wait looks, and sorts
    // our events onto their own queue.
    XEventsQueued(display_, QueuedAfterReading);
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection_, events_)) {
        const auto* generic = reinterpret_cast<const xcb_present_generic_event_t*>(event);
        if (generic->evtype == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
            if (complete->serial == waiting_)
                waiting_ = 0;
            if (complete->msc > lastMsc_)
                lastMsc_ = complete->msc;
        } else if (generic->evtype == XCB_PRESENT_EVENT_IDLE_NOTIFY) {
            if (pixmapsOut_ > 0)
                --pixmapsOut_;
            if (Idle)
                Idle(reinterpret_cast<const xcb_present_idle_notify_event_t*>(event)->pixmap);
        }
        std::free(event);
    }
}

// Asleep on the connection; whatever else comes meanwhile is queued for the toolkit, not handled.
bool TPresentClock::AwaitRefresh(Clock::time_point deadline)
{
    while (Waiting()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            // Given up: a late word for it must not end a later wait.
            waiting_ = 0;
            return false;
        }
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
    return true;
}
