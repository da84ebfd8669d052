#include "platform/File.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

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

namespace {

// Under a limit on file sizes the kernel ends a process that writes past it, which would leave
// the new file behind; ignored, the write fails instead and the file is removed.
void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// The file a name stands for: a symbolic link's target is replaced, not the link. A name that is
// no link, or a link to nothing, stands for itself.
std::string Resolved(const std::string& fileName)
{
    struct stat info {};
    if (::lstat(fileName.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return fileName;
    char* target = ::realpath(fileName.c_str(), nullptr);
    if (target == nullptr)
        return fileName;
    std::string resolved = target;
    std::free(target);
    return resolved;
}

// A name beside the target that no other writer, of this process or another, is using.
int CreateBeside(const std::string& fileName, std::string& temporary)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
        const int fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

OutputFile::OutputFile(const std::string& fileName) : fileName_(fileName), handle_(-1)
{
    IgnoreFileSizeSignal();
    if (fileName.find('\0') != std::string::npos)
        Fail();
    target_ = Resolved(fileName);
    // Replacing is for files: a folder, a FIFO or a device in the target's place is left alone.
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
        Fail();
    handle_ = CreateBeside(target_, temporary_);
    // The new file keeps the old one's permissions.
    if (handle_ < 0 || (exists && ::fchmod(static_cast<int>(handle_), info.st_mode & 07777) != 0))
        Fail();
}

OutputFile::~OutputFile()
{
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        ::unlink(temporary_.c_str());
    }
}

void OutputFile::Write(const std::uint8_t* data, std::size_t size)
{
    if (handle_ < 0 || !WriteFully(static_cast<int>(handle_), data, size))
        Fail();
}

void OutputFile::Commit()
{
    const int fd = static_cast<int>(handle_);
    if (fd < 0 || ::fsync(fd) != 0)
        Fail();
    handle_ = -1;
    // A failing close (a full disk on some file systems) is a failed write.
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        Fail();
    }
}

void OutputFile::Fail()
{
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        ::unlink(temporary_.c_str());
        handle_ = -1;
    }
    throw Exception("Cannot create file " + fileName_);
}

void WriteStandardOutput(const std::uint8_t* data, std::size_t size)
{
    IgnoreFileSizeSignal();
    if (!WriteFully(STDOUT_FILENO, data, size))
        throw Exception("Cannot write to standard output");
}
