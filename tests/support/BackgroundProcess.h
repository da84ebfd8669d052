// A program started in the background, for the tests that end it on their own terms (a kill in
// the middle of a dump), and a look at what it has open. POSIX only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// args[0] is the program's path. Its output is thrown away, and LD_PRELOAD is the library named,
// or unset. Returns the process id, or -1.
pid_t StartInBackground(const std::vector<std::string>& args, const std::string& preload = "");

// Waits for the process to have open in the folder a file whose name, as the kernel gives it,
// matches: true once it does; false if it ends first, or does not within ten seconds.
bool WaitForFileOpenIn(pid_t process, const std::filesystem::path& folder, const std::regex& name);

// The exit status, or -1 where the process did not exit on its own.
int WaitForExit(pid_t process);
