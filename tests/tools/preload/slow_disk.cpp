// Preloaded into a tool (LD_PRELOAD), this makes the disk slow to flush: fsync takes a tenth of a
// second more, so that a test that kills a tool while it writes a file knows it is still writing,
// as on a real disk, and not already done, as on a file system in memory. Built with
// REFUSE_UNNAMED_FILES, it also makes every file system refuse unnamed files, as NFS or FAT do:
// open() with O_TMPFILE fails with EOPNOTSUPP, and every other open goes to the kernel as asked.
// The tests meet the named temporaries' way so on a file system that has O_TMPFILE.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>
#include <ctime>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool NeedsMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int OpenAt(int folder, const char* path, int flags, mode_t mode)
{
#ifdef REFUSE_UNNAMED_FILES
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
#endif
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

void Wait()
{
    timespec left{0, 100000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

extern "C" {

int fsync(int fd)
{
    Wait();
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

int fdatasync(int fd)
{
    Wait();
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = NeedsMode(flags) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = NeedsMode(flags) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = NeedsMode(flags) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    return OpenAt(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = NeedsMode(flags) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    return OpenAt(folder, path, flags, mode);
}

// What fortified callers call where the flags need no mode.
int __open_2(const char* path, int flags)
{
    return OpenAt(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return OpenAt(AT_FDCWD, path, flags, 0);
}

} // extern "C"
