// The form's layout is designed for one text height at 96 pixels per inch; a window system scales
// it to the text height and the pixels per inch of its desktop with these.
#pragma once

constexpr int DesignTextHeight = 13;
constexpr int DesignDpi = 96;

// value * numerator / denominator, rounded half away from zero, as a designer's scaled
// coordinate is rounded. Not Win32's MulDiv, though it rounds alike: this one has no window system.
int ScaleRounded(int value, int numerator, int denominator);
// A design coordinate or font height at the window's real text height.
inline int ScaledToText(int value, int textHeight)
{
    return ScaleRounded(value, textHeight, DesignTextHeight);
}
