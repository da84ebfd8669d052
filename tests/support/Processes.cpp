#include "Processes.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32

// This test program again, listing no tests, with no standard handles and no window.
std::uint64_t EndedProcessId()
{
    wchar_t self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        throw std::runtime_error("cannot name this program");
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_list_tests --gtest_filter=-*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        throw std::runtime_error("cannot start a process: error " + std::to_string(GetLastError()));
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

std::uint64_t OwnProcessId()
{
    return GetCurrentProcessId();
}

#else

std::uint64_t EndedProcessId()
{
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<std::uint64_t>(child);
}

std::uint64_t OwnProcessId()
{
    return static_cast<std::uint64_t>(::getpid());
}

#endif
