// The exception box, laid out once the window system has measured its text and knows its icon's
// size, so that it looks alike on every window system.
#pragma once

#include "platform/Bitmap.h"

// Measured at `dpi`: the margins and the button grow with it.
int ExceptionBoxTextWidthLimit(int dpi);
struct TExceptionBoxLayout {
    int Width, Height; // the client area
    TRect Icon, Text, Button;
};
TExceptionBoxLayout LayOutExceptionBox(int textWidth, int textHeight, int iconSize, int dpi);
// Where a window of that size goes to be centred over `area` (the owner's, or the screen).
int CentredAt(int areaStart, int areaSize, int size);
