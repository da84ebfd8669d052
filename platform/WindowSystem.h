// What a window system implements, and nothing else: a folder under platform/ (fltk/ for X11,
// win32/ for Windows) defines every function declared here, and only those folders include a
// window system's headers. What the two share is done once in platform/WindowCommon.h, which a
// window system calls; the class library calls this file, and nothing above platform/ does.
#pragma once

#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/WindowCommon.h"

class TForm;

// The on-screen side of a TForm: the window, its check boxes, the page's way to the screen.
//
// Duties beside the functions:
// - Layout: every design coordinate and the font height go through ScaledToText, at the text
//   height the desktop gives the form's font (larger where it is set for larger text).
// - Drawing report: every drawing on the window is reported with NotifyDrawing before it is made:
//   BlockCopy for CopyFrom, then for a repaint Erase (the area in the form's colour) and a
//   PagePaint for each page, in that order.
// - Repaint: the pages in view are painted through ForEachPageIn, so that both window systems
//   agree on how much of a page shows.
// - Check boxes: made in CheckBoxesInTabOrder's order, the first visible one focused; a click
//   or Space calls TCheckBox::Toggle, then shows Checked().
// - Close request: CloseForm. The main window's close ends the program even while the exception
//   box is up, and ShowExceptionBox returns then.
// - Exceptions: a handler called from inside the window system's own dispatch (a check box's
//   click, a repaint) must not unwind through it: catch everything there and KeepException.
//   DispatchPendingMessages and WaitForMessage (and Show, where showing dispatches) call
//   RethrowKeptException once that dispatch has returned; the message loop reports it.
class TFormWindow : public TCanvasDevice {
public:
    // Opens the display on first use; raises EOutOfResources when there is none.
    explicit TFormWindow(TForm& form);
    ~TFormWindow() override;

    void Show();
    // A repaint of part of the client area; requests merge until the next repaint.
    void Invalidate(const TRect& rect);
    // Page memory the display reads directly when it can, heap memory otherwise.
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height);
    // The block transfer of a page to the client area, exactly BlockToCopy's block, finished
    // before it returns. While Application->Paced() the block is shown at the screen's next
    // refresh, and the call returns once it is, so that one frame is shown per refresh, whole.
    void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Handles every pending message and repaint, without waiting.
void DispatchPendingMessages();
// Blocks until a message arrives, and handles what it can of it.
void WaitForMessage();

// The exception box: modal over the main window, a stop icon, the text and one OK button, laid
// out by LayOutExceptionBox. Returns when it is dismissed (OK, Return, Escape, its close box) or
// when the main window's close request ends the program. It raises no idle event, and the other
// windows take no input meanwhile. Without a display the text goes to standard error instead.
void ShowExceptionBox(const std::string& caption, const std::string& text);
