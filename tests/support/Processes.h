// Process ids for the tests of what a writer leaves behind: one of a process that has ended and
// been waited for, so that no process has it, and this process's own.
#pragma once

#include <cstdint>

// Raises std::runtime_error when no process can be started.
std::uint64_t EndedProcessId();
std::uint64_t OwnProcessId();
