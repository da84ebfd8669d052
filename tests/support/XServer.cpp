#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PollInterval = 5ms;

Display* Dpy(void* display)
{
    return static_cast<Display*>(display);
}

// Raw bytes of a property of the given format, or nothing.
std::optional<std::vector<unsigned char>> GetProperty(Display* display, TXWindow window, const char* name,
                                                      int format, unsigned long& items)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int actualFormat = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type, &actualFormat,
                           &items, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::vector<unsigned char>> result;
    if (type != None && actualFormat == format && data != nullptr) {
        // Xlib hands 32-bit items back as longs.
        const std::size_t size = format == 32 ? items * sizeof(long) : items * (format / 8);
        result.emplace(data, data + size);
    }
    if (data != nullptr)
        XFree(data);
    return result;
}

XErrorHandler previousErrorHandler = nullptr;

// A window listed a moment ago may be gone by the time its properties are asked for; that is an
// answer (no such window), not a failure of the test. Everything else goes where it went before.
int TolerateVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

} // namespace

TXServer::TXServer(const std::vector<std::string>& extraArgs)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp", "-noreset"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it took, and a newline, once it accepts connections.
    std::string number;
    const Clock::time_point deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
}

TXServer::~TXServer()
{
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

TXClient::TXClient(const std::string& display) : display_(XOpenDisplay(display.c_str()))
{
    // Again for every client: opening FLTK's display in between puts FLTK's own handler in place.
    const XErrorHandler previous = XSetErrorHandler(TolerateVanishedWindows);
    if (previous != TolerateVanishedWindows)
        previousErrorHandler = previous;
    if (display_ == nullptr)
        throw std::runtime_error("cannot open display " + display);
}

TXClient::~TXClient()
{
    XCloseDisplay(Dpy(display_));
}

std::vector<TXWindow> TXClient::AllWindows()
{
    Display* display = Dpy(display_);
    std::vector<TXWindow> windows;
    std::vector<TXWindow> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const TXWindow window = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            continue;
        windows.insert(windows.end(), children, children + count);
        pending.insert(pending.end(), children, children + count);
        if (children != nullptr)
            XFree(children);
    }
    return windows;
}

std::string TXClient::Name(TXWindow window)
{
    return TextProperty(window, "_NET_WM_NAME");
}

TXWindow TXClient::WaitForWindow(const std::string& name, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        for (TXWindow window : AllWindows())
            if (Name(window) == name && Geometry(window).Viewable)
                return window;
        std::this_thread::sleep_for(PollInterval);
    } while (Clock::now() < deadline);
    return 0;
}

bool TXClient::WaitForNoWindow(const std::string& name, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        bool found = false;
        for (TXWindow window : AllWindows())
            found = found || (Name(window) == name && Geometry(window).Viewable);
        if (!found)
            return true;
        std::this_thread::sleep_for(PollInterval);
    } while (Clock::now() < deadline);
    return false;
}

bool TXClient::WaitForWindowManager(std::chrono::milliseconds timeout)
{
    Display* display = Dpy(display_);
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    auto framed = [&] {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, probe, &rootReturn, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        return parent != root;
    };
    const Clock::time_point deadline = Clock::now() + timeout;
    bool managed = false;
    while (!managed && Clock::now() < deadline) {
        // Each map of the unmapped probe is a new request to the manager.
        XMapWindow(display, probe);
        XSync(display, False);
        const Clock::time_point retry = std::min(deadline, Clock::now() + 200ms);
        while (!(managed = framed()) && Clock::now() < retry)
            std::this_thread::sleep_for(PollInterval);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}

TXGeometry TXClient::Geometry(TXWindow window)
{
    Display* display = Dpy(display_);
    TXGeometry geometry;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return geometry;
    Window child = 0;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &geometry.Left, &geometry.Top, &child);
    geometry.Width = attributes.width;
    geometry.Height = attributes.height;
    geometry.Viewable = attributes.map_state == IsViewable;
    return geometry;
}

std::optional<TXSizeHints> TXClient::NormalHints(TXWindow window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(Dpy(display_), window, &hints, &supplied) == 0)
        return std::nullopt;
    TXSizeHints result;
    result.UserPosition = (hints.flags & USPosition) != 0;
    result.ProgramPosition = (hints.flags & PPosition) != 0;
    result.MinSize = (hints.flags & PMinSize) != 0;
    result.MaxSize = (hints.flags & PMaxSize) != 0;
    result.X = hints.x;
    result.Y = hints.y;
    result.MinWidth = hints.min_width;
    result.MinHeight = hints.min_height;
    result.MaxWidth = hints.max_width;
    result.MaxHeight = hints.max_height;
    return result;
}

