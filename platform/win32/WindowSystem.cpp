// The Windows window system: Win32 windows and a BUTTON check box, the page in a DIB section, one
// BitBlt a frame, the desktop's compositor or the vertical blank for the refresh. No toolkit.
#include "platform/WindowSystem.h"

#include <windows.h>

#include "platform/Forms.h"
#include "platform/win32/DibPage.h"
#include "platform/win32/ExceptionBox.h"
#include "platform/win32/Process.h"
#include "platform/win32/RefreshClock.h"
#include "platform/win32/Window.h"

// Defined in Record.cpp.
extern const TWindowSystemRecord Win32Record;

namespace {

// Until the queue is empty; the repaints the system makes up once it is empty come last. What a
// window procedure kept ends the pass, after the procedure has returned, for the loop to report.
void DispatchQueue()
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

class TWin32WindowSystem : public TWindowSystem {
public:
    const TWindowSystemRecord& Record() const override { return Win32Record; }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override
    {
        return MakeWin32Window(form, owner);
    }
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height) override
    {
        return TDibPage::Create(width, height);
    }
    void DispatchPending() override { DispatchQueue(); }
    void WaitForEvents() override
    {
        WaitMessage();
        DispatchQueue();
    }
    void ShowExceptionBox(const std::string& caption, const std::string& text) override
    {
        ShowBox(caption, text);
    }
    double RefreshRate() const override
    {
        static const double rate = DisplayRefreshRate();
        return rate;
    }
    std::string PageTransport() const override { return "a DIB section, one BitBlt a frame"; }
};

} // namespace

std::unique_ptr<TWindowSystem> ConnectWin32(std::string&)
{
    SetUpProcess();
    return std::make_unique<TWin32WindowSystem>();
}
