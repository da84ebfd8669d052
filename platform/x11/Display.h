// The one connection to the X server, FLTK's. It is opened on first need and stays open for the
// life of the process, so that pages in shared memory may outlive the window they were shown in.
#pragma once

#include <string>

#include <X11/Xlib.h>

// False when no display can be reached; FLTK itself would end the process instead.
bool OpenDisplay();

// Sends what was asked of the server. Every flush also reads what the server has sent, a system
// call of its own, so FlushIfAsked flushes only when something was asked since the last flush.
void Flush();
void FlushIfAsked();

// WM_NAME and WM_ICON_NAME in an encoding their readers can decode, with the UTF-8 _NET_WM_NAME
// and _NET_WM_ICON_NAME beside them. FLTK stores the UTF-8 bytes as they are under the type
// STRING, which means Latin-1, so tools that read only the ICCCM names show every Cyrillic letter
// as two wrong ones. Xlib stores them as STRING where Latin-1 holds them and as COMPOUND_TEXT
// otherwise.
void SetWindowNames(Window window, const std::string& name, const std::string& iconName);
