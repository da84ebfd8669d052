// Preloaded into a tool (LD_PRELOAD), this makes every file system refuse unnamed files, as NFS
// or FAT do: open() with O_TMPFILE fails with EOPNOTSUPP, and every other open goes to the kernel
// as it was asked. The tests meet the named temporaries' way on a file system that has O_TMPFILE.
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdarg>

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
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

} // namespace

extern "C" {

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
