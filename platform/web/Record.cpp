#include "platform/WindowSystemRecord.h"

namespace {

constexpr TWindowSystemCannot WebLimits[] = {
    {TWindowSystemLimit::Placement, "a page places no window: the browser lays the page out in its tab"},
    {TWindowSystemLimit::TextScale, "a page is laid out in CSS pixels, which the browser's zoom scales as a whole; "
                                    "its text size setting does not reach them"},
};

} // namespace

// Taken unasked where it is built at all: in the browser it is the only window system.
extern const TWindowSystemRecord WebRecord{
    .Name = "web",
    .Connection = "a browser's page, on a 2D canvas and DOM elements",
    .Automatic = true,
    .Limits = WebLimits,
};
