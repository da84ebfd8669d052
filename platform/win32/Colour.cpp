#include "platform/win32/Colour.h"

COLORREF ToColorRef(TColor color)
{
    if (color == clBtnFace)
        return GetSysColor(COLOR_BTNFACE);
    return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}
