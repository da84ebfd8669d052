#include "Process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PollInterval = 5ms;

} // namespace

TProcess::TProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const std::string& display)
    : TProcess(program, args, folder, TEnvironment{{"DISPLAY", display}})
{
}

TProcess::TProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const TEnvironment& environment)
{
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : environment)
            if (value == UnsetVariable)
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
}

TProcess::~TProcess()
{
    if (!exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> TProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!exitCode_) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (Clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(PollInterval);
    }
    return exitCode_;
}

bool TProcess::Running()
{
    return !WaitForExit(0ms);
}

void TProcess::Pause()
{
    kill(pid_, SIGSTOP);
    // Returns once the process has stopped, or has ended meanwhile.
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status))
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void TProcess::Resume()
{
    kill(pid_, SIGCONT);
}
