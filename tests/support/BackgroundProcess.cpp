#include "BackgroundProcess.h"

#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

pid_t StartInBackground(const std::vector<std::string>& args, const std::string& preload)
{
    // Made before the fork: the child only calls what is safe between fork and exec.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("LD_PRELOAD="))
            environment.emplace_back(*entry);
    if (!preload.empty())
        environment.push_back("LD_PRELOAD=" + preload);
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t process = ::fork();
    if (process == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return process;
}

bool WaitForFileOpenIn(pid_t process, const std::filesystem::path& folder, const std::regex& name)
{
    const std::string prefix = std::filesystem::canonical(folder).string() + "/";
    const std::filesystem::path fds = "/proc/" + std::to_string(process) + "/fd";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (!error && target.starts_with(prefix) && std::regex_match(target.substr(prefix.size()), name))
                return true;
        }
        if (::waitpid(process, nullptr, WNOHANG) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

int WaitForExit(pid_t process)
{
    int status = 0;
    if (::waitpid(process, &status, 0) != process || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
