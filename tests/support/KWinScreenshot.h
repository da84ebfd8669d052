// What KWin's screen shows, through its ScreenShot2 D-Bus interface (KWin started with
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1), on the session bus KWin runs in.
#pragma once

#include <string>

#include "platform/Graphics.h"

// The area of the screen, in its coordinates; raises std::runtime_error where KWin gives none.
TBitmap KWinScreenshot(const std::string& busAddress, const TRect& area);
