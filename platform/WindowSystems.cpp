#include "platform/WindowSystems.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/Pace.h"
#include "platform/WindowSystem.h"

// Each window system built in defines its entry's Connect: it returns the window system connected
// to its display, or null with the reason in `why`, which it leaves empty where its display is not
// there at all (no compositor named or at the usual place): an absent one is no failure to report
// when another is taken, or fails.
#if TORVANI_WITH_WAYLAND
std::unique_ptr<TWindowSystem> ConnectWayland(std::string& why);
#endif
#if TORVANI_WITH_X11
std::unique_ptr<TWindowSystem> ConnectX11(std::string& why);
#endif
#if TORVANI_WITH_WIN32
std::unique_ptr<TWindowSystem> ConnectWin32(std::string& why);
#endif

namespace {

struct TEntry {
    const char* Name;
    std::unique_ptr<TWindowSystem> (*Connect)(std::string& why);
};

// In the order of preference: a new window system adds its entry here, where it belongs.
constexpr TEntry BuiltIn[] = {
#if TORVANI_WITH_WAYLAND
    {"wayland", ConnectWayland},
#endif
#if TORVANI_WITH_X11
    {"x11", ConnectX11},
#endif
#if TORVANI_WITH_WIN32
    {"win32", ConnectWin32},
#endif
};

struct TChoice {
    bool tried = false;
    std::unique_ptr<TWindowSystem> system;
    std::string failure;
};

// Never destroyed: page memory and windows of the window system may outlive every other static.
TChoice& Choice()
{
    static TChoice* choice = new TChoice;
    return *choice;
}

std::string BuiltInNames()
{
    std::string names;
    for (const TEntry& entry : BuiltIn)
        names += (names.empty() ? "" : ", ") + std::string(entry.Name);
    return names.empty() ? "none" : names;
}

void Choose(TChoice& choice)
{
    const char* asked = std::getenv("TORVANI_WINDOW_SYSTEM");
    if (asked != nullptr && *asked != '\0') {
        for (const TEntry& entry : BuiltIn)
            if (std::string_view(asked) == entry.Name) {
                std::string why;
                choice.system = entry.Connect(why);
                if (choice.system == nullptr)
                    choice.failure = (why.empty() ? "No " + std::string(entry.Name) + " display to connect to" : why) +
                                     " (TORVANI_WINDOW_SYSTEM asks for " + entry.Name + "; built in: " +
                                     BuiltInNames() + ")";
                return;
            }
        choice.failure = "TORVANI_WINDOW_SYSTEM asks for \"" + Printable(asked) +
                         "\", which is not built in (built in: " + BuiltInNames() + ")";
        return;
    }
    for (const TEntry& entry : BuiltIn) {
        std::string why;
        choice.system = entry.Connect(why);
        if (choice.system != nullptr)
            return;
        if (!why.empty())
            choice.failure += (choice.failure.empty() ? "" : "; ") + why;
    }
    if (choice.failure.empty())
        choice.failure = std::size(BuiltIn) == 0 ? "No window system is built in" : "No display to connect to";
}

} // namespace

std::string Printable(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\\')
            shown += "\\\\";
        else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else
            shown += c;
    }
    return shown;
}

bool Tracing()
{
    const char* trace = std::getenv("TORVANI_TRACE");
    return trace != nullptr && std::string_view(trace) == "1";
}

TWindowSystem* ConnectedWindowSystem()
{
    TChoice& choice = Choice();
    if (!choice.tried) {
        choice.tried = true;
        Choose(choice);
    }
    return choice.system.get();
}

TWindowSystem* WindowSystemInUse()
{
    return Choice().system.get();
}

const std::string& WindowSystemFailure()
{
    return Choice().failure;
}

void UseWindowSystem(std::unique_ptr<TWindowSystem> system)
{
    TChoice& choice = Choice();
    choice.tried = true;
    choice.system = std::move(system);
    choice.failure.clear();
}

void TraceOnce(const TWindowSystem& system, TNativeWindow& window)
{
    static bool traced = false;
    if (traced || !Tracing())
        return;
    traced = true;
    const TRefreshClock* clock = window.Clock();
    char timer[64];
    std::snprintf(timer, sizeof timer, "a timer at %.4g Hz", TimerRate());
    const std::string pace = clock != nullptr ? clock->Name() : std::string(timer);
    std::fprintf(stderr,
                 "torvani trace: window system %s (built in: %s)\n"
                 "torvani trace: pages reach the screen by %s\n"
                 "torvani trace: the pace comes from %s\n"
                 "torvani trace: flicker mode holds the erase and the paint for one refresh each, by %s\n",
                 system.Name().c_str(), BuiltInNames().c_str(), system.PageTransport().c_str(), pace.c_str(),
                 pace.c_str());
}
