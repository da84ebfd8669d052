#include "platform/File.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SysUtils.h"
#include "platform/TemporaryNames.h"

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
        if (put == 0)
            errno = EIO;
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

std::string FolderOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string BaseNameOf(const std::string& fileName)
{
    return fileName.substr(fileName.rfind('/') + 1);
}

// Removes the new files that writers killed before their Commit left in the folder: regular files
// only, and only leftovers by their names (see TSweep).
void RemoveLeftovers(const std::string& folder)
{
    TemporaryNames::TSweep sweep(folder);
    if (!sweep.Due())
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    sweep.Done();
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        if (sweep.IsLeftover(entry->d_name) && ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A name beside the target that no other writer, of this process or another, is using.
int CreateNamed(const std::string& folder, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNames::Reserve();
        temporary = folder + "/" + name;
        const int fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0)
            return fd;
        const int error = errno;
        TemporaryNames::Release(name);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The kernel links an unnamed file in through its descriptor's entry under /proc, without which
// only a process with CAP_DAC_READ_SEARCH could; named files are left to where it is missing.
bool CanLinkUnnamed()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A file in the folder with no name, or -1 with errno EOPNOTSUPP where the file system (or the
// kernel) has no such thing.
int CreateUnnamed(const std::string& folder)
{
#ifdef O_TMPFILE
    if (CanLinkUnnamed()) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Kernels before O_TMPFILE take it for a folder opened to write (EISDIR); file systems
        // without it say EOPNOTSUPP, and some EINVAL.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
#endif
    errno = EOPNOTSUPP;
    return -1;
}

// Names the unnamed file: it gets a temporary name first, since a link cannot replace the target.
bool LinkUnnamed(int fd, const std::string& folder, std::string& temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryNames::Reserve();
        temporary = folder + "/" + name;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        const int error = errno;
        TemporaryNames::Release(name);
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// Takes the new file's name away, and out of this process's own.
void RemoveNamed(const std::string& temporary)
{
    ::unlink(temporary.c_str());
    TemporaryNames::Release(BaseNameOf(temporary));
}

std::string Reason(int error)
{
    return std::system_category().message(error);
}

} // namespace

std::string TemporaryNames::WriterPlace()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    struct stat pidNamespace {};
    ::stat("/proc/self/ns/pid", &pidNamespace);
    return std::string(host) + '\n' + std::to_string(pidNamespace.st_dev) + ':' + std::to_string(pidNamespace.st_ino);
}

std::uint64_t TemporaryNames::OwnProcessId()
{
    return static_cast<std::uint64_t>(::getpid());
}

bool TemporaryNames::ProcessIsGone(std::uint64_t processId)
{
    if (processId > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

OutputFile::OutputFile(const std::string& fileName) : fileName_(fileName), handle_(-1)
{
    IgnoreFileSizeSignal();
    if (fileName.find('\0') != std::string::npos)
        Fail(Reason(EINVAL));
    target_ = Resolved(fileName);
    // Replacing is for files: a folder, a FIFO or a device in the target's place is left alone.
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    // A name longer than the folder takes would fail only at the rename, after the whole write.
    if (!exists && errno == ENAMETOOLONG)
        Fail(Reason(errno));
    if (exists && S_ISDIR(info.st_mode))
        Fail(Reason(EISDIR));
    if (exists && !S_ISREG(info.st_mode))
        Fail("Not a regular file");
    const std::string folder = FolderOf(target_);
    RemoveLeftovers(folder);
    handle_ = CreateUnnamed(folder);
    named_ = handle_ < 0 && errno == EOPNOTSUPP;
    if (named_)
        handle_ = CreateNamed(folder, temporary_);
    if (handle_ < 0)
        Fail(Reason(errno));
    // The new file keeps the old one's permissions.
    if (exists && ::fchmod(static_cast<int>(handle_), info.st_mode & 07777) != 0)
        Fail(Reason(errno));
}

OutputFile::~OutputFile()
{
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        if (named_)
            RemoveNamed(temporary_);
    }
}

void OutputFile::Write(const std::uint8_t* data, std::size_t size)
{
    if (handle_ < 0)
        Fail(Reason(EBADF));
    if (!WriteFully(static_cast<int>(handle_), data, size))
        Fail(Reason(errno));
}

void OutputFile::Commit()
{
    const int fd = static_cast<int>(handle_);
    if (fd < 0)
        Fail(Reason(EBADF));
    if (::fsync(fd) != 0 || (!named_ && !LinkUnnamed(fd, FolderOf(target_), temporary_)))
        Fail(Reason(errno));
    named_ = true;
    handle_ = -1;
    // A failing close (a full disk on some file systems) is a failed write.
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        RemoveNamed(temporary_);
        Fail(Reason(error));
    }
    TemporaryNames::Release(BaseNameOf(temporary_));
}

void OutputFile::Fail(const std::string& reason)
{
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        if (named_)
            RemoveNamed(temporary_);
        handle_ = -1;
    }
    throw Exception("Cannot create file " + fileName_ + ": " + reason);
}

NewFilesFolder::NewFilesFolder(const std::string& folderName) : folderName_(folderName), handle_(-1)
{
    IgnoreFileSizeSignal();
    if (folderName.find('\0') != std::string::npos)
        throw Exception("Cannot write to folder " + folderName + ": " + Reason(EINVAL));
    handle_ = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle_ < 0 || ::faccessat(static_cast<int>(handle_), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        if (handle_ >= 0)
            ::close(static_cast<int>(handle_));
        handle_ = -1;
        throw Exception("Cannot write to folder " + folderName + ": " + Reason(error));
    }
}

NewFilesFolder::~NewFilesFolder()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

void NewFilesFolder::Create(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string shown = folderName_ + "/" + name;
    const int folder = static_cast<int>(handle_);
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        throw Exception("Cannot create file " + shown + ": " + Reason(EINVAL));
    // O_EXCL with O_CREAT refuses any name already there, a symbolic link included, and never
    // follows one; O_NOFOLLOW says so once more.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Exception("Cannot create file " + shown + ": " + Reason(errno));
    const bool written = WriteFully(fd, data, size);
    const int error = errno;
    // A failing close (a full disk on some file systems) is a failed write.
    if (::close(fd) != 0 || !written) {
        const int reason = written ? errno : error;
        ::unlinkat(folder, name.c_str(), 0);
        throw Exception("Cannot create file " + shown + ": " + Reason(reason));
    }
}

void WriteStandardOutput(const std::uint8_t* data, std::size_t size)
{
    IgnoreFileSizeSignal();
    if (!WriteFully(STDOUT_FILENO, data, size))
        throw Exception("Cannot write to standard output");
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
