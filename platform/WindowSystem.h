// What a window system implements, and all it must do. A window system is one folder under
// platform/ (x11/, wayland/, win32/, and reference/, the smallest one, which is the template to
// copy), and only those folders include a window system's headers; docs/porting.md says what a new
// one adds. It fills in the three classes below and its record (platform/WindowSystemRecord.h);
// what every window system does alike is done once above them, and a window system calls it rather
// than doing it again: platform/FormWindow.* (the block copy, the repaint's erase, paint and holds,
// the pace), platform/WindowSystemChoice.* (which one runs, the trace), platform/WindowCommon.*
// (the drawing report, the block's part in view, the close request), platform/Scaling.h (the
// layout's scale), platform/TabOrder.h (the order the boxes are made and walked in),
// platform/ExceptionBoxLayout.h and platform/KeptException.h.
//
// Required: every pure virtual function. Optional: the others; their defaults say what the common
// layer does in their place.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/ExceptionBoxLayout.h"
#include "platform/KeptException.h"
#include "platform/Scaling.h"
#include "platform/TabOrder.h"
#include "platform/WindowCommon.h"
#include "platform/WindowSystemRecord.h"

class TForm;
class TFormWindow;

// The screen's refresh, for a window that can be told of it. Without one the common layer paces by
// a timer at the window system's RefreshRate().
class TRefreshClock {
public:
    using Clock = std::chrono::steady_clock;
    TRefreshClock() = default;
    // A clock stands for what a window system keeps for one window: it is not copied.
    TRefreshClock(const TRefreshClock&) = delete;
    TRefreshClock& operator=(const TRefreshClock&) = delete;
    // A clock goes with its window, a hold on it under way too: the pace falls back to its timer.
    virtual ~TRefreshClock();

    // Asks to be told of the next refresh that has not begun yet.
    virtual void RequestRefresh() = 0;
    // True from RequestRefresh, or from a ShowAtRefresh, until that refresh has come. Takes what
    // the window system has sent for the clock, without waiting.
    virtual bool Waiting() = 0;
    // Sleeps until the refresh waited for has come, or until the deadline; false when it did not
    // come (a window out of sight may get no refresh at all). Events that arrive meanwhile are kept
    // for the next dispatch, not handled: handling them could draw on the window before what is on
    // the screen has had its refresh.
    virtual bool AwaitRefresh(Clock::time_point deadline) = 0;
    // Where the pace comes from, for the trace: "Present", "DWM".
    virtual std::string Name() const = 0;
};

// A form's window on the screen: the window, its check boxes, and the few drawings the common
// layer composes a frame's presentation from.
//
// Duties beside the functions:
// - The window: the form's caption; its client area the form's ClientWidth × ClientHeight scaled
//   by ScaledToText at the text height of the form's font on this desktop (larger where it is set
//   for larger text, unless its record says it cannot follow it: TWindowSystemLimit::TextScale);
//   fixed in size, with a close and a minimise box and no maximise box, where the window system
//   lets a program say so; the form's Icon as its icon, unless its record says it cannot
//   (TWindowSystemLimit::WindowIcon); its outer top-left corner at the form's Left, Top, unless its
//   record says it cannot place windows (TWindowSystemLimit::Placement); the background in the
//   form's Color.
// - Font: the form's font (FontHeight, its design face "MS Sans Serif" or a face of the same pixel
//   height where that does not exist, as Liberation Sans or Tahoma) at ScaledToText of its height.
// - Check boxes: made in CheckBoxesInTabOrder's order at their scaled place, the first visible
//   one focused when the window is first shown, Tab walking them in that order; a click on one,
//   or Space while it has the focus, calls TCheckBox::Toggle, then shows Checked().
// - Repaint: what the window system asks to have repainted (an exposure, a merged Invalidate) is
//   painted by calling Owner().Repaint(area) from the window system's paint handler, which erases,
//   paints the pages and holds; nothing else draws on the client area but Put on Owner's word.
// - Close request: its close box, its system menu, the keyboard's close call CloseForm. The main
//   window's close ends the program even while the exception box is up, and ShowExceptionBox
//   returns then.
// - Exceptions: a handler called from inside the window system's own dispatch (a check box's
//   click, a repaint) must not unwind through it: catch everything there and KeepException; the
//   common layer raises it once DispatchPending or WaitForEvents has returned, and the message
//   loop reports it.
class TNativeWindow {
public:
    virtual ~TNativeWindow() = default;

