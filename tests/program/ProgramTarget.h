// The program of one build as the end-to-end tests reach it from outside, in the program's own
// terms: started in a folder on a desktop, its top-level windows found by their captions, what the
// screen shows of them, a user's keys and clicks, a window manager's close request, and what the
// desktop reads from a window. The tests in tests/program/ are written once against this; each
// test binary defines Target() for its build, names its window system, whose record says what it
// cannot do by design, and says what its desktop cannot do beside that.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Graphics.h"
#include "platform/WindowSystemRecord.h"
#include "support/Process.h"

using namespace std::chrono_literals;

// What a window system may not let a test do, by its design. A test that needs one its target
// lacks says so in its output, naming it, and is reported skipped rather than passed.
enum class TCapability {
    // The window goes where the program puts it, and the test can read where that is.
    Placement,
    // The size the program fixes for its window, as both the smallest and the largest, can be read.
    FixedSize,
    // The window carries the program's icon, and the icon can be read.
    WindowIcon,
    // The desktop has a taskbar entry for the program, whose window and title can be read.
    TaskbarEntry,
    // Keys and clicks sent by the test reach the program as a user's do.
    SyntheticInput,
    // What the screen shows of a window can be read back.
    ScreenSampling,
    // A window can be asked to close, as the window manager asks for its close box.
    CloseRequest,
    // Desktops set for larger text can be made.
    LargeText,
};

inline const char* CapabilityName(TCapability what)
{
    switch (what) {
    case TCapability::Placement:
        return "placement";
    case TCapability::FixedSize:
        return "fixed size";
    case TCapability::WindowIcon:
        return "window icon";
    case TCapability::TaskbarEntry:
        return "taskbar entry";
    case TCapability::SyntheticInput:
        return "synthetic input";
    case TCapability::ScreenSampling:
        return "screen sampling";
    case TCapability::CloseRequest:
        return "close request";
    case TCapability::LargeText:
        return "large text";
    }
    return "?";
}

// A top-level window of the program as its target finds it; what the number means is the
// target's own. The default one stands for no window.
class TProgramWindow {
public:
    TProgramWindow() = default;
    explicit TProgramWindow(std::uint64_t id) : id_(id) {}

    std::uint64_t Id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    friend bool operator==(TProgramWindow a, TProgramWindow b) { return a.id_ == b.id_; }
    friend bool operator!=(TProgramWindow a, TProgramWindow b) { return a.id_ != b.id_; }
    friend std::ostream& operator<<(std::ostream& os, TProgramWindow window) { return os << "window " << window.id_; }

private:
    std::uint64_t id_ = 0;
};

// The keys the tests press.
enum class TKey { Return, Escape, Space };

// The key's keysym, as X and xkbcommon name it.
inline const char* Keysym(TKey key)
{
    switch (key) {
    case TKey::Return:
        return "Return";
    case TKey::Escape:
        return "Escape";
    case TKey::Space:
        return "space";
    }
    return "";
}

// A window's name as one kind of reader on the desktop reads it: who reads it and where, for the
// message, and the text, or nothing when that reader finds none it can decode.
struct TNameReading {
    std::string Reader;
    std::optional<std::string> Text;
};

// What the program told the window manager of its window's place and size.
struct TWindowHints {
    bool Position = false; // a place given by the program, at X, Y
    int X = 0, Y = 0;
    bool MinSize = false, MaxSize = false;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// A connection to the desktop the program shows its windows on. Rectangles and points in a window
// are in the window's own coordinates, whose origin is its outer corner: the client area lies
// inside any frame the window holds itself (ClientArea says where).
class TDesktopConnection {
public:
    virtual ~TDesktopConnection() = default;

    // The top-level windows shown now with exactly that caption; a window that only stands for
    // the program on a taskbar does not count.
    virtual std::vector<TProgramWindow> ShownWindows(const std::string& caption) = 0;
    // The rectangle of the screen that the window takes.
    virtual TRect Bounds(TProgramWindow window) = 0;
    // The whole screen's.
    virtual TRect Screen() = 0;
    // Where a client area of that size lies in the window; none when the window is not a client
    // area of that size framed as this target frames it.
    virtual std::optional<TRect> ClientArea(TProgramWindow window, int width, int height) = 0;
    // The colour the window erases its client area to, once it has painted it.
    virtual TColor WindowColour(TProgramWindow window, const TRect& clientArea) = 0;

    // What the screen shows in a rectangle of the window, as 0x00RRGGBB pixels.
    virtual TBitmap Screenshot(TProgramWindow window, const TRect& rect) = 0;
    // A click of the first button at a point of the window, as a user makes it.
    virtual void Click(TProgramWindow window, int x, int y) = 0;
    // The pointer to a point of the window, and left there.
    virtual void MovePointer(TProgramWindow window, int x, int y) = 0;
    // A key pressed and released, with the keyboard on that window.
    virtual void Key(TProgramWindow window, TKey key) = 0;
    // What the window manager sends for the window's close box.
    virtual void RequestClose(TProgramWindow window) = 0;

