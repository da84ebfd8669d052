// The weston the window tests run on, started before any test: on an X server of its own, which
// the probe reads the screen from and plays the user's input into.
#pragma once

class TWaylandDesktop;

TWaylandDesktop& TestDesktop();
