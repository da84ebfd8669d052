// The Wayland window system's entry in the program: it loads the module that holds the window
// system only when there is a compositor to try, so that a process on X11 maps nothing of
// libwayland, libdecor, cairo, pango and what they need.
#include <cstring>

#include "platform/WindowSystem.h"
#include "platform/posix/Module.h"
#include "platform/wayland/ModuleEntry.h"
#include "platform/wayland/Socket.h"

std::unique_ptr<TWindowSystem> LoadWayland(std::string& why)
{
    if (!WaylandSocketToTry(why))
        return nullptr;
    std::unique_ptr<TWindowSystem> system;
    // A program with the window system linked in (its own tests) connects it as it is.
    if (auto* linked = reinterpret_cast<TWaylandConnect*>(ProgramSymbol(TORVANI_WAYLAND_CONNECT))) {
        linked(system, why);
        return system;
    }
    std::string reason;
    void* module = LoadModule(TORVANI_WAYLAND_MODULE, reason);
    if (module == nullptr) {
        why = "The Wayland window system cannot be loaded: " + reason;
        return nullptr;
    }
    const auto* build = static_cast<const char*>(ModuleSymbol(module, TORVANI_WAYLAND_BUILD));
    auto* connect = reinterpret_cast<TWaylandConnect*>(ModuleSymbol(module, TORVANI_WAYLAND_CONNECT));
    if (build == nullptr || connect == nullptr || std::strcmp(build, TORVANI_BUILD) != 0) {
        why = std::string("The Wayland window system cannot be loaded: its module ") + TORVANI_WAYLAND_MODULE +
              " is of another build than the program (" + (build != nullptr ? build : "none") + ", not " +
              TORVANI_BUILD + ")";
        UnloadModule(module);
        return nullptr;
    }
    connect(system, why);
    // Kept loaded for the rest of the process once connected: the window system's code runs until
    // the end. A compositor that could not be had leaves nothing of it behind.
    if (system == nullptr)
        UnloadModule(module);
    return system;
}
