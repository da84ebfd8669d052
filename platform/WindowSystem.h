// The seam between the class library and a window system. Each folder under platform/ (fltk/ for
// X11, win32/ for Windows) implements all of it, and only those folders include a window system's
// headers. Nothing above platform/ includes this file.
#pragma once

#include <memory>
#include <string>

#include "platform/Graphics.h"

class TForm;

// The on-screen side of a TForm: the window, its check boxes, the page's way to the screen.
class TFormWindow : public TCanvasDevice {
public:
    // Opens the display on first use; raises EOutOfResources when there is none.
    explicit TFormWindow(TForm& form);
    ~TFormWindow() override;

    void Show();
    void Invalidate(const TRect& rect);
    // Page memory the display reads directly when it can, heap memory otherwise.
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height);
    // The block transfer of a page to the client area, finished before it returns.
    void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Handles every pending message and repaint, without waiting.
void DispatchPendingMessages();
// Blocks until a message arrives.
void WaitForMessage();

// The exception box: modal over the main window, a stop icon, the text and one OK button. Returns
// when it is dismissed (OK, Return, Escape, its close box) or when the main window's close request
// ends the program. It raises no idle event, and the other windows take no input meanwhile.
// Without a display the text goes to standard error instead.
void ShowExceptionBox(const std::string& caption, const std::string& text);

// How the message loop reports a failure, for the places that catch on its behalf (handlers a
// window system calls from inside its own dispatch). Call from inside a catch block: EAbort is
// dropped, an Exception is shown in the exception box, anything else as an empty Exception.
void ReportCurrentException();
