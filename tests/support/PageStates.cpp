#include "PageStates.h"

#include <cstdio>

TPageState PageStateOf(const TBitmap& shot, TColor windowColour)
{
    long matching = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            matching += shot.Row(y)[x] == windowColour;
    const long all = static_cast<long>(shot.Width()) * shot.Height();
    if (matching * 100 >= all * 98)
        return TPageState::Erased;
    if (matching * 100 <= all * 2)
        return TPageState::Picture;
    return TPageState::Mixed;
}

void TPageStateCount::Add(TPageState state)
{
    switch (state) {
    case TPageState::Picture:
        ++Picture;
        break;
    case TPageState::Erased:
        ++Erased;
        break;
    case TPageState::Mixed:
        ++Mixed;
        break;
    }
}

std::string TPageStateCount::Describe() const
{
    char text[128];
    std::snprintf(text, sizeof text, "erased %.1f %%, picture %.1f %%, mixed %.1f %% of %d shots", Percent(Erased),
                  Percent(Picture), Percent(Mixed), Total());
    return text;
}
