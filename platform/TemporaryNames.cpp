#include "platform/TemporaryNames.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <set>

#include "platform/File.h"

using namespace TemporaryNames;

namespace {

constexpr std::string_view Prefix = ".torvani-";
constexpr std::string_view Suffix = ".tmp";

// 32-bit FNV-1a: the tag needs to tell machines apart, not to resist anyone.
std::uint32_t Hash(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

const std::string& Tag()
{
    static const std::string tag = [] {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(Hash(WriterPlace())));
        return std::string(hex);
    }();
    return tag;
}

// A whole number as std::to_string writes it, of at most ten digits, or nothing.
std::optional<std::uint64_t> Number(std::string_view digits)
{
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The writer's process id in a name exactly of the pattern with this machine's tag, or nothing.
std::optional<std::uint64_t> WriterOf(std::string_view name)
{
    const std::string head = std::string(Prefix) + Tag() + "-";
    if (name.size() < head.size() + Suffix.size() || !name.starts_with(head) || !name.ends_with(Suffix))
        return std::nullopt;
    name = name.substr(head.size(), name.size() - head.size() - Suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint64_t> id = Number(name.substr(0, dash)), serial = Number(name.substr(dash + 1));
    if (!id || !serial || *id == 0)
        return std::nullopt;
    return id;
}

std::mutex mutex;
std::set<std::string> own;   // this process's new files, by name, from Reserve to Release
std::set<std::string> swept; // the folders looked through, as the writers named them
std::atomic<unsigned> serials{0};

} // namespace

std::string TemporaryName(std::uint64_t processId, unsigned serial)
{
    return std::string(Prefix) + Tag() + "-" + std::to_string(processId) + "-" + std::to_string(serial) +
           std::string(Suffix);
}

namespace TemporaryNames {

std::string Reserve()
{
    std::string name = TemporaryName(OwnProcessId(), ++serials);
    const std::lock_guard<std::mutex> lock(mutex);
    own.insert(name);
    return name;
}

void Release(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(mutex);
    own.erase(name);
}

TSweep::TSweep(const std::string& folder) : lock_(mutex), folder_(folder), due_(swept.count(folder) == 0) {}

void TSweep::Done()
{
    swept.insert(folder_);
    due_ = false;
}

bool TSweep::IsLeftover(std::string_view name) const
{
    const std::optional<std::uint64_t> writer = WriterOf(name);
    if (!writer)
        return false;
    if (*writer == OwnProcessId())
        return own.count(std::string(name)) == 0;
    return ProcessIsGone(*writer);
}

} // namespace TemporaryNames
