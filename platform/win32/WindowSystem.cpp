#include "platform/win32/Win32WindowSystem.h"

#include <windows.h>

#include "platform/Forms.h"
#include "platform/win32/DibPage.h"
#include "platform/win32/Process.h"
#include "platform/win32/RefreshClock.h"

std::unique_ptr<TWindowSystem> ConnectWin32(std::string&)
{
    SetUpProcess();
    return std::make_unique<TWin32WindowSystem>();
}

std::unique_ptr<TPageMemory> TWin32WindowSystem::AllocatePage(int width, int height)
{
    return TDibPage::Create(width, height);
}

// Until the queue is empty; the repaints the system makes up once it is empty come last. What a
// window procedure kept ends the pass, after the procedure has returned, for the loop to report.
void TWin32WindowSystem::DispatchPending()
{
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

void TWin32WindowSystem::WaitForEvents()
{
    WaitMessage();
}

double TWin32WindowSystem::RefreshRate() const
{
    static const double rate = DisplayRefreshRate();
    return rate;
}

std::string TWin32WindowSystem::PageTransport() const
{
    return "a DIB section, one BitBlt a frame";
}
