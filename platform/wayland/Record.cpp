#include "platform/WindowSystemRecord.h"

namespace {

constexpr TWindowSystemCannot WaylandLimits[] = {
    {TWindowSystemLimit::Placement, "Wayland places no window: the position is the compositor's"},
    {TWindowSystemLimit::WindowIcon,
     "the Wayland protocol has no window icon: the desktop finds it through the desktop entry named by the app_id"},
    {TWindowSystemLimit::TextScale,
     "the Wayland window system lays out at the design's text size: a compositor tells of no text size, and "
     "the output's scale is applied under the layout"},
};

} // namespace

extern const TWindowSystemRecord WaylandRecord{
    .Name = "wayland",
    .Connection = "a Wayland compositor, drawing its windows itself",
    .Automatic = true,
    .Limits = WaylandLimits,
};
