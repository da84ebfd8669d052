// The end-to-end target of a build whose windows are X windows, the Linux program on Xvfb and
// torvani.exe under Wine alike: everything a test asks of a window is read from the X server and
// sent through it here, once. What differs between those builds (the frame a window holds, how a
// key reaches it, the colour it erases to, the window the taskbar shows) each target says in its
// own file, overriding the hooks below.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XServer.h"
#include "program/ProgramTarget.h"

// The X window a handle of the X targets stands for, and back, for the tests only one of these
// builds runs, which read X properties of their own.
inline TXWindow XWindowOf(TProgramWindow window)
{
    return static_cast<TXWindow>(window.Id());
}

inline TProgramWindow ProgramWindowOf(TXWindow window)
{
    return TProgramWindow(window);
}

class TXProgramTarget : public TProgramTarget {
public:
    std::unique_ptr<TDesktopConnection> Connect(const std::string& display) const override;

    // Where a client area of that size lies in an X window of that geometry, which may hold a
    // frame around it; none when the window's size is not that client area framed by this build.
    virtual std::optional<TRect> ClientArea(const TXGeometry& window, int width, int height) const = 0;
    // The colour the window erases its client area to, once it has painted it.
    virtual TColor WindowColour(TXClient& client, TXWindow window, const TRect& clientArea) const = 0;
    // A key, named by its keysym, pressed and released with the keyboard on that window.
    virtual void Key(TXClient& client, TXWindow window, const std::string& keysym) const = 0;
    // The window the desktop's taskbar shows for the program; 0 when there is none.
    virtual TXWindow TaskbarWindow(TXClient& client, TXWindow mainWindow) const = 0;

protected:
    // The environment a program started on that display runs with.
    static TEnvironment OnDisplay(const std::string& display, TEnvironment environment);
};
