#include "platform/fltk/Display.h"

#include <FL/Fl.H>
#include <FL/x.H>

bool OpenDisplay()
{
    if (fl_display != nullptr)
        return true;
    // A connection of our own first, so that a missing display is an error we can report.
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr)
        return false;
    XCloseDisplay(probe);
    fl_open_display();
    return true;
}
