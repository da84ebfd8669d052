// The exception box, and its state, which the forms look at: they take no input while it is open.
#pragma once

#include <string>

#include <windows.h>

// The box, modal, until it is dismissed or the program ends.
void ShowBox(const std::string& caption, const std::string& text);

// The exception box while it is open, else null.
HWND OpenExceptionBox();
