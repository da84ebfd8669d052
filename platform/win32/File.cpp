#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include <io.h>
#include <windows.h>

#include "platform/SysUtils.h"
#include "platform/TemporaryNames.h"

namespace {

// The API takes UTF-16. A name that is not UTF-8, or holds a NUL that would cut it short, names
// no file: empty.
std::wstring FileNameW(const std::string& utf8)
{
    if (utf8.empty() || utf8.size() > 32767 || utf8.find('\0') != std::string::npos)
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

// Always binary: the handle reads and writes bytes as they are. A folder does not open without
// FILE_FLAG_BACKUP_SEMANTICS. A pipe with no free end fails at once rather than waiting, and
// SECURITY_ANONYMOUS keeps a pipe's server from acting in our name.
HANDLE Open(const std::string& fileName, DWORD access, DWORD disposition)
{
    const std::wstring name = FileNameW(fileName);
    if (name.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr);
}

// A pipe, a console or a device such as NUL opens, but is not a file that holds a picture.
bool IsRegularFile(HANDLE file, std::uint64_t* size)
{
    LARGE_INTEGER length {};
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)
        || length.QuadPart < 0)
        return false;
    *size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// One ReadFile or WriteFile moves at most a DWORD's worth; a gigabyte at a time keeps well clear.
constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

} // namespace

InputFile::InputFile(const std::string& fileName)
    : handle_(reinterpret_cast<std::intptr_t>(Open(fileName, GENERIC_READ, OPEN_EXISTING)))
{
    if (!IsRegularFile(HandleOf(handle_), &size_)) {
        if (HandleOf(handle_) != INVALID_HANDLE_VALUE)
            CloseHandle(HandleOf(handle_));
        throw EFOpenError(fileName);
    }
}

InputFile::~InputFile()
{
    CloseHandle(HandleOf(handle_));
}

// The handle is synchronous, so a read goes from its file pointer, moved only where the read does
// not start where the last one ended: under Wine an OVERLAPPED with the offset costs a round trip
// to its server on every read.
std::size_t InputFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n)
{
    const HANDLE file = HandleOf(handle_);
    if (offset != position_) {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) {
            position_ = UINT64_MAX;
            throw EReadError();
        }
        position_ = offset;
    }
    std::size_t done = 0;
    while (done < n) {
        const DWORD wanted = static_cast<DWORD>(std::min(n - done, MaxTransfer));
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, wanted, &got, nullptr)) {
            position_ = UINT64_MAX;
            throw EReadError();
        }
        if (got == 0)
            break;
        done += got;
        position_ += got;
    }
    return done;
}

namespace {

// In the words the tools use on every system ("Permission denied", "No space left on device"),
// as for a folder that cannot be made; a code with no such word keeps Windows' own message.
std::string Reason(DWORD error)
{
    return std::system_category().default_error_condition(static_cast<int>(error)).message();
}

std::string ErrnoReason(int error)
{
    return std::generic_category().message(error);
}

// Why the name may not be written, or nothing. Replacing is for files: a folder, a pipe, a console
// or a device in the target's place is left alone, and so is a name the API cannot take. Asking
// for no access reads nothing from a device.
std::optional<std::string> WhyNotReplace(const std::string& fileName)
{
    const std::wstring name = FileNameW(fileName);
    if (name.empty())
        return ErrnoReason(EINVAL);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ErrnoReason(EISDIR);
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        return Reason(error);
    }
    std::uint64_t ignored = 0;
    const bool regular = IsRegularFile(file, &ignored);
    CloseHandle(file);
    if (!regular)
        return "Not a regular file";
    return std::nullopt;
}

// The folder part of a name, with its separator: "" for a name in the current folder, "C:" for
// one in a drive's current folder.
std::string FolderPrefixOf(const std::string& fileName)
{
    const std::size_t end = fileName.find_last_of("/\\:");
    return end == std::string::npos ? std::string() : fileName.substr(0, end + 1);
}

