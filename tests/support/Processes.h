// Process ids for the tests of what a writer leaves behind: one of a process that has ended and
// been waited for, so that no process has it; this process's own; and one of a process that lives
// while the test needs it.
#pragma once

#include <cstdint>

// Raises std::runtime_error when no process can be started.
std::uint64_t EndedProcessId();
std::uint64_t OwnProcessId();

// A child held still until the object goes (suspended on Windows, waiting for a signal on POSIX),
// then ended and waited for. Raises std::runtime_error when none can be started.
class TLiveProcess {
public:
    TLiveProcess();
    ~TLiveProcess();
    TLiveProcess(const TLiveProcess&) = delete;
    TLiveProcess& operator=(const TLiveProcess&) = delete;

    std::uint64_t Id() const { return id_; }

private:
    std::uintptr_t handle_ = 0; // the process's HANDLE on Windows
    std::uint64_t id_ = 0;
};
