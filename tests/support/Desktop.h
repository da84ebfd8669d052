// The desktops the program's window is looked at on: a bare Xvfb, Xvfb under a compositor, and
// weston's headless output with XWayland, each started here and gone with the object, with a way
// to read what its screen shows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "XServer.h"

enum class TDesktopKind { Xvfb, Picom, Xcompmgr, Weston };

const char* DesktopName(TDesktopKind kind);

class TDesktop {
public:
    // Raises std::runtime_error when the desktop does not come up. scratch holds weston's
    // runtime folder, its log and its screenshots.
    TDesktop(TDesktopKind kind, const std::filesystem::path& scratch);
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    // DISPLAY of the X server the program's window goes on.
    const std::string& Display() const { return display_; }

    // What the screen shows in a rectangle of the window's client area: on X the root window,
    // which under a compositor holds what the compositor last put out; on weston its own
    // output, through weston-screenshooter.
    TBitmap Screen(TXClient& client, TXWindow window, const TRect& rect);
    // Sends the keyboard to the window, so that a key reaches its focused control.
    void GiveKeyboard(TXClient& client, TXWindow window);

private:
    void StartCompositor(const std::string& program, const std::vector<std::string>& args);
    void StartWeston();
    TBitmap WestonScreenshot();

    TDesktopKind kind_;
    std::filesystem::path scratch_;
    std::unique_ptr<TXServer> server_;
    std::unique_ptr<TProcess> compositor_;
    std::string display_;
    std::string waylandSocket_;
};
