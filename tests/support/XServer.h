// A virtual X server of the tests' own, and a client connection to look at and poke the
// program's windows the way a user and a window manager would; the program itself runs as a
// TProcess. Every wait has a deadline and polls its condition; none sleeps a fixed time and hopes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "platform/Graphics.h"

using namespace std::chrono_literals;

// An X window id, without the Xlib headers.
using TXWindow = unsigned long;

// Xvfb on a free display with a 24-bit screen, for as long as the object lives.
class TXServer {
public:
    // Raises std::runtime_error when the server does not come up. extraArgs go to Xvfb, for
    // example {"-extension", "MIT-SHM"} for a server without shared memory.
    explicit TXServer(const std::vector<std::string>& extraArgs = {});
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct TXGeometry {
    int Left = 0, Top = 0, Width = 0, Height = 0; // client area, root coordinates
    bool Viewable = false;
};

// A text property as ICCCM defines it: its encoding (STRING, COMPOUND_TEXT, UTF8_STRING) and the
// text converted to UTF-8.
struct TXText {
    std::string Encoding;
    std::string Text;
};

// WM_NORMAL_HINTS as the window manager reads them.
struct TXSizeHints {
    bool UserPosition = false, ProgramPosition = false, MinSize = false, MaxSize = false;
    int X = 0, Y = 0;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

class TXClient {
public:
    // Raises std::runtime_error when the display cannot be opened.
    explicit TXClient(const std::string& display);
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    // Every window below the root: the clients' top-level windows are the root's children, or
    // under a window manager the children of its frames, as `xwininfo -root -tree` shows them.
    std::vector<TXWindow> AllWindows();
    // _NET_WM_NAME (UTF-8): xdotool's WM_NAME search misses Cyrillic captions.
    std::string Name(TXWindow window);
    // The first viewable top-level window named name, polling until the deadline; 0 if none.
    TXWindow WaitForWindow(const std::string& name, std::chrono::milliseconds timeout);
    // True once no window of that name is viewable, polling until the deadline.
    bool WaitForNoWindow(const std::string& name, std::chrono::milliseconds timeout);

    // True once a window manager frames a window of ours, mapping it again until one does or the
    // deadline passes. A manager announces itself before it takes windows: openbox leaves a
    // window mapped while it is still starting unmapped and unframed for good.
    bool WaitForWindowManager(std::chrono::milliseconds timeout);

    TXGeometry Geometry(TXWindow window);
    std::optional<TXSizeHints> NormalHints(TXWindow window);
    // A 32-bit property such as _NET_WM_ICON; empty when absent.
    std::vector<unsigned long> CardinalProperty(TXWindow window, const std::string& name);
    // The names in a property of atoms such as _NET_WM_STATE or _NET_WM_ALLOWED_ACTIONS; empty when absent.
    std::vector<std::string> AtomProperty(TXWindow window, const std::string& name);
    // An 8-bit text property such as WM_ICON_NAME or _NET_WM_ICON_NAME; empty when absent.
    std::string TextProperty(TXWindow window, const std::string& name);
    // WM_NAME or WM_ICON_NAME decoded as a window manager or xprop decodes it.
    std::optional<TXText> WmText(TXWindow window, const std::string& name);

    // The root window of the default screen, where settings such as RESOURCE_MANAGER live.
    TXWindow Root();
    // Replaces a property with text of type STRING, as xrdb does for RESOURCE_MANAGER.
    void SetTextProperty(TXWindow window, const std::string& name, const std::string& value);

    // What the screen shows in a rectangle of the window's client area, as 0x00RRGGBB pixels.
    TBitmap Screenshot(TXWindow window, const TRect& rect);

    // Through XTest, as a user would: a click of the first button at a point of the screen.
    void Click(int rootX, int rootY);
    // The first button pressed, or released, wherever the pointer is: the two halves of a click,
    // for a window whose loop the test itself runs between them.
    void PressButton();
    void ReleaseButton();
    // The pointer to a point of the screen; where no window manager gives the focus, the keyboard
    // goes to the window under it.
    void MovePointer(int rootX, int rootY);
    // A press and release of the key named by its keysym ("Return", "Escape", "space"), with the
    // key named by `held` ("Super_L") held down meanwhile, where one is named.
    void Key(const std::string& keysym, const std::string& held = "");
    // The key pressed and held, or released: a modifier held through a drag.
    void HoldKey(const std::string& keysym, bool down);
    // What a window manager does when the user activates a window.
    void Focus(TXWindow window);
    // What a window manager sends for the close box, the system menu or Alt+F4.
    void SendDeleteWindow(TXWindow window);

    // The server's exposures of another client's window reach every client that asks for them:
    // from WatchExposures on, Exposures counts those since it was last called (a series of
    // rectangles counts once).
    void WatchExposures(TXWindow window);
    int Exposures(TXWindow window);

private:
    void* display_; // Display*
};
