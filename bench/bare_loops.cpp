// torvani-bare: the yardsticks for the windowed frame rate, as bare Xlib loops with nothing of the
// program in them, on a window and a page of the program's sizes.
//
//   torvani-bare serial|ceiling|copying|paced [--frames N]
//
// serial   copies a whole page into one shared image, puts it and waits for the server (XSync):
//          the best a design can do that draws on the page the server reads.
// ceiling  puts a ring of three shared images, waiting only for each one's completion event
//          before putting it again, and draws nothing: what the server itself can take.
// copying  the ceiling's ring, with a whole page copied into each image before it is put: the
//          best a program can do that writes every pixel of a page each frame.
// paced    presents one unchanged pixmap of the page's size at every refresh through Present,
//          waiting for each to complete: the floor of a client that shows a page a refresh and
//          draws nothing, for the --vsync processor share.
//
// The last line on standard output is "frames N seconds S fps F", as torvani-frames prints it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <xcb/present.h>

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;
constexpr int ClientWidth = 801;
constexpr int ClientHeight = 509;

struct Segment {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool busy = false;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvani-bare: %s\n", what);
    std::exit(1);
}

void Attach(Display* display, Visual* visual, Segment& segment)
{
    segment.image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &segment.info, PageWidth, PageHeight);
    if (segment.image == nullptr || segment.image->bits_per_pixel != 32)
        Fail("no 32-bit shared image on this display");
    const std::size_t bytes = static_cast<std::size_t>(segment.image->bytes_per_line) * PageHeight;
    segment.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.info.shmid < 0)
        Fail("shmget failed");
    segment.info.shmaddr = static_cast<char*>(shmat(segment.info.shmid, nullptr, 0));
    if (segment.info.shmaddr == reinterpret_cast<char*>(-1))
        Fail("shmat failed");
    segment.image->data = segment.info.shmaddr;
    segment.info.readOnly = False;
    if (!XShmAttach(display, &segment.info))
        Fail("XShmAttach failed");
    XSync(display, False);
    shmctl(segment.info.shmid, IPC_RMID, nullptr);
    // Touched once here, so that no loop pays for first-use page faults.
    std::memset(segment.info.shmaddr, 0x80, bytes);
}

void Detach(Display* display, Segment& segment)
{
    XShmDetach(display, &segment.info);
    XSync(display, False);
    shmdt(segment.info.shmaddr);
    segment.image->data = nullptr;
    XDestroyImage(segment.image);
}

Window MapWindow(Display* display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 358, 272, ClientWidth,
                                              ClientHeight, 0, 0, 0xF0F0F0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    return window;
}

// The page the copying loops copy: one background's worth of varied pixels.
std::vector<std::uint32_t> SourcePage()
{
    std::vector<std::uint32_t> page(static_cast<std::size_t>(PageWidth) * PageHeight);
    for (int y = 0; y < PageHeight; ++y)
        for (int x = 0; x < PageWidth; ++x)
            page[static_cast<std::size_t>(y) * PageWidth + x] =
                static_cast<std::uint32_t>((x * 7 & 0xFF) << 16 | (y * 3 & 0xFF) << 8 | ((x ^ y) & 0xFF));
    return page;
}

void AwaitCompletion(Display* display, int completionType, std::vector<Segment>& ring, Segment& segment)
{
    while (segment.busy) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != completionType)
            continue;
        const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
        for (Segment& s : ring)
            if (s.info.shmseg == done.shmseg)
                s.busy = false;
    }
}

void CopyPage(const std::vector<std::uint32_t>& page, Segment& segment)
{
    for (int y = 0; y < PageHeight; ++y)
        std::memcpy(segment.info.shmaddr + static_cast<std::ptrdiff_t>(y) * segment.image->bytes_per_line,
                    page.data() + static_cast<std::size_t>(y) * PageWidth, PageWidth * sizeof(std::uint32_t));
}

long RunSerial(Display* display, Window window, GC gc, Segment& segment, long frames)
{
    const std::vector<std::uint32_t> page = SourcePage();
    for (long frame = 0; frame < frames; ++frame) {
        CopyPage(page, segment);
        XShmPutImage(display, window, gc, segment.image, 0, 0, 0, 0, PageWidth, PageHeight, False);
        XSync(display, False);
    }
    return frames;
}

