// What both window systems do alike, kept here once and free of any toolkit: the form's scaled
// layout, the exception box's layout, the form window's drawing report, close request and block
// copy, and the hand-over of an exception out of a window system's own dispatch. A window system
// calls these; platform/WindowSystem.h says what it must implement itself.
#pragma once

#include <functional>
#include <vector>

#include "platform/Bitmap.h"

class TCheckBox;
class TForm;
enum class TWindowDrawing;

// The form's layout is designed for this text height of its font, at 96 pixels per inch.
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

// The form's check boxes in tab order, the order Tab walks them in and the order they are made.
std::vector<TCheckBox*> CheckBoxesInTabOrder(const TForm& form);

// Reports a drawing to the form's observer, if it has one; call it before the drawing is made.
void NotifyDrawing(const TForm& form, TWindowDrawing drawing, const TRect& rect);

// What a close request does: the main form ends the program, any other form only goes away
// (hide is how its window system takes a window away).
void CloseForm(const TForm& form, const std::function<void()>& hide);

// The part of a block copy of a page that reaches a client area of that size, reported to the
// observer before it is returned; an empty Block when none does (or the page has no pixels yet),
// and then nothing is to be drawn.
TPageBlock BlockToCopy(const TForm& form, const TRect& dest, const TPixels& page, const TRect& sourceRect,
                       int clientWidth, int clientHeight);

// The exception box, laid out once the window system has measured its text and knows its icon's
// size. Measured at `dpi`: the margins and the button grow with it.
int ExceptionBoxTextWidthLimit(int dpi);
struct TExceptionBoxLayout {
    int Width, Height; // the client area
    TRect Icon, Text, Button;
};
TExceptionBoxLayout LayOutExceptionBox(int textWidth, int textHeight, int iconSize, int dpi);
// Where a window of that size goes to be centred over `area` (the owner's, or the screen).
int CentredAt(int areaStart, int areaSize, int size);

// A window system's dispatch calls our handlers, and an exception must not unwind through its
// code. Call KeepException from the catch block there, and RethrowKeptException once the
// window system's dispatch has returned to the message loop, which reports it then as any other.
// The first exception kept wins; later ones, raised while it waits, are dropped.
void KeepException();
void RethrowKeptException();
