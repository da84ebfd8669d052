// Where the compositor listens, found as libwayland finds it but without it, so that the program
// knows whether there is a compositor to try before it loads anything of Wayland.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// WAYLAND_DISPLAY, or libwayland's own default.
std::string WaylandSocketName();

// The socket to connect to; none where no compositor is named and none listens at the usual
// place (with `why` left empty: nothing to report), or where no path can be made of the name
// (with `why` saying so).
std::optional<std::filesystem::path> WaylandSocketToTry(std::string& why);
