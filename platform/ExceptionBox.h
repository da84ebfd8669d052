// The exception box: a modal message window with a stop icon and a single OK button.
#pragma once

#include <string>

// Shows the box and returns when it is dismissed (OK, Return, Escape, its close box) or when the
// main window's close request ends the program. It runs its own event loop, which raises no idle
// event, and the other windows take no input meanwhile. Without a display the text goes to
// standard error instead.
void ShowExceptionBox(const std::string& caption, const std::string& text);
