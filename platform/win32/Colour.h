// The program's colours as GDI takes them.
#pragma once

#include <windows.h>

#include "platform/Bitmap.h"

// The button face is the system's own colour; any other colour is taken as it is.
COLORREF ToColorRef(TColor color);
