#include "platform/WindowSystemRecord.h"

std::string TWindowSystemRecord::Cannot(TWindowSystemLimit what) const
{
    for (const TWindowSystemCannot& limit : Limits)
        if (limit.What == what)
            return limit.Why;
    return {};
}

const TWindowSystemEntry* FindWindowSystem(std::string_view name)
{
    for (const TWindowSystemEntry& entry : WindowSystemTable())
        if (name == entry.Record.Name)
            return &entry;
    return nullptr;
}

std::string BuiltInNames()
{
    std::string names;
    for (const TWindowSystemEntry& entry : WindowSystemTable())
        if (entry.Built())
            names += (names.empty() ? "" : ", ") + std::string(entry.Record.Name);
    return names.empty() ? "none" : names;
}
