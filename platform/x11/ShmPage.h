// Page memory in MIT-SHM segments: the X server reads the page's pixels straight from them, so
// presenting a page is one XShmPutImage and no copy in the client. The server reads a segment
// after the request, while we compose the next frame; so there is a ring of them, and the page
// moves to a segment whose put has completed before it is drawn on again.
#pragma once

#include <array>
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
    // Whether the server has the extension and the visual is one our pixels fit as they are.
    static bool Usable(Display* display, const XVisualInfo& visual);
    // Takes a put's completion event; false for any other event.
    static bool HandleEvent(const XEvent& event);
    // Takes the completion events at the head of Xlib's queue, where every flush leaves what it
    // read, without reading more: what is left is for the toolkit.
    static void TakeQueuedCompletions(Display* display);

    // Detaches the segments; the display stays open, so a page may outlive its window.
    ~TShmPage() override;
    TShmPage(const TShmPage&) = delete;
    TShmPage& operator=(const TShmPage&) = delete;

    TPixels Pixels() override;
    TBufferRecord* Record() override { return &segments_[current_].record; }
    void Move() override;
    // Queues one XShmPutImage of part of the page and sends it on its way. The page is in flight
    // until the server says it has read it.
    void Put(Drawable target, GC gc, int sx, int sy, int dx, int dy, int width, int height);
    // The current segment as a pixmap that the server reads straight from, made on first use;
    // None where the server shares no pixmaps.
    Pixmap SharedPixmap();
    // The current segment's pixmap was handed to Present: in flight until the server is idle
    // with it.
    void PixmapPresented();
    static void PixmapIdle(Pixmap pixmap);

private:
    // Two would do when composing and the server's copy take as long; a third takes up the
    // jitter of a shared machine.
    static constexpr int SegmentCount = 3;

    struct TSegment {
        XImage* image = nullptr;
        // Xlib keeps a pointer to this in the image, so it lives at a fixed address.
        XShmSegmentInfo info{};
        bool mapped = false;
        bool attached = false;
        int busy = 0; // puts the server has not yet reported read
        Pixmap pixmap = None;
        bool presented = false; // its pixmap is with Present
        TBufferRecord record;
    };

    explicit TShmPage(Display* display) : display_(display) {}
    bool AddSegment(TSegment& segment, const XVisualInfo& visual, int width, int height);
    bool Attach(TSegment& segment);
    void Release(TSegment& segment);
    void Completed(ShmSeg seg);
    void AwaitCompletion(const TSegment& segment);
    bool SegmentInFlight() const;

    Display* display_;
    std::array<TSegment, SegmentCount> segments_{};
    int current_ = 0;
    int sharesPixmaps_ = -1; // whether the server makes pixmaps of segments; -1 until asked
};