    // Shows the window: the first time at its place (or where the window system puts it), in the
    // state the process was started in, the first check box focused.
    virtual void Show() = 0;
    // Whether a drawing on the window can reach the screen now: shown, and neither minimised nor
    // unmapped, as far as the window system tells. A window out of view gets no Put, and its
    // holds are timed by the common layer's timer.
    virtual bool InView() = 0;
    // The client area's size, as scaled.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Asks for a repaint of part of the client area; requests merge until the repaint, which the
    // window system's dispatch makes through Owner().Repaint.
    virtual void Invalidate(const TRect& rect) = 0;

    // The drawings, on the common layer's word only.
    //
    // Part of a page onto the client area: the block `dest` of the window gets the page's pixels
    // from (left, top) on, exactly those, in one transfer. `memory` is what AllocatePage made for
    // the page (or heap memory where it made none). Where the display goes on reading the memory
    // after Put returns, the window system keeps the page in flight (TPageMemory's InFlight) until
    // it is done, so that the canvas moves the page to another buffer before drawing on it again:
    // no drawing may change a page that is still on its way. Page memory that is written past the
    // cache (TPageMemory::Streaming) tells its TStoreChooser of every page handed over.
    virtual void Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest) = 0;
    // Fills part of the client area with the form's colour, and draws again whatever of the check
    // boxes that covers.
    virtual void Erase(const TRect& area) = 0;
    // Sends what has been drawn so far on to the screen, and returns once it is there: no later
    // drawing may reach the screen in the same state as it (an erase that the paint caught up
    // with is never seen).
    virtual void Push() = 0;

    // Optional. Asks for the window minimised, as its minimise box does, for the benchmarks that
    // measure a window out of view; false where the program cannot.
    virtual bool Minimise() { return false; }
    // Optional. The window's refresh clock; null where it has none, and the common layer's timer
    // paces instead.
    virtual TRefreshClock* Clock() { return nullptr; }
    // Optional. Shows the whole page at the next refresh, in step with it, so that it never
    // tears, and has Clock() wait for that refresh; false where it cannot, and the common layer
    // then Puts it and waits for the refresh after.
    virtual bool ShowAtRefresh(TPageMemory& /*memory*/, const TPixels& /*pixels*/, const TRect& /*dest*/)
    {
        return false;
    }
};

// One window system, connected: made by its entry's Connect (platform/WindowSystemRecord.h), once a
// process, and kept until the process ends, so that page memory may outlive its window.
class TWindowSystem {
public:
    virtual ~TWindowSystem() = default;

    // What the program knows of it before connecting: its name, and what it cannot do by design.
    virtual const TWindowSystemRecord& Record() const = 0;

    // The form's window, not shown yet, made by the form's TFormWindow (`owner`), which it calls
    // back for the repaint. Raises EOutOfResources when it cannot be made.
    virtual std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) = 0;
    // Optional. Page memory the display reads directly; null, and the page lives in heap memory,
    // where it has none or none can be had.
    virtual std::unique_ptr<TPageMemory> AllocatePage(int /*width*/, int /*height*/) { return nullptr; }

    // Handles every pending event and repaint, without waiting. What a handler raised in there was
    // kept (KeepException), and the common layer raises it once this has returned.
    virtual void DispatchPending() = 0;
    // Sleeps until an event arrives, and handles what it can of it, as DispatchPending.
    virtual void WaitForEvents() = 0;

    // The exception box: its own window, captioned `caption`, over the main window where it is
    // shown; a stop icon, the text wrapped as LayOutExceptionBox lays it out at the DPI the text is
    // measured at, and one OK button. It returns when it is dismissed (OK, Return, Escape, its close
    // box) or when the main window's close request ends the program (Application->Terminated()).
    // It raises no idle event, and the forms take no input meanwhile; they are not disabled, for a
    // disabled window hears no close request. Afterwards the window active before is active again.
    virtual void ShowExceptionBox(const std::string& caption, const std::string& text) = 0;

    // Optional. The display's refresh rate in hertz, 0 where it tells none (the timer then runs
    // at 60).
    virtual double RefreshRate() const { return 0; }
    // Optional. Sleeps until `when` for the pace's timer, and returns true; false, and the
    // thread's own sleep waits, where that is how this platform waits (the default). A platform
    // whose sleep would spin and hold up the display (a browser's page) waits through here.
    virtual bool SleepUntil(std::chrono::steady_clock::time_point /*when*/) { return false; }
    // Optional. How pages reach the screen, for the trace: "MIT-SHM ring of 3 segments".
    virtual std::string PageTransport() const { return "heap memory, put by the window system"; }
};
