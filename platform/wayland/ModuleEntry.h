// What the program and the Wayland window system's module agree on: the one function the program
// looks up in it, and the build it must come from, since the module calls back into the program's
// own code and so fits only the program it was built with.
#pragma once

#include <memory>
#include <string>

class TWindowSystem;

// The module's file, found beside the program in a build folder, and in the private folder the
// program's folder names when installed.
#define TORVANI_WAYLAND_MODULE "torvani-wayland.so"
#define TORVANI_WAYLAND_CONNECT "TorvaniConnectWayland"
#define TORVANI_WAYLAND_BUILD "TorvaniWaylandBuild"

// ConnectWayland, under a name that dlsym finds.
using TWaylandConnect = void(std::unique_ptr<TWindowSystem>& system, std::string& why);
