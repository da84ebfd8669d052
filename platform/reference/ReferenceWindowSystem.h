// The reference window system: the smallest that meets every duty of platform/WindowSystem.h, with
// no display. Its screen is memory; what a user would do (a click, a key, a close box, minimising)
// comes from the calls below, from any thread, as a display's events would. The tests run the
// shared window tests on it, and a new window system starts as a copy of this folder.
#pragma once

#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/WindowSystem.h"

std::unique_ptr<TWindowSystem> MakeReferenceWindowSystem();

// The user's side, safe to call from any thread. A window is named by its caption, the exception
// box by the caption it was given.
namespace ReferenceDesktop {

enum class TKey { Return, Escape, Space, Tab };

// Whether a top-level window of that caption is shown.
bool Shown(const std::string& caption);
// What the screen shows of that window's client area in that rectangle; empty when it is not
// shown. Looking is a round trip: what was sent to the screen before is there by then.
TBitmap Screen(const std::string& caption, const TRect& rect);
// The exception box's text while it is shown.
std::string BoxText();
// A click at (x, y) of the client area; the box takes no clicks, only its keys and its close.
void Click(const std::string& caption, int x, int y);
void Key(const std::string& caption, TKey key);
void RequestClose(const std::string& caption);
// Minimised, and back: a window out of view.
void Minimise(const std::string& caption, bool minimised);
// The colour the screen shows for a form's colour: the button face is this screen's own grey.
TColor ShownColour(TColor color);

} // namespace ReferenceDesktop
