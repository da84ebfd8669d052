// The application window: zero-sized and unseen, but on the taskbar. Its button shows the
// application's title and icon, and the main form, which it owns, shows none of its own.
#pragma once

#include <windows.h>

// Created on first use.
HWND ApplicationWindow();
// The main form's window, while it exists; the application window hands it focus and closes.
void SetMainWindow(HWND window);
HWND MainWindow();
