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

void WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size)
{
    // Not CREATE_ALWAYS: the file is cut to its new length only once it is known to be a file.
    const HANDLE file = Open(fileName, GENERIC_WRITE, OPEN_ALWAYS);
    std::uint64_t ignored = 0;
    bool written = IsRegularFile(file, &ignored);
    for (std::size_t done = 0; written && done < size;) {
        DWORD put = 0;
        written = WriteFile(file, data + done, static_cast<DWORD>(std::min(size - done, MaxTransfer)), &put, nullptr)
                  && put > 0;
        done += put;
    }
    written = written && SetEndOfFile(file);
    const bool closed = file != INVALID_HANDLE_VALUE && CloseHandle(file);
    if (!written || !closed)
        throw Exception("Cannot create file " + fileName);
}
