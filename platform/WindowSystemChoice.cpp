#include "platform/WindowSystemChoice.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/Pace.h"
#include "platform/WindowSystem.h"
#include "platform/WindowSystemRecord.h"

namespace {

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

void Choose(TChoice& choice)
{
    const char* asked = std::getenv("TORVANI_WINDOW_SYSTEM");
    if (asked != nullptr && *asked != '\0') {
        const TWindowSystemEntry* entry = FindWindowSystem(asked);
        if (entry == nullptr || !entry->Built()) {
            choice.failure = "TORVANI_WINDOW_SYSTEM asks for \"" + Printable(asked) +
                             "\", which is not built in (built in: " + BuiltInNames() + ")";
            return;
        }
        std::string why;
        choice.system = entry->Connect(why);
        if (choice.system == nullptr)
            choice.failure = (why.empty() ? "No " + std::string(asked) + " display to connect to" : why) +
                             " (TORVANI_WINDOW_SYSTEM asks for " + asked + "; built in: " + BuiltInNames() + ")";
        return;
    }
    bool any = false;
    for (const TWindowSystemEntry& entry : WindowSystemTable()) {
        if (!entry.Built() || !entry.Record.Automatic)
            continue;
        any = true;
        std::string why;
        choice.system = entry.Connect(why);
        if (choice.system != nullptr) {
            // What stood in the way of the ones before is said once, not kept from the user.
            if (!choice.failure.empty())
                std::fprintf(stderr, "torvani: %s; taking %s\n", choice.failure.c_str(), entry.Record.Name);
            choice.failure.clear();
            return;
        }
        if (!why.empty())
            choice.failure += (choice.failure.empty() ? "" : "; ") + why;
    }
    if (choice.failure.empty())
        choice.failure = any ? "No display to connect to" : "No window system for a display is built in";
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

bool TracingStores()
{
    const char* trace = std::getenv("TORVANI_TRACE_STORES");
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
    const TWindowSystemRecord& record = system.Record();
    const TRefreshClock* clock = window.Clock();
    char timer[64];
    std::snprintf(timer, sizeof timer, "a timer at %.4g Hz", TimerRate());
    const std::string pace = clock != nullptr ? clock->Name() : std::string(timer);
    std::fprintf(stderr,
                 "torvani trace: window system %s (built in: %s)\n"
                 "torvani trace: it connects to %s\n"
                 "torvani trace: pages reach the screen by %s\n"
                 "torvani trace: the pace comes from %s\n"
                 "torvani trace: flicker mode holds the erase and the paint for one refresh each, by %s\n",
                 record.Name, BuiltInNames().c_str(), record.Connection, system.PageTransport().c_str(), pace.c_str(),
                 pace.c_str());
}
