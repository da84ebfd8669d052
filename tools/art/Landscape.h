// The landscape both backgrounds show: sky, mountains, hills, fields, a village, a road and the
// grass in front, drawn back to front on the strip, every function of x repeating after 1600
// pixels.
#pragma once

#include "tools/art/Strip.h"

namespace Art {

TStrip DrawStrip();

} // namespace Art
