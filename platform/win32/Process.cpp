#include "platform/win32/Process.h"

#include "platform/win32/Dpi.h"

void SetUpProcess()
{
    static const bool done = [] {
        // Without it the system reports 96 pixels per inch whatever the desktop uses, and
        // stretches the window's bitmap instead: the layout must scale with the real text.
        BecomeDpiAware();
        return true;
    }();
    (void)done;
}

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}
