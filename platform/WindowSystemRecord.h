// What the program and its tests know of a window system without connecting to it: its name, how
// it connects, whether it is taken unasked and what it cannot do by design (its record), and
// whether this build has it, by which option, and how to connect it (its entry). Each window
// system's folder defines its record in Record.cpp, free of any toolkit, and its Connect<Title>;
// its one call of torvani_window_system in CMakeLists.txt puts its entry in the table below, in the
// order of preference. Every window system CMake knows of has its entry, built or not, so that a
// test can read the limits of a build other than its own (the Windows build under Wine).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

class TWindowSystem;

// What a window system cannot do by design, whatever desktop it runs on.
enum class TWindowSystemLimit {
    // A program's word places its windows (the form's Left, Top).
    Placement,
    // A window carries an icon of its own (the form's Icon).
    WindowIcon,
    // The layout follows the desktop's text size.
    TextScale,
};

struct TWindowSystemCannot {
    TWindowSystemLimit What;
    // Why, in one sentence for messages and test output.
    const char* Why;
};

struct TWindowSystemRecord {
    // "x11", "win32": the name TORVANI_WINDOW_SYSTEM takes.
    const char* Name;
    // How it reaches the screen, for the trace: "FLTK and Xlib on an X server".
    const char* Connection;
    // Taken in the order of preference when TORVANI_WINDOW_SYSTEM names none; otherwise only when
    // it names this one.
    bool Automatic;
    std::span<const TWindowSystemCannot> Limits;

    // Empty where it can; otherwise why it cannot.
    std::string Cannot(TWindowSystemLimit what) const;
    bool Can(TWindowSystemLimit what) const { return Cannot(what).empty(); }
};

// A window system as this build knows it.
struct TWindowSystemEntry {
    const TWindowSystemRecord& Record;
    // The CMake option that builds it (-DTORVANI_X11=ON); empty where the platform decides.
    const char* Option;
    // Connected to its display, or null with the reason in `why`, which it leaves empty where its
    // display is not there at all (none named or at the usual place): an absent one is no failure
    // to report when another is taken, or fails. Null where the window system is not built in.
    std::unique_ptr<TWindowSystem> (*Connect)(std::string& why);

    bool Built() const { return Connect != nullptr; }
};

// Every window system CMake knows of, built or not, in the order of preference.
std::span<const TWindowSystemEntry> WindowSystemTable();
// The one of that name, built or not; null where there is none.
const TWindowSystemEntry* FindWindowSystem(std::string_view name);
// The names TORVANI_WINDOW_SYSTEM may ask for in this build, as the messages list them: "wayland,
// x11, reference".
std::string BuiltInNames();
