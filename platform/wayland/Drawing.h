// What we draw ourselves, with cairo and pango, into a buffer at the output's scale (fractional
// where the compositor prefers one): the check
// boxes, and the exception box's icon, text and button. Coordinates are the surface's, before the
// scale; the text is laid out at the scale, so it is as crisp as the screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

// "MS Sans Serif" does not exist here. Liberation Sans stands in, as on X11: at the form's 11
// pixels its text is 13 pixels high, as the layout is designed for.
inline const char* const FormFace = "Liberation Sans";

// The byte a pixel leaves unused, set. The compositor ignores it on the screen, but weston's
// software renderer copies it into its output, and its screenshots read it as alpha: what we draw
// ourselves sets it, as cairo does, so that it shows there too. The page's pixels are the canvas's,
// shown as they are.
constexpr std::uint32_t OpaqueByte = 0xFF000000;

void FillPixels(const TPixels& target, TColor color);

struct TCheckBoxLook {
    TRect Bounds;
    const std::string* Caption;
    bool Checked;
    bool Focused;
};
void DrawCheckBox(const TPixels& target, double scale, const TCheckBoxLook& look, int fontPixels);

struct TTextSize {
    int Width = 0, Height = 0;
};
// The text wrapped at `wrapWidth`, as DrawText draws it.
TTextSize MeasureText(const std::string& text, int fontPixels, int wrapWidth);
void DrawText(const TPixels& target, double scale, const TRect& at, const std::string& text, int fontPixels);

// A red disc with a white cross, as the X11 box draws it.
void DrawStopIcon(const TPixels& target, double scale, const TRect& at);
void DrawButton(const TPixels& target, double scale, const TRect& at, const std::string& label, int fontPixels,
                bool focused, bool pressed);

// Each page pixel becomes scale × scale buffer pixels, exactly, with its unused byte set.
void CopyScaled(const TPixels& from, const TPixels& to, int scale);
