// What KWin's screen shows, through its ScreenShot2 D-Bus interface (KWin started with
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1), on the session bus KWin runs in.
#pragma once

#include <string>

#include "platform/Graphics.h"

// The area of the screen, in its coordinates; raises std::runtime_error where KWin gives none.
// `native`: in the output's own pixels, as many as its scale makes of the area, not the area's.
TBitmap KWinScreenshot(const std::string& busAddress, const TRect& area, bool native = false);
