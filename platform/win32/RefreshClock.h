// How a drawing on a window reaches the screen as a state of its own: sent there at once, and
// there before the next drawing is made. And the screen's refresh, for drawings that must each
// stay on screen for one: where the desktop composes the windows (DWM), its next composition;
// otherwise the display's next vertical blank, or, where the system reports none (Wine), the next
// tick of a clock at the refresh rate.
#pragma once

#include <windows.h>

// True while the desktop composes the windows before they reach the screen: a drawing on a window
// is then seen only if it lasts until the next composition, however soon it is flushed.
bool DesktopComposes();

// Sleeps until the next refresh has begun.
void WaitForRefresh();

// Sends what GDI has drawn on the window so far on to the screen now, not at the thread's next
// look at its empty message queue.
void PushToScreen(HWND window);
// Returns once what was sent to the screen is there, so that the next drawing cannot change it on
// its way: called before each drawing on a window.
void AwaitScreen();
