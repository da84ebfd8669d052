// A fresh, empty folder of a test's own under the system's temporary folder. Written with the
// standard library alone: Windows' C runtime has no mkdtemp.
#pragma once

#include <filesystem>
#include <set>
#include <string>

// Named prefix-XXXXXXXX with random hex digits; raises std::runtime_error when none can be made.
std::filesystem::path MakeScratchFolder(const std::string& prefix);

// The names of what a folder holds, for telling that nothing was left in it or taken from it.
std::set<std::string> FileNames(const std::filesystem::path& folder);
