// What every form window does alike whatever its window system, kept here once and free of any
// toolkit: its drawing report, the part of a block copy that reaches it, and its close request.
#pragma once

#include <functional>

#include "platform/Bitmap.h"

class TForm;
enum class TWindowDrawing;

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