long RunRing(Display* display, Window window, GC gc, std::vector<Segment>& ring, long frames, bool copying)
{
    const int completionType = XShmGetEventBase(display) + ShmCompletion;
    const std::vector<std::uint32_t> page = copying ? SourcePage() : std::vector<std::uint32_t>{};
    for (long frame = 0; frame < frames; ++frame) {
        Segment& segment = ring[static_cast<std::size_t>(frame) % ring.size()];
        AwaitCompletion(display, completionType, ring, segment);
        if (copying)
            CopyPage(page, segment);
        XShmPutImage(display, window, gc, segment.image, 0, 0, 0, 0, PageWidth, PageHeight, True);
        segment.busy = true;
        XFlush(display);
    }
    for (Segment& segment : ring)
        AwaitCompletion(display, completionType, ring, segment);
    return frames;
}

long RunPaced(Display* display, Window window, GC gc, long frames)
{
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xcb_present_id);
    if (present == nullptr || !present->present)
        Fail("no Present on this display");
    const Pixmap pixmap = XCreatePixmap(display, window, PageWidth, PageHeight, 24);
    XSetForeground(display, gc, 0x808080);
    XFillRectangle(display, pixmap, gc, 0, 0, PageWidth, PageHeight);
    const std::uint32_t eventId = xcb_generate_id(connection);
    xcb_special_event_t* events = xcb_register_for_special_xge(connection, &xcb_present_id, eventId, nullptr);
    xcb_present_select_input(connection, eventId, static_cast<xcb_window_t>(window),
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    std::uint64_t lastMsc = 0;
    for (long frame = 1; frame <= frames; ++frame) {
        const auto serial = static_cast<std::uint32_t>(frame);
        xcb_present_pixmap(connection, static_cast<xcb_window_t>(window), static_cast<xcb_pixmap_t>(pixmap), serial,
                           0, 0, 0, 0, 0, 0, 0, XCB_PRESENT_OPTION_NONE, lastMsc + 1, 0, 0, 0, nullptr);
        xcb_flush(connection);
        for (bool done = false; !done;) {
            xcb_generic_event_t* event = xcb_wait_for_special_event(connection, events);
            if (event == nullptr)
                Fail("the connection to the display is lost");
            const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
            if (reinterpret_cast<const xcb_present_generic_event_t*>(event)->evtype ==
                    XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                complete->serial == serial) {
                lastMsc = complete->msc;
                done = true;
            }
            std::free(event);
        }
    }
    xcb_unregister_for_special_event(connection, events);
    XFreePixmap(display, pixmap);
    return frames;
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 20000;
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && std::string_view(argv[2]) == "--frames")
        frames = std::strtol(argv[3], nullptr, 10);
    if ((mode != "serial" && mode != "ceiling" && mode != "copying" && mode != "paced") || (argc != 2 && argc != 4) ||
        frames <= 0) {
        std::fputs("usage: torvani-bare serial|ceiling|copying|paced [--frames N]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        Fail("cannot open display");
    if (!XShmQueryExtension(display))
        Fail("no MIT-SHM on this display");
    XVisualInfo visual;
    if (!XMatchVisualInfo(display, DefaultScreen(display), 24, TrueColor, &visual))
        Fail("no 24-bit TrueColor visual");

    const Window window = MapWindow(display);
    XGCValues values{};
    values.graphics_exposures = False;
    const GC gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    std::vector<Segment> ring(mode == "serial" ? 1 : 3);
    for (Segment& segment : ring)
        Attach(display, visual.visual, segment);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const long done = mode == "serial"  ? RunSerial(display, window, gc, ring[0], frames)
                      : mode == "paced" ? RunPaced(display, window, gc, frames)
                                        : RunRing(display, window, gc, ring, frames, mode == "copying");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    for (Segment& segment : ring)
        Detach(display, segment);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    std::printf("frames %ld seconds %.3f fps %.1f\n", done, seconds, done / seconds);
    return 0;
}
