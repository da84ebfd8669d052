// How a drawing on a window reaches the screen as a state of its own: sent there at once, and there
// before the next drawing is made. And the screen's refresh, where the system reports it: where the
// desktop composes the windows (DWM), its next composition; otherwise the display's next vertical
// blank. Where it reports neither (Wine), there is no clock, and the common layer's timer paces.
#pragma once

#include <windows.h>

#include "platform/WindowSystem.h"

// The desktop's clock; null where the system reports no refresh.
TRefreshClock* DesktopClock();
// The display's refresh rate in hertz, as the compositor or the display reports it; 0 where
// neither does.
double DisplayRefreshRate();

// Sends what GDI has drawn on the window so far on to the screen now, not at the thread's next
// look at its empty message queue.
void PushToScreen(HWND window);
// Returns once what was sent to the screen is there, so that the next drawing cannot change it on
// its way: called before each drawing on a window.
void AwaitScreen();
