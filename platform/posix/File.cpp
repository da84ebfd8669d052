#include "platform/File.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SysUtils.h"

namespace {

// Opened without blocking, so that a FIFO nobody writes to (or reads from) cannot hold the
// program in the kernel, and without taking a terminal as the controlling one. On a regular
// file, the only kind accepted, O_NONBLOCK changes nothing.
int Open(const std::string& fileName, int flags)
{
    if (fileName.find('\0') != std::string::npos)
        return -1;
    return ::open(fileName.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

// A FIFO, a folder or a device opens, but is not a file that holds a picture.
bool IsRegularFile(int fd, std::uint64_t* size)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool WriteFully(int fd, const std::uint8_t* buffer, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd, buffer + done, n - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

InputFile::InputFile(const std::string& fileName) : handle_(Open(fileName, O_RDONLY))
{
    if (!IsRegularFile(static_cast<int>(handle_), &size_)) {
        if (handle_ >= 0)
            ::close(static_cast<int>(handle_));
        throw EFOpenError(fileName);
    }
}

InputFile::~InputFile()
{
    ::close(static_cast<int>(handle_));
}

std::size_t InputFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(static_cast<int>(handle_), buffer + done, n - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size)
{
    // Truncated only once it is known to be a regular file: O_TRUNC on a device is not ours to do.
    const int fd = Open(fileName, O_WRONLY | O_CREAT);
    std::uint64_t ignored = 0;
    const bool written = IsRegularFile(fd, &ignored) && ::ftruncate(fd, 0) == 0 && WriteFully(fd, data, size);
    // A failing close (a full disk on some file systems) is a failed write.
    const bool closed = fd >= 0 && ::close(fd) == 0;
    if (!written || !closed)
        throw Exception("Cannot create file " + fileName);
}
