// The program's icon: a rider galloping along a road below snow-capped mountains.
#pragma once

#include "platform/Graphics.h"

// A new 32 x 32 bitmap of the icon, drawn with 16 colours.
TBitmap TorvaniIcon();
