#include "platform/x11/ShmPage.h"

#include <bit>
#include <chrono>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <FL/Fl.H>

#include "platform/WindowSystemChoice.h"
#include "platform/x11/Display.h"
#include "platform/x11/RefreshClock.h"
#include "platform/x11/X11WindowSystem.h"

namespace {

bool attachFailed = false;

// The event type of ShmCompletion on our one display; known once a page exists.
int completionType = -1;

// How long a completion may keep us waiting before a round trip settles it.
constexpr std::chrono::milliseconds CompletionPatience{50};

int TrapAttachError(Display*, XErrorEvent*)
{
    attachFailed = true;
    return 0;
}

// FLTK reads every event off the connection, completions included; they come back to us here.
int OnSystemEvent(void* event, void*)
{
    return TShmPage::HandleEvent(*static_cast<const XEvent*>(event)) ? 1 : 0;
}

constexpr int NativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

} // namespace

bool TShmPage::Usable(Display* display, const XVisualInfo& visual)
{
    return XShmQueryExtension(display) && visual.c_class == TrueColor && visual.depth == 24 &&
           visual.red_mask == 0xFF0000 && visual.green_mask == 0x00FF00 && visual.blue_mask == 0x0000FF;
}

std::unique_ptr<TShmPage> TShmPage::Create(Display* display, const XVisualInfo& visual, int width,
                                           int height)
{
    if (width <= 0 || height <= 0 || !Usable(display, visual))
        return nullptr;

    std::unique_ptr<TShmPage> page(new TShmPage(display));
    for (TSegment& segment : page->segments_)
        if (!page->AddSegment(segment, visual, width, height))
            return nullptr;

    if (completionType < 0) {
        completionType = XShmGetEventBase(display) + ShmCompletion;
        Fl::add_system_handler(OnSystemEvent, nullptr);
    }
    X11().Pages.push_back(page.get());
    if (TracingStores())
        page->TraceStores("the X11 page");
    return page;
}

bool TShmPage::AddSegment(TSegment& segment, const XVisualInfo& visual, int width, int height)
{
    segment.image = XShmCreateImage(display_, visual.visual, 24, ZPixmap, nullptr, &segment.info,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (segment.image == nullptr)
        return false;
    // The server must read the words exactly as our canvas writes them.
    const XImage& image = *segment.image;
    if (image.bits_per_pixel != 32 || image.byte_order != NativeByteOrder || image.bytes_per_line % 4 != 0)
        return false;

    const std::size_t bytes = static_cast<std::size_t>(image.bytes_per_line) * static_cast<std::size_t>(height);
    segment.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.info.shmid < 0)
        return false;
    void* address = shmat(segment.info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment.info.shmid, IPC_RMID, nullptr);
        return false;
    }
    segment.mapped = true;
    segment.info.shmaddr = static_cast<char*>(address);
    segment.info.readOnly = False;
    segment.image->data = segment.info.shmaddr;

    const bool attached = Attach(segment);
    // Marked for removal at once: the kernel frees it when the server and we have let go, even if
    // the process dies without cleaning up.
    shmctl(segment.info.shmid, IPC_RMID, nullptr);
    return attached;
}

// A display on another machine accepts the request and answers it with an error; that error
// must not reach the usual handler, which would only print it.
bool TShmPage::Attach(TSegment& segment)
{
    XSync(display_, False);
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(TrapAttachError);
    const Status status = XShmAttach(display_, &segment.info);
    XSync(display_, False);
    XSetErrorHandler(previous);
    segment.attached = status != 0 && !attachFailed;
    return segment.attached;
}

bool TShmPage::HandleEvent(const XEvent& event)
{
    if (completionType < 0 || event.type != completionType)
        return false;
    const ShmSeg seg = reinterpret_cast<const XShmCompletionEvent&>(event).shmseg;
    for (TShmPage* page : X11().Pages)
        page->Completed(seg);
    return true;
}

void TShmPage::TakeQueuedCompletions(Display* display)
{
    // Peeking and taking an event while the queue holds one reads nothing off the connection.
    while (completionType >= 0 && XQLength(display) > 0) {
        XEvent event;
        XPeekEvent(display, &event);
        if (event.type != completionType)
            return;
        XNextEvent(display, &event);
        HandleEvent(event);
    }
}

