#include "platform/WindowSystem.h"

#include <windows.h>

#include "platform/Forms.h"
#include "platform/win32/Desktop.h"

// Until the queue is empty; the repaints the system makes up once it is empty come last. What a
// window procedure kept is raised here, after the procedure has returned, for the loop to report.
void DispatchPendingMessages()
{
    RethrowKeptException();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            Application->Terminate();
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        RethrowKeptException();
        if (Application->Terminated())
            return;
    }
}

void WaitForMessage()
{
    WaitMessage();
}
