// Which window system the program runs on: one of those built into it, taken when the first window
// or box needs a display, and kept for the life of the process. TORVANI_WINDOW_SYSTEM names one;
// without it the first that connects, in the order of preference, is taken.
#pragma once

#include <memory>
#include <string>

class TWindowSystem;
class TNativeWindow;

// The window system, connected on the first call. Null when none could be: WindowSystemFailure()
// then says why, and no later call tries again, so a display that refuses costs one wait a run.
TWindowSystem* ConnectedWindowSystem();
// The window system if one has been connected, without connecting one.
TWindowSystem* WindowSystemInUse();
const std::string& WindowSystemFailure();

// Text from outside (the environment, a socket's name) as it may be printed: control characters
// and DEL as escapes (\n, \x1b), so that no value can move the cursor or forge a line.
std::string Printable(const std::string& text);

// For the tests of one window system: that one runs from now on, whatever the environment says.
void UseWindowSystem(std::unique_ptr<TWindowSystem> system);

// TORVANI_TRACE=1: the program says on standard error what it found and, where a window system
// measures it, what became of its drawings.
bool Tracing();
// TORVANI_TRACE_STORES=1: a page the display reads says on standard error what every trial of its
// store chooser found.
bool TracingStores();
// With TORVANI_TRACE=1, once a process: on standard error, the window system taken, how pages
// reach the screen, where the pace comes from, and how flicker mode holds its drawings.
void TraceOnce(const TWindowSystem& system, TNativeWindow& window);
