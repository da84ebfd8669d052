// What a shot of the page area shows, classed by its share of pixels in the window's colour: the
// page erased, a picture with none of it, or a mix (a drawing caught half done, or two of them
// seen at once). Shots taken at random moments, counted, tell how long each state stays on screen.
#pragma once

#include <string>

#include "platform/Graphics.h"

enum class TPageState { Picture, Erased, Mixed };

// Erased from 98 % of the pixels in the window colour, a picture up to 2 %: the pictures hold a
// few pixels of that colour of their own.
TPageState PageStateOf(const TBitmap& shot, TColor windowColour);

struct TPageStateCount {
    int Picture = 0, Erased = 0, Mixed = 0;

    void Add(TPageState state);
    int Total() const { return Picture + Erased + Mixed; }
    // Percent of all shots.
    double Percent(int count) const { return Total() > 0 ? 100.0 * count / Total() : 0.0; }
    // "erased 41.0 %, picture 58.3 %, mixed 0.7 % of 300 shots"
    std::string Describe() const;
};
