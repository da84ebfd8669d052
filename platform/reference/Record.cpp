#include "platform/WindowSystemRecord.h"

namespace {

constexpr TWindowSystemCannot ReferenceLimits[] = {
    {TWindowSystemLimit::TextScale, "the reference desktop has no fonts: it lays out at the design's text size, "
                                    "and no desktop of it can be set for larger text"},
};

} // namespace

// Taken only when TORVANI_WINDOW_SYSTEM names it: no one would see its windows.
extern const TWindowSystemRecord ReferenceRecord{
    .Name = "reference",
    .Connection = "no display: its screen is memory",
    .Automatic = false,
    .Limits = ReferenceLimits,
};
