// The platform layer's record of what a window draws, as the window tests of every window system
// read it, where the page lies in the client area, and ways to wait until something has happened:
// on any thread, or running the program's message handling.
#pragma once

#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "platform/Forms.h"

inline const TRect PageRect{0, 0, 800, 475};

// The two ways a user ticks a check box: a click on it, or Space while it has the focus. A test
// that sends input to a check box has a case for each.
enum class TBoxInput { Click, Space };

inline const char* NameOf(TBoxInput input)
{
    return input == TBoxInput::Click ? "click" : "Space";
}

struct Drawing {
    TWindowDrawing kind;
    TRect rect;
    bool operator==(const Drawing&) const = default;
};

// What a frame with the box clear draws on the window: the one block copy of the page.
inline const std::vector<Drawing> OneCopy{{TWindowDrawing::BlockCopy, PageRect}};

inline void PrintTo(const Drawing& d, std::ostream* os)
{
    const char* names[] = {"BlockCopy", "Erase", "PagePaint"};
    *os << names[static_cast<int>(d.kind)] << '(' << d.rect.Left << ',' << d.rect.Top << ',' << d.rect.Right
        << ',' << d.rect.Bottom << ')';
}

// Runs the program's message handling on this thread until condition holds or 5 s have passed.
template <class Condition>
bool PumpUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
