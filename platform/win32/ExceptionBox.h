// The exception box's state, which the forms look at: they take no input while it is open.
#pragma once

#include <windows.h>

// The exception box while it is open, else null.
HWND OpenExceptionBox();
