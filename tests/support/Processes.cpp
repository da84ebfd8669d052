#include "Processes.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

// This test program again, listing no tests, with no standard handles and no window.
PROCESS_INFORMATION StartSelf(DWORD flags)
{
    wchar_t self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        throw std::runtime_error("cannot name this program");
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_list_tests --gtest_filter=-*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, flags | CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start a process: error " + std::to_string(GetLastError()));
    CloseHandle(process.hThread);
    return process;
}

} // namespace

std::uint64_t EndedProcessId()
{
    const PROCESS_INFORMATION process = StartSelf(0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

std::uint64_t OwnProcessId()
{
    return GetCurrentProcessId();
}

TLiveProcess::TLiveProcess()
{
    const PROCESS_INFORMATION process = StartSelf(CREATE_SUSPENDED);
    handle_ = reinterpret_cast<std::uintptr_t>(process.hProcess);
    id_ = process.dwProcessId;
}

TLiveProcess::~TLiveProcess()
{
    const HANDLE process = reinterpret_cast<HANDLE>(handle_);
    TerminateProcess(process, 0);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

#else

namespace {

pid_t Fork()
{
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    return child;
}

} // namespace

std::uint64_t EndedProcessId()
{
    const pid_t child = Fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint64_t>(child);
}

std::uint64_t OwnProcessId()
{
    return static_cast<std::uint64_t>(::getpid());
}

TLiveProcess::TLiveProcess()
{
    const pid_t child = Fork();
    if (child == 0)
        for (;;)
            ::pause();
    id_ = static_cast<std::uint64_t>(child);
}

TLiveProcess::~TLiveProcess()
{
    ::kill(static_cast<pid_t>(id_), SIGKILL);
    ::waitpid(static_cast<pid_t>(id_), nullptr, 0);
}

#endif