// Removes the new files that writers killed before their Commit left in the folder: plain files
// only, and only leftovers by their names (see TSweep).
void RemoveLeftovers(const std::string& folderPrefix)
{
    TemporaryNames::TSweep sweep(folderPrefix);
    const std::wstring prefix = folderPrefix.empty() ? std::wstring() : FileNameW(folderPrefix);
    if (!sweep.Due() || (!folderPrefix.empty() && prefix.empty()))
        return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    sweep.Done();
    do {
        // Our names are ASCII; any other is none of ours.
        const std::wstring_view wide = found.cFileName;
        if (std::any_of(wide.begin(), wide.end(), [](wchar_t c) { return c > 127; }))
            continue;
        const std::string name(wide.begin(), wide.end());
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0
            && sweep.IsLeftover(name))
            DeleteFileW((prefix + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A name beside the target that no other writer, of this process or another, is using.
HANDLE CreateBeside(const std::string& folderPrefix, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNames::Reserve();
        temporary = folderPrefix + name;
        const HANDLE file = Open(temporary, GENERIC_WRITE, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = GetLastError();
        TemporaryNames::Release(name);
        SetLastError(error);
        if (error != ERROR_FILE_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// Takes the new file's name away, and out of this process's own.
void DeleteNamed(const std::string& temporary)
{
    const std::wstring name = FileNameW(temporary);
    if (!name.empty())
        DeleteFileW(name.c_str());
    TemporaryNames::Release(temporary.substr(temporary.find_last_of("/\\:") + 1));
}

bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        DWORD put = 0;
        if (!WriteFile(file, data + done, static_cast<DWORD>(std::min(size - done, MaxTransfer)), &put, nullptr))
            return false;
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += put;
    }
    return true;
}

} // namespace

std::string TemporaryNames::WriterPlace()
{
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(computer, &size))
        size = 0;
    return std::string(reinterpret_cast<const char*>(computer), size * sizeof(wchar_t));
}

std::uint64_t TemporaryNames::OwnProcessId()
{
    return GetCurrentProcessId();
}

// No process has the id (OpenProcess says so), or the one that had it has ended while another
// program still holds it open. A process of another user that cannot be opened lives.
bool TemporaryNames::ProcessIsGone(std::uint64_t processId)
{
    if (processId > MAXDWORD)
        return false;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

OutputFile::OutputFile(const std::string& fileName)
    : fileName_(fileName), handle_(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))
{
    if (const std::optional<std::string> why = WhyNotReplace(fileName))
        Fail(*why);
    target_ = fileName;
    const std::string folderPrefix = FolderPrefixOf(target_);
    RemoveLeftovers(folderPrefix);
    handle_ = reinterpret_cast<std::intptr_t>(CreateBeside(folderPrefix, temporary_));
    if (HandleOf(handle_) == INVALID_HANDLE_VALUE)
        Fail(Reason(GetLastError()));
}

OutputFile::~OutputFile()
{
    if (HandleOf(handle_) != INVALID_HANDLE_VALUE) {
        CloseHandle(HandleOf(handle_));
        DeleteNamed(temporary_);
    }
}

void OutputFile::Write(const std::uint8_t* data, std::size_t size)
{
    if (HandleOf(handle_) == INVALID_HANDLE_VALUE)
        Fail(Reason(ERROR_INVALID_HANDLE));
    if (!WriteAll(HandleOf(handle_), data, size))
        Fail(Reason(GetLastError()));
}

void OutputFile::Commit()
{
    const HANDLE file = HandleOf(handle_);
    if (file == INVALID_HANDLE_VALUE)
        Fail(Reason(ERROR_INVALID_HANDLE));
    if (!FlushFileBuffers(file))
        Fail(Reason(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    const std::wstring from = FileNameW(temporary_), to = FileNameW(target_);
    if (!CloseHandle(file) || !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteNamed(temporary_);
        Fail(Reason(error));
    }
    TemporaryNames::Release(temporary_.substr(temporary_.find_last_of("/\\:") + 1));
}

void OutputFile::Fail(const std::string& reason)
{
    if (HandleOf(handle_) != INVALID_HANDLE_VALUE) {
        CloseHandle(HandleOf(handle_));
        DeleteNamed(temporary_);
        handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
    throw Exception("Cannot create file " + fileName_ + ": " + reason);
}

NewFilesFolder::NewFilesFolder(const std::string& folderName) : folderName_(folderName), handle_(-1)
{
    const std::wstring name = FileNameW(folderName);
    const DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
    if (name.empty())
        throw Exception("Cannot write to folder " + folderName + ": " + ErrnoReason(EINVAL));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw Exception("Cannot write to folder " + folderName + ": " + Reason(GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        throw Exception("Cannot write to folder " + folderName + ": " + ErrnoReason(ENOTDIR));
}

NewFilesFolder::~NewFilesFolder() = default;

void NewFilesFolder::Create(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string shown = folderName_ + "/" + name;
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
        throw Exception("Cannot create file " + shown + ": " + ErrnoReason(EINVAL));
    const std::wstring wide = FileNameW(shown);
    if (wide.empty())
        throw Exception("Cannot create file " + shown + ": " + ErrnoReason(EINVAL));
    // CREATE_NEW refuses any name already there, a symbolic link included, and never follows one.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw Exception("Cannot create file " + shown + ": " + Reason(GetLastError()));
    DWORD error = ERROR_SUCCESS;
    for (std::size_t done = 0; done < size && error == ERROR_SUCCESS;) {
        const DWORD wanted = static_cast<DWORD>(std::min(size - done, MaxTransfer));
        DWORD put = 0;
        if (!WriteFile(file, data + done, wanted, &put, nullptr) || put == 0)
            error = put == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : GetLastError();
        done += put;
    }
    if (!CloseHandle(file) && error == ERROR_SUCCESS)
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        DeleteFileW(wide.c_str());
        throw Exception("Cannot create file " + shown + ": " + Reason(error));
    }
}

void WriteStandardOutput(const std::uint8_t* data, std::size_t size)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !WriteAll(out, data, size))
        throw Exception("Cannot write to standard output");
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
