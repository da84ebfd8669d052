// Page memory in a MIT-SHM segment: the X server reads the page's pixels straight from it, so
// presenting a page is one XShmPutImage and no copy in the client.
#pragma once

#include <cstdint>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/Graphics.h"

class TShmPage : public TPageMemory {
public:
    // Null when the display cannot read our pixels from shared memory as they are: no extension,
    // a visual other than 24-bit TrueColor 0xRRGGBB in 32-bit words, or an attach the server
    // refuses (a display on another machine).
    static std::unique_ptr<TShmPage> Create(Display* display, const XVisualInfo& visual, int width,
                                            int height);
    // The live page whose pixels start at data, or null: how a canvas's pixels are recognised.
    static TShmPage* Find(const std::uint32_t* data);

    // Detaches the segment; the display stays open, so a page may outlive its window.
    ~TShmPage() override;
    TShmPage(const TShmPage&) = delete;
    TShmPage& operator=(const TShmPage&) = delete;

    TPixels Pixels() override;
    // Queues one XShmPutImage of part of the page. The server reads the segment afterwards:
    // XSync before the page is drawn on again.
    void Put(Drawable target, GC gc, int sx, int sy, int dx, int dy, int width, int height) const;

private:
    explicit TShmPage(Display* display) : display_(display) {}
    bool Attach();

    Display* display_;
    XImage* image_ = nullptr;
    // Xlib keeps a pointer to this in the image, so it lives at a fixed address.
    XShmSegmentInfo segment_{};
    bool mapped_ = false;
    bool attached_ = false;
    // The live pages form a list through this: a list head is a plain pointer, so it cannot be
    // torn down before the last page at program exit.
    TShmPage* next_ = nullptr;
};
