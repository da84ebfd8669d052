// A Wayland compositor of the tests' own, for the program to run on natively: weston on its
// headless output, weston on an X server of its own (so that the screen can be read back exactly
// and driven with XTest, which the headless output has no seat for), or GNOME's mutter on a
// virtual monitor, or sway or cage (both wlroots) on headless outputs, run under an unprivileged id
// where we are root, as sway refuses root; cage, a kiosk, shows every client's window full screen
// while it waits on a child that does nothing; or KWin on its virtual output, as a copy of its
// binary (which drops the file capability a container may refuse), in a D-Bus session of its own. Each runs in a runtime folder of its own, on a socket of its own, in a process
// group of its own, and is gone with the object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XServer.h"

enum class TCompositor { WestonHeadless, WestonX11, Mutter, Sway, Cage, KWin };

// A toplevel as weston's scene graph shows it: the client's process and its wl_surface's id, which
// together name the window for as long as its surface lives (through an unmap and a map again
// too, where the view is made anew), its title, and its surface in the output's pixels, title bar
// and shadow left out.
struct TToplevelView {
    std::uint64_t Id = 0;
    std::string Title;
    TRect Area;
};

const char* CompositorName(TCompositor kind);

// A process in a group of its own, so that it and whatever it starts end together.
class TProcessGroup {
public:
    // `environment` entries ("NAME=value", or "NAME=" to take it away) change the child's copy of
    // ours; output goes to `log`.
    TProcessGroup(const std::vector<std::string>& command, const std::filesystem::path& folder,
                  const std::vector<std::string>& environment, const std::filesystem::path& log);
    ~TProcessGroup();
    TProcessGroup(const TProcessGroup&) = delete;
    TProcessGroup& operator=(const TProcessGroup&) = delete;

    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    // Ends the group at once, as a crash would.
    void Kill();
    pid_t Id() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

class TWaylandDesktop {
public:
    // `scale` is the output's; `config` lines go to weston's configuration file, each under the
    // heading before it ("[core]" where none is), or to sway's after ours; for KWin they are
    // arguments (--scale 1.5). sway makes `outputs`
    // headless outputs, HEADLESS-1 and on, side by side. Raises std::runtime_error when the
    // compositor does not come up.
    TWaylandDesktop(TCompositor kind, const std::filesystem::path& scratch, int scale = 1,
                    const std::vector<std::string>& config = {}, int outputs = 1);
    ~TWaylandDesktop();
    TWaylandDesktop(const TWaylandDesktop&) = delete;
    TWaylandDesktop& operator=(const TWaylandDesktop&) = delete;

    TCompositor Kind() const { return kind_; }
    const std::string& Socket() const { return socket_; }
    const std::filesystem::path& RuntimeDir() const { return runtime_; }
    // What a program run on the compositor natively needs: its runtime folder and socket, and no
    // X display.
    std::vector<std::string> Environment() const;
    // The X server weston's output window is on (WestonX11 only), and the output's place there.
    const std::string& XDisplay() const { return xDisplay_; }
    // The output's size in pixels of the X server, whose screen is larger, so that the pointer can
    // leave it.
    int OutputWidth() const { return scale_ == 1 ? 1200 : 1800; }
    int OutputHeight() const { return scale_ == 1 ? 960 : 1300; }

    // What the output shows now (WestonX11 only): read from its X window, exactly.
    TBitmap Screen(TXClient& client) const;
    // Sends the pointer out of weston's window and back in: weston's X11 output takes no motion
    // until the pointer has entered it.
    void WakePointer(TXClient& client) const;
    // Where weston shows a toplevel titled `title` now (weston only, from its scene graph): its
    // surface in the output's pixels, title bar and shadow left out; none while it is not shown,
    // unmapped or minimised. Safe on any thread.
    std::optional<TRect> Toplevel(const std::string& title) const;
    // Every toplevel weston shows now (weston only), topmost first.
    std::vector<TToplevelView> Toplevels() const;

    // What the output shows now, through the compositor's own screenshots (weston headless:
    // weston-screenshooter; sway and cage: grim; KWin: its ScreenShot2 interface), of `rect` where
    // given (in the layout's coordinates). `native` (KWin only): in the output's own pixels, as
    // many as its scale makes of the rectangle.
    TBitmap Screenshot(const std::optional<TRect>& rect = std::nullopt, bool native = false) const;
    // sway's answer to swaymsg `arguments` (Sway only); raises std::runtime_error on a failure.
    std::string SwayMessage(const std::string& arguments) const;
    // Types keys to the focused window (Sway only, through wtype): `arguments` are wtype's.
    void Type(const std::vector<std::string>& arguments) const;

    // The compositor's process, the leader of its group.
    pid_t CompositorId() const { return compositor_->Id(); }
    // Ends the compositor, as a crash would.
    void Kill() { compositor_->Kill(); }

private:
    void WaitForSocket(const std::filesystem::path& log);
    void StartWlroots(const std::vector<std::string>& config, int outputs, std::vector<std::string>& environment,
                      std::vector<std::string>& command);
    // A command line with the compositor's socket and runtime folder, its output discarded.
    std::string Shell(const std::string& command) const;

    TCompositor kind_;
    int scale_;
    std::filesystem::path scratch_;
    std::filesystem::path runtime_;
    std::string socket_;
    std::string swaySocket_;
    std::unique_ptr<TXServer> xServer_;
    std::string xDisplay_;
    std::unique_ptr<TProcessGroup> compositor_;
};

// Where the main window's client area is on a screen: the top-left corner of the band under its
// page, found as the first full row of the form's colour `width` pixels long, less `bandTop`.
std::optional<TRect> FindClientArea(const TBitmap& screen, int width, int height, int bandTop, TColor color);
