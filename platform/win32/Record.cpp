#include "platform/WindowSystemRecord.h"

extern const TWindowSystemRecord Win32Record{
    .Name = "win32",
    .Connection = "the Windows desktop, through Win32 and GDI",
    .Automatic = true,
    .Limits = {},
};
