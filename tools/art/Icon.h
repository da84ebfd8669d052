// The icon at the sizes a desktop asks for beyond 32 x 32: the scene of the 32-pixel drawing in
// ui/TorvaniIcon.cpp, in that drawing's 32-unit grid, its colours and its rider, sampled 4 x 4
// times a pixel at any size; and the Windows programs' icon file made of them.
#pragma once

#include <string>

#include "platform/Bitmap.h"

namespace Art {

constexpr int IconSizes[] = {48, 64, 128, 256};

TBitmap DrawIcon(int size);

// The 32 x 32 drawing as it is, in its 16 colours, and the scene drawn again at 16, 24 and 48
// pixels in 32 bits and at 256 as PNG, as Windows keeps its largest.
void WriteWindowsIcon(const std::string& fileName);

} // namespace Art
