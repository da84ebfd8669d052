// A program of the tests' own, started as a child process in a folder of its own and with an
// environment of its own, watched, held still and ended by its id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Variables set in a child's environment, on top of the test's own; one given UnsetVariable as its
// value is taken out of it.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;
inline const std::string UnsetVariable{"\x01unset"};

// Killed (by its id) if it is still running when the object goes. A program named without a
// folder is looked for on PATH.
class TProcess {
public:
    TProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
             const TEnvironment& environment);
    // On that X display: DISPLAY set to it.
    TProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
             const std::string& display);
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    // The exit code once the process has ended, or nothing if it runs past the deadline. A
    // process killed by a signal reports 128 + the signal number.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    // SIGSTOP / SIGCONT: holds the program between two requests, so the screen stands still.
    void Pause();
    void Resume();
    pid_t Id() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};
