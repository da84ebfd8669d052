// A user at weston's X11 output, played with XTest into its X server, which weston hands on as a
// user's: clicks, keys, a title bar dragged, and the pointer kept off what a test reads back. What
// the window tests and the end-to-end target both do on weston.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "WaylandDesktop.h"

// libdecor's title bar (its cairo plugin) above a toplevel's surface, its close button at its
// right end.
constexpr int TitleBarHeight = 24;
// The shadow libdecor draws around the title bar and the surface, which takes the pointer as a
// resize border, a fixed window's too.
constexpr int ShadowMargin = 24;

// Where `where` says a window is once it stays there: weston may still be placing a window a
// moment after it is first shown, and where it stays is where the input goes. None when it is
// never shown within the timeout.
std::optional<TRect> SettledArea(const std::function<std::optional<TRect>()>& where,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A click of the pointer at a point of the output, as a hand makes it.
void ClickAt(const TWaylandDesktop& desktop, int x, int y);
// A key typed to the window at `area`: weston's X11 output takes keys while the pointer is in it,
// and weston gives them to the window it has activated, the one last clicked or newly shown.
void KeyTo(const TWaylandDesktop& desktop, const TRect& area, const std::string& keysym);
// The close button of the title bar over `area`.
void ClickCloseBox(const TWaylandDesktop& desktop, const TRect& area);
// The window at `area` dragged by dx, dy with weston's own move, the Super key held and the
// window taken near its top-left corner, where our windows take no click: a window placed with
// its title bar off the output is moved so too.
void DragWindow(const TWaylandDesktop& desktop, const TRect& area, int dx, int dy);
// weston keeps a window's surface in its output when it places it, not the title bar above: where
// that is off the output, the window at `area` is dragged down until it shows, as a user would.
// Where the window is then, as `where` finds it once it stays there.
std::optional<TRect> TitleBarShown(const TWaylandDesktop& desktop, const TRect& area,
                                   const std::function<std::optional<TRect>()>& where);
// weston draws the pointer on its output, and leaves it where it was when the pointer leaves the
// output: it goes beside the window at `area`, where the output is wider than it, and stays there
// until weston has drawn it there.
void PointerBeside(const TWaylandDesktop& desktop, const TRect& area);
