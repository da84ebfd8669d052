// The Windows window system: Win32 windows and a BUTTON check box, the page in a DIB section, one
// BitBlt a frame, the desktop's compositor or the vertical blank for the refresh. No toolkit.
#pragma once

#include "platform/WindowSystem.h"

class TWin32WindowSystem : public TWindowSystem {
public:
    std::string Name() const override { return "win32"; }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override;
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height) override;
    void DispatchPending() override;
    void WaitForEvents() override;
    void ShowExceptionBox(const std::string& caption, const std::string& text) override;
    double RefreshRate() const override;
    std::string PageTransport() const override;
};
