#include <FL/Fl.H>

#include "platform/WindowSystem.h"

void DispatchPendingMessages()
{
    Fl::check();
}

void WaitForMessage()
{
    Fl::wait();
}
