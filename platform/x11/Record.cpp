#include "platform/WindowSystemRecord.h"

extern const TWindowSystemRecord X11Record{
    .Name = "x11",
    .Connection = "an X server, through FLTK and Xlib",
    .Automatic = true,
    .Limits = {},
};
