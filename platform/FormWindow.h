// The on-screen side of a TForm: the FLTK window, its check boxes, the page's way to the screen.
// Only the .cpp files behind this header include FLTK or Xlib.
#pragma once

#include <memory>

#include "platform/Forms.h"

class TFormWindow : public TCanvasDevice {
public:
    // Opens the display on first use; raises EOutOfResources when there is none.
    explicit TFormWindow(TForm& form);
    ~TFormWindow() override;

    void Show();
    void Invalidate(const TRect& rect);
    // Page memory the display reads directly when it can (X11 shared memory), heap otherwise.
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height);
    // The block transfer of a page to the client area, finished before it returns.
    void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Heap page memory, for forms that are not on screen and displays without shared memory.
std::unique_ptr<TPageMemory> AllocateHeapPage(int width, int height);
