#include "platform/wayland/ModuleEntry.h"

#include "platform/WindowSystem.h"

std::unique_ptr<TWindowSystem> ConnectWayland(std::string& why);

extern "C" {

__attribute__((visibility("default"))) extern const char TorvaniWaylandBuild[] = TORVANI_BUILD;

__attribute__((visibility("default"))) void TorvaniConnectWayland(std::unique_ptr<TWindowSystem>& system,
                                                                  std::string& why)
{
    system = ConnectWayland(why);
}
}
