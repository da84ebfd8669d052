#include "ScratchFolder.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

std::filesystem::path MakeScratchFolder(const std::string& prefix)
{
    static std::mt19937 random{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(random()));
        const std::filesystem::path folder = base / (prefix + suffix);
        std::error_code error;
        // False when the name is taken: another test, or another run, holds it.
        if (std::filesystem::create_directory(folder, error))
            return folder;
        if (error)
            break;
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

std::set<std::string> FileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
