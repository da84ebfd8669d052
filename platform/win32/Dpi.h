// Pixels per inch on Win32: per monitor where the system knows it (Windows 10 1607 and later),
// the system's one figure where it does not. The calls of newer systems are looked up at run
// time, so that the programs still start on Windows 7.
#pragma once

#include <windows.h>

// Per-monitor (version 2) awareness where the system has it, system awareness where it does not.
// The manifest asks for the same; this covers programs built without it.
void BecomeDpiAware();

// The pixels per inch the window is drawn at, or the system's when the system cannot tell.
int WindowDpi(HWND window);

// The outer size of a window of this client size and these styles at that DPI.
SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

// The width of a check box's mark at that DPI.
int CheckMarkWidth(int dpi);

// The place nearest to the wanted one where the whole rectangle is on the work area of the
// monitor it is on (or nearest to): moved left and up just enough, and to the work area's
// top-left corner where it is larger than the work area.
POINT FitToWorkArea(const RECT& wanted);
