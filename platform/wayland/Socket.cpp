#include "platform/wayland/Socket.h"

#include <cstdlib>

std::string WaylandSocketName()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0' ? display : "wayland-0";
}

std::optional<std::filesystem::path> WaylandSocketToTry(std::string& why)
{
    const std::string socket = WaylandSocketName();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* asked = std::getenv("WAYLAND_DISPLAY");
    const bool named = asked != nullptr && *asked != '\0';
    if (socket.front() != '/' && (runtime == nullptr || *runtime == '\0')) {
        if (named)
            why = "Cannot connect to a Wayland compositor (XDG_RUNTIME_DIR is not set)";
        return std::nullopt;
    }
    std::filesystem::path path = socket.front() == '/' ? std::filesystem::path(socket)
                                                       : std::filesystem::path(runtime) / socket;
    std::error_code error;
    if (!named && !std::filesystem::exists(path, error))
        return std::nullopt;
    return path;
}
