// The program of one build as the end-to-end tests reach it from outside, on an X server: the
// Linux program on Xvfb (tests/e2e) or torvani.exe under Wine (tests/wine). The tests in
// tests/program/ are written once against this; each test binary defines Target() for its build,
// and what differs between the builds stays in those two definitions.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/XServer.h"

// A desktop the program can be started on, set up as a test asks, and put back when it goes.
class TLargeTextDesktop {
public:
    TLargeTextDesktop(std::string display, std::unique_ptr<TXServer> server, std::function<void()> undo)
        : display_(std::move(display)), server_(std::move(server)), undo_(std::move(undo))
    {
    }
    TLargeTextDesktop(TLargeTextDesktop&& other) noexcept
        : display_(std::move(other.display_)), server_(std::move(other.server_)),
          undo_(std::exchange(other.undo_, nullptr))
    {
    }
    TLargeTextDesktop& operator=(TLargeTextDesktop&&) = delete;
    ~TLargeTextDesktop()
    {
        if (undo_)
            undo_();
    }

    const std::string& Display() const { return display_; }

private:
    std::string display_;
    std::unique_ptr<TXServer> server_;
    std::function<void()> undo_;
};

// An X server the window is shown on: a name for the test, and Xvfb's extra arguments (none: the
// test environment's own server).
struct TServerKind {
    std::string name;
    std::vector<std::string> args;
};

// For the test's name in the lists gtest and ctest print.
inline void PrintTo(const TServerKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class TProgramTarget {
public:
    virtual ~TProgramTarget() = default;

    // torvani started in dir, its windows on display.
    virtual std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& display) const = 0;
    // Where a client area of that size lies in an X window of that geometry, which may hold a
    // frame around it; none when the window's size is not that client area framed by this build.
    virtual std::optional<TRect> ClientArea(const TXGeometry& window, int width, int height) const = 0;
    // The colour the window erases its client area to, once it has painted it.
    virtual TColor WindowColour(TXClient& client, TXWindow window, const TRect& clientArea) const = 0;
    // A key pressed and released with the keyboard on that window.
    virtual void Key(TXClient& client, TXWindow window, const std::string& keysym) const = 0;
    // Whether a check box's caption can run past the box's right edge, as a toolkit that draws
    // labels unclipped lets it; where the box clips its caption and widens to fit it instead, the
    // window system's own window test measures the caption against the box.
    virtual bool CaptionCanRunPastItsBox() const = 0;
    // The window the desktop's taskbar shows for the program, with its title and icon: the main
    // window itself, or another window that owns it; 0 when there is none.
    virtual TXWindow TaskbarWindow(TXClient& client, TXWindow mainWindow) const = 0;
    // A desktop whose text is set for dpi pixels per inch, for programs started from then on.
    virtual TLargeTextDesktop LargeText(int dpi) const = 0;
    // The servers the page's presentation is tested on.
    virtual std::vector<TServerKind> PresentationServers() const = 0;
};

const TProgramTarget& Target();
