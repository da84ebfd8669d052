#include "WestonTarget.h"

#include <stdexcept>
#include <utility>

#include "E2e.h"
#include "WestonProtocol.h"
#include "WestonUser.h"

namespace {

// The window's origin on the output: the top-left corner of its title bar.
TRect Outer(const TRect& surface)
{
    return {surface.Left, surface.Top - TitleBarHeight, surface.Right, surface.Bottom};
}

// All of the output a window of ours takes the pointer in: its surface, title bar and shadow.
TRect WithShadow(const TRect& surface)
{
    return {surface.Left - ShadowMargin, surface.Top - TitleBarHeight - ShadowMargin, surface.Right + ShadowMargin,
            surface.Bottom + ShadowMargin};
}

TRect Moved(const TRect& rect, int dx, int dy)
{
    return {rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
}

class TWestonTarget : public TProgramTarget {
public:
    const char* WindowSystem() const override { return "wayland"; }

    // weston's environment, with no X display: this whole process runs without DISPLAY.
    std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& desktop,
                                    const std::vector<std::string>& args,
                                    const TEnvironment& environment) const override
    {
        if (desktop != TestDisplay())
            throw std::logic_error("the Wayland target has one weston, " + TestDisplay() + ", not " + desktop);
        TEnvironment all;
        for (const std::string& entry : TestWeston().Environment()) {
            const std::size_t equals = entry.find('=');
            if (equals + 1 < entry.size())
                all.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
        all.insert(all.end(), environment.begin(), environment.end());
        return std::make_unique<TProcess>(ProgramPath("torvani"), args, dir.string(), all);
    }

    std::unique_ptr<TDesktopConnection> Connect(const std::string& desktop) const override
    {
        if (desktop != TestDisplay())
            throw std::logic_error("the Wayland target has one weston, " + TestDisplay() + ", not " + desktop);
        return std::make_unique<TWestonConnection>(TestWeston(), TestProtocolDump());
    }

    // The Wayland window system clips a check box's caption to the box (platform/wayland/Drawing.cpp).
    bool CaptionCanRunPastItsBox() const override { return false; }

    std::string CannotOnDesktop(TCapability what) const override
    {
        return what == TCapability::TaskbarEntry ? "weston's shell has no taskbar to read" : "";
    }

    TTestDesktop LargeText(int) const override { throw std::logic_error(Cannot(TCapability::LargeText)); }

    // Scale 1 only: the shared tests compare the screen with the frame step's pages pixel for
    // pixel, in a client area of the design's size, and at scale 2 each page pixel is a block of
    // 2 x 2 on the screen. wayland_test.cpp samples the screen at scale 2.
    std::vector<TPresentationDesktop> PresentationDesktops() const override
    {
        return {{"WestonScaleOne", [] { return TTestDesktop(TestDisplay()); }}};
    }
};

} // namespace

const TProgramTarget& Target()
{
    static const TWestonTarget target;
    return target;
}

TWestonConnection::TWestonConnection(const TWaylandDesktop& desktop, std::filesystem::path protocolDump)
    : desktop_(desktop), protocolDump_(std::move(protocolDump)), client_(desktop.XDisplay())
{
}

// A window is named by its process and its surface, which weston's scene graph gives, rather than
// by its title: the tests count the windows of one title, and a box shown again is a window anew.
std::vector<TProgramWindow> TWestonConnection::ShownWindows(const std::string& caption)
{
    std::vector<TProgramWindow> shown;
    for (const TToplevelView& view : desktop_.Toplevels())
        if (view.Title == caption)
            shown.emplace_back(view.Id);
    return shown;
}

std::optional<TRect> TWestonConnection::Find(TProgramWindow window)
{
    for (const TToplevelView& view : desktop_.Toplevels())
        if (view.Id == window.Id())
            return view.Area;
    return std::nullopt;
}

TRect TWestonConnection::Surface(TProgramWindow window)
{
    const std::optional<TRect> area = SettledArea([&] { return Find(window); });
    if (!area)
        throw std::runtime_error("weston does not show the window");
    return *area;
}

TRect TWestonConnection::Bounds(TProgramWindow window)
{
    return Outer(Surface(window));
}

TRect TWestonConnection::Screen()
{
    return {0, 0, desktop_.OutputWidth(), desktop_.OutputHeight()};
}

std::optional<TRect> TWestonConnection::ClientArea(TProgramWindow window, int width, int height)
{
    const TRect surface = Surface(window);
    if (surface.Width() != width || surface.Height() != height)
        return std::nullopt;
    return TRect{0, TitleBarHeight, width, TitleBarHeight + height};
}

TColor TWestonConnection::WindowColour(TProgramWindow, const TRect&)
{
    return clBtnFace;
}

// Read from the X server's copy of weston's output, with the pointer beside the window: weston
// draws it into its output.
TBitmap TWestonConnection::Screenshot(TProgramWindow window, const TRect& rect)
{
    const std::optional<TRect> surface = Find(window);
    if (!surface)
        throw std::runtime_error("weston does not show the window");
    if (pointerBeside_ != surface) {
        PointerBeside(desktop_, *surface);
        pointerBeside_ = surface;
    }
    const TRect outer = Outer(*surface);
    return client_.Screenshot(client_.Root(), Moved(rect, outer.Left, outer.Top));
}

void TWestonConnection::Reveal(TProgramWindow window, const TRect& rect)
{
    const TRect outer = Outer(Surface(window));
    Uncover(window, Moved(rect, outer.Left, outer.Top));
}

// Below the rectangle where the window fits there, above it where not.
void TWestonConnection::Uncover(TProgramWindow window, const TRect& rect)
{
    for (int tries = 0; tries < 3; ++tries) {
        std::optional<TToplevelView> over;
        for (const TToplevelView& view : desktop_.Toplevels()) {
            if (view.Id == window.Id())
                break;
            if (!Intersect(WithShadow(view.Area), rect).IsEmpty()) {
                over = view;
                break;
            }
        }
        if (!over)
            return;
        const TRect covering = WithShadow(over->Area);
        const int below = rect.Bottom + 10 - covering.Top;
        const int dy = covering.Bottom + below <= desktop_.OutputHeight() ? below : rect.Top - 10 - covering.Bottom;
        pointerBeside_.reset();
        DragWindow(desktop_, over->Area, 0, dy);
        SettledArea([&] { return Find(TProgramWindow(over->Id)); });
    }
    throw std::runtime_error("a window over the rectangle cannot be dragged off it");
}

void TWestonConnection::Click(TProgramWindow window, int x, int y)
{
    const TRect outer = Outer(Surface(window));
    Uncover(window, {outer.Left + x, outer.Top + y, outer.Left + x + 1, outer.Top + y + 1});
    pointerBeside_.reset();
    ClickAt(desktop_, outer.Left + x, outer.Top + y);
}

void TWestonConnection::MovePointer(TProgramWindow window, int x, int y)
{
    const TRect outer = Outer(Surface(window));
    pointerBeside_.reset();
    client_.MovePointer(outer.Left + x, outer.Top + y);
}

void TWestonConnection::Key(TProgramWindow window, TKey key)
{
    Key(window, Keysym(key));
}

void TWestonConnection::Key(TProgramWindow window, const std::string& keysym)
{
    const TRect surface = Surface(window);
    pointerBeside_.reset();
    KeyTo(desktop_, surface, keysym);
}

// A click on the close button libdecor draws in the title bar: weston lets no one but itself
// send a toplevel xdg_toplevel.close, and it sends none of its own.
void TWestonConnection::RequestClose(TProgramWindow window)
{
    pointerBeside_.reset();
    const std::optional<TRect> shown = TitleBarShown(desktop_, Surface(window), [&] { return Find(window); });
    if (!shown)
        throw std::runtime_error("weston does not show the window");
    const TRect surface = *shown;
    const int x = surface.Right - TitleBarHeight / 2, y = surface.Top - TitleBarHeight / 2;
    Uncover(window, {x, y, x + 1, y + 1});
    pointerBeside_.reset();
    ClickCloseBox(desktop_, surface);
}

// weston's scene graph shows the title the client set, as weston holds it: the one reader there
// is of a caption on this desktop.
std::vector<TNameReading> TWestonConnection::Captions(TProgramWindow window)
{
    for (const TToplevelView& view : desktop_.Toplevels())
        if (view.Id == window.Id())
            return {{"weston's scene graph", view.Title}};
    return {{"weston's scene graph (no such window)", std::nullopt}};
}

// Neither a taskbar nor an icon on weston shows a title.
std::vector<TNameReading> TWestonConnection::IconTitles(TProgramWindow)
{
    return {};
}

// The size limits the program asked of xdg_toplevel, as weston's protocol dump shows them: they
// are the window's, title bar included, where libdecor draws one. Wayland has no place to ask.
std::optional<TWindowHints> TWestonConnection::Hints(TProgramWindow window)
{
    const std::optional<TSizeRequest> asked =
        SizeRequest(protocolDump_, static_cast<std::uint32_t>(window.Id() & 0xFFFFFFFF));
    if (!asked)
        return std::nullopt;
    TWindowHints hints;
    hints.MinSize = asked->MinWidth > 0 || asked->MinHeight > 0;
    hints.MaxSize = asked->MaxWidth > 0 || asked->MaxHeight > 0;
    hints.MinWidth = asked->MinWidth;
    hints.MinHeight = asked->MinHeight;
    hints.MaxWidth = asked->MaxWidth;
    hints.MaxHeight = asked->MaxHeight;
    return hints;
}

TBitmap TWestonConnection::Icon(TProgramWindow, int)
{
    return {};
}

TProgramWindow TWestonConnection::TaskbarWindow(TProgramWindow)
{
    return {};
}

bool TWestonConnection::OffTheTaskbar(TProgramWindow)
{
    return true;
}
