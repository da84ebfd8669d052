// The compositor the window tests run on, started before any test: weston on an X server of its
// own, which the probe reads the screen from and plays the user's input into; or, with --mutter,
// mutter on its headless monitor, for the tests that need neither (the minimised ones).
#pragma once

class TWaylandDesktop;
class TWaylandWindow;

TWaylandDesktop& TestDesktop();
// The main form's window, null while it has none.
TWaylandWindow* MainWaylandWindow();
