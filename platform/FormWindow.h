// The on-screen side of a TForm, the same on every window system: the block copy of a page to the
// window, the repaint that erases the window and paints the pages in view, and the holds that keep
// each drawing on the screen for a refresh where a person must see it. The window system's part is
// its TNativeWindow (platform/WindowSystem.h), whose drawings this composes.
#pragma once

#include <memory>

#include "platform/Graphics.h"

class TForm;
class TNativeWindow;
class TRefreshClock;
class TWindowSystem;

class TFormWindow : public TCanvasDevice {
public:
    // Connects the window system on first use; raises EOutOfResources, with the reason, when
    // there is none.
    explicit TFormWindow(TForm& form);
    ~TFormWindow() override;
    TFormWindow(const TFormWindow&) = delete;
    TFormWindow& operator=(const TFormWindow&) = delete;

    TForm& Form() const { return form_; }
    void Show();
    // The native window's Minimise and InView.
    bool Minimise();
    bool InView();
    // A repaint of part of the client area; requests merge until the next repaint.
    void Invalidate(const TRect& rect);
    // Page memory the display reads directly where it can, heap memory otherwise.
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height);

    // The block transfer of a page to the client area: exactly BlockToCopy's block, in one
    // transfer. While Application->Paced() it is shown at the screen's next refresh, and the next
    // frame waits for it, so that one frame is shown per refresh, whole.
    void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) override;

    // What the window system's paint handler calls for the area it repaints: the area erased to
    // the form's colour and pushed to the screen, then, where a page is in view (flicker mode),
    // the erase held for a refresh, the pages painted over it and pushed, and the paint held for
    // the next.
    void Repaint(const TRect& area);
    // The same from a window system's own loop, where nothing may unwind: what the repaint
    // raises is kept for the common layer to raise once the loop has returned.
    void RepaintKeepingErrors(const TRect& area);

private:
    // The window's clock while a hold can be timed by it; null when the timer must time it.
    TRefreshClock* ClockInView();

    TForm& form_;
    TWindowSystem& system_;
    std::unique_ptr<TNativeWindow> native_;
};
