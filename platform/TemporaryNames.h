// The names of the new files OutputFile writes beside their targets, shared by both systems'
// File.cpp: TemporaryName's pattern, which names are a killed writer's leftovers, and the
// bookkeeping that keeps a look for those off this process's own new files.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace TemporaryNames {

// A name for this process's next new file, no other writer's, and this process's own (never a
// leftover) until Release.
std::string Reserve();
void Release(const std::string& name);

// A look through one folder for leftovers, with this process's other writers held off meanwhile.
// A folder is looked through once in a process: a long dump into one folder reads it once, not
// once a page.
class TSweep {
public:
    explicit TSweep(const std::string& folder);
    TSweep(const TSweep&) = delete;
    TSweep& operator=(const TSweep&) = delete;

    // Whether this process is yet to look through the folder.
    bool Due() const { return due_; }
    // The folder has been looked through.
    void Done();
    // Whether the name is exactly of the pattern, with this machine's tag, and its writer gone: a
    // process that has ended, or one with this process's id that is not this one's own (an earlier
    // process's with the same id: Windows hands freed ids out again soon).
    bool IsLeftover(std::string_view name) const;

private:
    std::unique_lock<std::mutex> lock_;
    std::string folder_;
    bool due_;
};

// What each system's File.cpp tells the names: where a process id names a process (the machine,
// and on Linux its PID namespace), as bytes to hash; this process's id; and whether no process has
// the id, or the one that had it has ended. A process that cannot be asked is taken as alive.
std::string WriterPlace();
std::uint64_t OwnProcessId();
bool ProcessIsGone(std::uint64_t processId);

} // namespace TemporaryNames
