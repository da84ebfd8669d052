#include "platform/File.h"

#include <algorithm>

#include <windows.h>

#include "platform/SysUtils.h"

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

// Replacing is for files: a folder, a pipe, a console or a device in the target's place is left
// alone, and so is a name the API cannot take. Asking for no access reads nothing from a device.
bool MayReplace(const std::string& fileName)
{
    const std::wstring name = FileNameW(fileName);
    if (name.empty())
        return false;
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    std::uint64_t ignored = 0;
    const bool regular = IsRegularFile(file, &ignored);
    CloseHandle(file);
    return regular;
}

// A name beside the target that no other writer, of this process or another, is using.
HANDLE CreateBeside(const std::string& fileName, std::string& temporary)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = fileName + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ".tmp";
        const HANDLE file = Open(temporary, GENERIC_WRITE, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool DeleteNamed(const std::string& fileName)
{
    const std::wstring name = FileNameW(fileName);
    return !name.empty() && DeleteFileW(name.c_str());
}

bool WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        DWORD put = 0;
        if (!WriteFile(file, data + done, static_cast<DWORD>(std::min(size - done, MaxTransfer)), &put, nullptr)
            || put == 0)
            return false;
        done += put;
    }
    return true;
}

} // namespace

OutputFile::OutputFile(const std::string& fileName)
    : fileName_(fileName), handle_(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))
{
    if (!MayReplace(fileName))
        Fail();
    target_ = fileName;
    handle_ = reinterpret_cast<std::intptr_t>(CreateBeside(target_, temporary_));
    if (HandleOf(handle_) == INVALID_HANDLE_VALUE)
        Fail();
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
    if (HandleOf(handle_) == INVALID_HANDLE_VALUE || !WriteAll(HandleOf(handle_), data, size))
        Fail();
}

void OutputFile::Commit()
{
    const HANDLE file = HandleOf(handle_);
    if (file == INVALID_HANDLE_VALUE || !FlushFileBuffers(file))
        Fail();
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    const std::wstring from = FileNameW(temporary_), to = FileNameW(target_);
    if (!CloseHandle(file) || !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteNamed(temporary_);
        Fail();
    }
}

void OutputFile::Fail()
{
    if (HandleOf(handle_) != INVALID_HANDLE_VALUE) {
        CloseHandle(HandleOf(handle_));
        DeleteNamed(temporary_);
        handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
    throw Exception("Cannot create file " + fileName_);
}

void WriteStandardOutput(const std::uint8_t* data, std::size_t size)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !WriteAll(out, data, size))
        throw Exception("Cannot write to standard output");
}