std::vector<unsigned long> TXClient::CardinalProperty(TXWindow window, const std::string& name)
{
    unsigned long items = 0;
    const auto bytes = GetProperty(Dpy(display_), window, name.c_str(), 32, items);
    if (!bytes)
        return {};
    const auto* values = reinterpret_cast<const unsigned long*>(bytes->data());
    return {values, values + items};
}

std::vector<std::string> TXClient::AtomProperty(TXWindow window, const std::string& name)
{
    std::vector<std::string> names;
    for (unsigned long atom : CardinalProperty(window, name)) {
        char* atomName = XGetAtomName(Dpy(display_), static_cast<Atom>(atom));
        if (atomName != nullptr) {
            names.emplace_back(atomName);
            XFree(atomName);
        }
    }
    return names;
}

std::string TXClient::TextProperty(TXWindow window, const std::string& name)
{
    unsigned long items = 0;
    const auto bytes = GetProperty(Dpy(display_), window, name.c_str(), 8, items);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::optional<TXText> TXClient::WmText(TXWindow window, const std::string& name)
{
    Display* display = Dpy(display_);
    const Atom property = XInternAtom(display, name.c_str(), True);
    XTextProperty text{};
    if (property == None || XGetTextProperty(display, window, &text, property) == 0 || text.value == nullptr)
        return std::nullopt;
    TXText result;
    char* encoding = XGetAtomName(display, text.encoding);
    result.Encoding = encoding != nullptr ? encoding : "";
    XFree(encoding);
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) == Success && count > 0)
        result.Text = list[0];
    if (list != nullptr)
        XFreeStringList(list);
    XFree(text.value);
    return result;
}

TXWindow TXClient::Root()
{
    return DefaultRootWindow(Dpy(display_));
}

void TXClient::SetTextProperty(TXWindow window, const std::string& name, const std::string& value)
{
    Display* display = Dpy(display_);
    XChangeProperty(display, window, XInternAtom(display, name.c_str(), False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    XSync(display, False);
}

TBitmap TXClient::Screenshot(TXWindow window, const TRect& rect)
{
    TBitmap shot(rect.Width(), rect.Height());
    XImage* image = XGetImage(Dpy(display_), window, rect.Left, rect.Top, static_cast<unsigned>(rect.Width()),
                              static_cast<unsigned>(rect.Height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error("XGetImage failed");
    // Our server's screen is 24-bit TrueColor: a pixel value is 0xRRGGBB.
    for (int y = 0; y < rect.Height(); ++y)
        for (int x = 0; x < rect.Width(); ++x)
            shot.Row(y)[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

void TXClient::Click(int rootX, int rootY)
{
    Display* display = Dpy(display_);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void TXClient::PressButton()
{
    XTestFakeButtonEvent(Dpy(display_), 1, True, CurrentTime);
    XSync(Dpy(display_), False);
}

void TXClient::ReleaseButton()
{
    XTestFakeButtonEvent(Dpy(display_), 1, False, CurrentTime);
    XSync(Dpy(display_), False);
}

void TXClient::MovePointer(int rootX, int rootY)
{
    XTestFakeMotionEvent(Dpy(display_), -1, rootX, rootY, CurrentTime);
    XSync(Dpy(display_), False);
}

void TXClient::Key(const std::string& keysym, const std::string& held)
{
    if (!held.empty())
        HoldKey(held, true);
    HoldKey(keysym, true);
    HoldKey(keysym, false);
    if (!held.empty())
        HoldKey(held, false);
}

void TXClient::HoldKey(const std::string& keysym, bool down)
{
    Display* display = Dpy(display_);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    if (code == 0)
        throw std::runtime_error("no key for " + keysym);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
}

void TXClient::Focus(TXWindow window)
{
    XSetInputFocus(Dpy(display_), window, RevertToPointerRoot, CurrentTime);
    XSync(Dpy(display_), False);
}

void TXClient::WatchExposures(TXWindow window)
{
    XSelectInput(Dpy(display_), window, ExposureMask);
    XSync(Dpy(display_), False);
}

int TXClient::Exposures(TXWindow window)
{
    Display* display = Dpy(display_);
    XSync(display, False);
    int series = 0;
    XEvent event{};
    while (XCheckWindowEvent(display, window, ExposureMask, &event))
        if (event.type == Expose && event.xexpose.count == 0)
            ++series;
    return series;
}

void TXClient::SendDeleteWindow(TXWindow window)
{
    Display* display = Dpy(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
