// What reaches the screen, sampled at random moments and classed by how much of the page's
// rectangle shows the window's grey: a whole page, the erased page, or some of each.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/Graphics.h"

enum class TScreenState { Page, Erased, Mixed };

// A page the frame step composes has next to none of the window's grey; the erase is nothing
// but it. Anything between is a page partly erased or partly painted.
TScreenState ClassifyScreen(const TBitmap& shot, TColor windowColour);

struct TScreenTally {
    int Page = 0, Erased = 0, Mixed = 0;

    int Total() const { return Page + Erased + Mixed; }
    double Share(TScreenState state) const;
    void Add(TScreenState state);
    // "erased 41.0 %, picture 58.3 %, mixed 0.7 % of 300 shots"
    std::string Describe() const;
};

// Flicker mode holds the erase and the paint for a refresh each, so at random moments the erase
// shows about half the time. How the holds meet the desktop's own repaints shifts that share
// from run to run, more so on a loaded machine; what must hold is that both are seen often,
// neither one rare. With a few hundred samples these bounds are far from the half either way.
constexpr double FewestErasedShare = 0.15;
constexpr double MostErasedShare = 0.85;

// Takes count samples through take, each after a pause of a random length up to maxGap, so that
// the samples fall at moments unrelated to the program's frames.
TScreenTally SampleScreen(const std::function<TBitmap()>& take, TColor windowColour, int count,
                          std::chrono::microseconds maxGap, unsigned seed);
