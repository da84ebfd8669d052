#include "platform/WindowSystemRecord.h"

namespace {

constexpr TWindowSystemCannot ReferenceLimits[] = {
    {TWindowSystemLimit::Placement, "the reference window system's screen is memory, with no place on it"},
    {TWindowSystemLimit::WindowIcon, "the reference window system keeps a window's client area alone"},
    {TWindowSystemLimit::TextScale, "the reference window system has no desktop to tell of a text size"},
};

} // namespace

// Taken only when TORVANI_WINDOW_SYSTEM names it: no one would see its windows.
extern const TWindowSystemRecord ReferenceRecord{
    .Name = "reference",
    .Connection = "no display: its screen is memory",
    .Automatic = false,
    .Limits = ReferenceLimits,
};
