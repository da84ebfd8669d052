// The reference window system: the smallest that meets every duty of platform/WindowSystem.h, with
// no display. Its screen is memory, and works as a display does: the drawings are requests,
// carried out in the order made at the program's Push (a round trip) or, once they have left the
// program, at the desktop's refresh, 60 times a second, which then latches what each shown window
// holds; what the screen shows is what the last refresh latched. What a user would do (a click, a
// key, a close box, minimising) comes from the calls below, from any thread, as a display's events
// would. The tests run the shared window tests on it, TORVANI_WINDOW_SYSTEM=reference runs the
// programs on it, and a new window system starts as a copy of this folder.
#pragma once

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/WindowSystem.h"

std::unique_ptr<TWindowSystem> MakeReferenceWindowSystem();
// As the programs run on it: with TORVANI_REFERENCE_SCREEN=DIR each refresh of the main window
// written to DIR as a 24-bit BMP (screen-000001.bmp, …); null, with the reason in `why`, where DIR
// cannot be written. ConnectReference (DesktopChannel.h) adds the channel to the desktop's user.
std::unique_ptr<TWindowSystem> MakeReferenceWindowSystem(std::string& why);

// The user's side, safe to call from any thread. A window is named by its caption, the exception
// box by the caption it was given.
namespace ReferenceDesktop {

enum class TKey { Return, Escape, Space, Tab };

// Whether a top-level window of that caption is shown.
bool Shown(const std::string& caption);
// What the screen shows of that window's client area in that rectangle, as the last refresh
// latched it; empty when it is not shown. Looking carries nothing out.
TBitmap Screen(const std::string& caption, const TRect& rect);
// The refreshes so far.
std::uint64_t Refreshes();
// From now on each window keeps what the last `count` refreshes showed of it (none by default).
void KeepRefreshes(std::size_t count);
struct TShownRefresh {
    std::uint64_t Number;
    TBitmap Shown;
};
// What each kept refresh numbered after `since` showed of that window in that rectangle, in order.
std::vector<TShownRefresh> RefreshesSince(const std::string& caption, std::uint64_t since, const TRect& rect);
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