void TShmPage::Completed(ShmSeg seg)
{
    for (TSegment& segment : segments_)
        if (segment.attached && segment.info.shmseg == seg && segment.busy)
            --segment.busy;
    inFlight_ = SegmentInFlight();
}

bool TShmPage::SegmentInFlight() const
{
    return segments_[current_].busy > 0 || segments_[current_].presented;
}

Pixmap TShmPage::SharedPixmap()
{
    // Asked once: the answer is the server's, and asking is a round trip.
    if (sharesPixmaps_ < 0) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        sharesPixmaps_ =
            XShmQueryVersion(display_, &major, &minor, &pixmaps) && pixmaps && XShmPixmapFormat(display_) == ZPixmap;
    }
    TSegment& segment = segments_[current_];
    if (segment.pixmap == None && sharesPixmaps_ == 1) {
        segment.pixmap = XShmCreatePixmap(display_, DefaultRootWindow(display_), segment.info.shmaddr,
                                          &segment.info, static_cast<unsigned>(segment.image->width),
                                          static_cast<unsigned>(segment.image->height), 24);
    }
    return segment.pixmap;
}

void TShmPage::PixmapPresented()
{
    segments_[current_].presented = true;
    inFlight_ = true;
    HandedOver();
}

void TShmPage::PixmapIdle(Pixmap pixmap)
{
    for (TShmPage* page : X11().Pages) {
        for (TSegment& segment : page->segments_)
            if (segment.pixmap == pixmap)
                segment.presented = false;
        page->inFlight_ = page->SegmentInFlight();
    }
}

TShmPage::~TShmPage()
{
    Forget(X11().Pages, this);
    for (TSegment& segment : segments_)
        Release(segment);
}

void TShmPage::Release(TSegment& segment)
{
    if (segment.pixmap != None)
        XFreePixmap(display_, segment.pixmap);
    if (segment.attached) {
        XShmDetach(display_, &segment.info);
        XSync(display_, False);
    }
    if (segment.mapped)
        shmdt(segment.info.shmaddr);
    if (segment.image != nullptr) {
        // The pixels are the segment, not Xlib's to free.
        segment.image->data = nullptr;
        XDestroyImage(segment.image);
    }
}

TPixels TShmPage::Pixels()
{
    const TSegment& segment = segments_[current_];
    return {reinterpret_cast<std::uint32_t*>(segment.info.shmaddr), segment.image->width, segment.image->height,
            segment.image->bytes_per_line / 4};
}

// The next segment in the ring is the one put longest ago, so the first to be done with.
void TShmPage::Move()
{
    int next = (current_ + 1) % SegmentCount;
    for (int step = 1; step < SegmentCount; ++step) {
        const int candidate = (current_ + step) % SegmentCount;
        if (segments_[candidate].busy == 0 && !segments_[candidate].presented) {
            next = candidate;
            break;
        }
    }
    AwaitCompletion(segments_[next]);
    current_ = next;
    inFlight_ = false;
}

void TShmPage::Put(Drawable target, GC gc, int sx, int sy, int dx, int dy, int width, int height)
{
    TSegment& segment = segments_[current_];
    XShmPutImage(display_, target, gc, segment.image, sx, sy, dx, dy, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), True);
    ++segment.busy;
    inFlight_ = true;
    HandedOver();
    // Sent now, so that the server copies while we compose the next frame.
    Flush();
}

void TShmPage::AwaitCompletion(const TSegment& segment)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + CompletionPatience;
    while (segment.busy > 0 || segment.presented) {
        // Present's word comes on a queue of its own.
        if (segment.presented)
            for (TPresentClock* clock : X11().Clocks)
                clock->TakeEvents();
        XEvent event;
        if (XCheckTypedEvent(display_, completionType, &event)) {
            HandleEvent(event);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        if (left.count() > 0 && poll(&connection, 1, static_cast<int>(left.count()) + 1) > 0)
            continue;
        // No word from the server: a request it refused sends none. Once a round trip is back,
        // the server has read every segment it was given, and every completion it sent is queued.
        XSync(display_, False);
        while (XCheckTypedEvent(display_, completionType, &event))
            ;
        for (TShmPage* page : X11().Pages) {
            for (TSegment& s : page->segments_) {
                s.busy = 0;
                s.presented = false;
            }
            page->inFlight_ = false;
        }
    }
}