    // The caption as each kind of reader reads it, and the title the taskbar or an icon shows.
    virtual std::vector<TNameReading> Captions(TProgramWindow window) = 0;
    virtual std::vector<TNameReading> IconTitles(TProgramWindow window) = 0;
    // The window's place and size as the program asked for them; none when it asked nothing.
    virtual std::optional<TWindowHints> Hints(TProgramWindow window) = 0;
    // The window's icon of that size, as 0xAARRGGBB pixels; an empty bitmap when it has none.
    virtual TBitmap Icon(TProgramWindow window, int size) = 0;
    // The window the taskbar shows for the program, with its title and icon: the main window
    // itself, or another window that owns it; none when there is none.
    virtual TProgramWindow TaskbarWindow(TProgramWindow mainWindow) = 0;
    // Whether the taskbar leaves that window out.
    virtual bool OffTheTaskbar(TProgramWindow window) = 0;

    // The first window shown with that caption, polling until the deadline; none if none is.
    TProgramWindow WaitForWindow(const std::string& caption, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const std::vector<TProgramWindow> shown = ShownWindows(caption);
            if (!shown.empty())
                return shown.front();
            if (std::chrono::steady_clock::now() >= deadline)
                return TProgramWindow();
            std::this_thread::sleep_for(5ms);
        }
    }

    // True once no window of that caption is shown, polling until the deadline.
    bool WaitForNoWindow(const std::string& caption, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ShownWindows(caption).empty()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
};

// A desktop the program can be started on, set up as a test asks, and put back or ended when it
// goes. Its name is what Start and Connect take.
class TTestDesktop {
public:
    // keep holds what keeps the desktop up; undo puts back what setting it up changed.
    explicit TTestDesktop(std::string name, std::shared_ptr<void> keep = nullptr, std::function<void()> undo = nullptr)
        : name_(std::move(name)), keep_(std::move(keep)), undo_(std::move(undo))
    {
    }
    TTestDesktop(TTestDesktop&& other) noexcept
        : name_(std::move(other.name_)), keep_(std::move(other.keep_)), undo_(std::exchange(other.undo_, nullptr))
    {
    }
    TTestDesktop& operator=(TTestDesktop&&) = delete;
    ~TTestDesktop()
    {
        if (undo_)
            undo_();
    }

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::shared_ptr<void> keep_;
    std::function<void()> undo_;
};

// A desktop the page's presentation is tested on: a name for the test, and the desktop itself.
struct TPresentationDesktop {
    std::string name;
    std::function<TTestDesktop()> open;
};

// For the test's name in the lists gtest and ctest print.
inline void PrintTo(const TPresentationDesktop& desktop, std::ostream* os)
{
    *os << desktop.name;
}

class TProgramTarget {
public:
    virtual ~TProgramTarget() = default;

    // The name of the window system the build's program runs on: "x11", "win32", "wayland".
    virtual const char* WindowSystem() const = 0;
    // Empty when the target can do that; otherwise why it cannot, in one sentence for the test
    // output ("Wayland places no window: the position is the compositor's"): the window system's
    // record for what its design rules out, the desktop's own reason for the rest.
    std::string Cannot(TCapability what) const
    {
        if (const std::optional<TWindowSystemLimit> limit = LimitOf(what)) {
            const TWindowSystemEntry* entry = FindWindowSystem(WindowSystem());
            if (entry == nullptr)
                return std::string("no window system \"") + WindowSystem() + "\" is known to this build";
            if (std::string why = entry->Record.Cannot(*limit); !why.empty())
                return why;
        }
        return CannotOnDesktop(what);
    }
    bool Can(TCapability what) const { return Cannot(what).empty(); }

    // torvani started in dir with those arguments, and those variables added to its environment,
    // its windows on the desktop of that name.
    virtual std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& desktop,
                                            const std::vector<std::string>& args,
                                            const TEnvironment& environment) const = 0;
    std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& desktop) const
    {
        return Start(dir, desktop, {}, {});
    }
    virtual std::unique_ptr<TDesktopConnection> Connect(const std::string& desktop) const = 0;

    // Whether a check box's caption can run past the box's right edge, as a toolkit that draws
    // labels unclipped lets it; where the box clips its caption and widens to fit it instead, the
    // window system's own window test measures the caption against the box.
    virtual bool CaptionCanRunPastItsBox() const = 0;
    // A desktop whose text is set for dpi pixels per inch, for programs started from then on.
    virtual TTestDesktop LargeText(int dpi) const = 0;
    // The desktops the page's presentation is tested on.
    virtual std::vector<TPresentationDesktop> PresentationDesktops() const = 0;

protected:
    // What the desktop the target starts the program on cannot do, beside the window system's
    // design; empty where it can.
    virtual std::string CannotOnDesktop(TCapability) const { return {}; }

private:
    // The limit of a window system's design a capability stands on, if it is one.
    static std::optional<TWindowSystemLimit> LimitOf(TCapability what)
    {
        switch (what) {
        case TCapability::Placement:
            return TWindowSystemLimit::Placement;
        case TCapability::WindowIcon:
            return TWindowSystemLimit::WindowIcon;
        case TCapability::LargeText:
            return TWindowSystemLimit::TextScale;
        default:
            return std::nullopt;
        }
    }
};

const TProgramTarget& Target();
