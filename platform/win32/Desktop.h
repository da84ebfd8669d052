// What the Win32 side shares between its windows: the process's set-up, the hidden application
// window that carries the taskbar button, and the state of the exception box.
#pragma once

#include <string>

#include <windows.h>

#include "platform/Bitmap.h"

// Once, before the first window: real pixels per inch, and the window classes.
void SetUpProcess();
HINSTANCE Instance();

std::wstring Widen(const std::string& utf8);

// The button face is the system's own colour; any other colour is taken as it is.
COLORREF ToColorRef(TColor color);

// Zero-sized and unseen, but on the taskbar: the button shows the application's title and icon,
// and the main form, which it owns, shows none of its own. Created on first use.
HWND ApplicationWindow();
// The main form's window, while it exists; the application window hands it focus and closes.
void SetMainWindow(HWND window);
HWND MainWindow();

// The exception box while it is open, else null. The forms take no input meanwhile.
HWND OpenExceptionBox();
void SetOpenExceptionBox(HWND box);
