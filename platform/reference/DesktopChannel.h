// The program's end of the reference desktop's channel (DesktopProtocol.h): the reference window
// system, connected to the socket TORVANI_REFERENCE_DESKTOP names, with a thread that serves the
// user's side of its desktop there.
#pragma once

#include <memory>
#include <string>

class TWindowSystem;

// The reference window system; served on the socket the variable names where it is set. Null,
// with the reason in `why`, when that socket cannot be reached or its listener is another user.
std::unique_ptr<TWindowSystem> ConnectReference(std::string& why);
