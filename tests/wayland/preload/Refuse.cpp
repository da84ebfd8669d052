// Preloaded into the program by the fault tests: the calls named in TORVANI_REFUSE (a list split
// by commas, of memfd_create, shm_open and ftruncate) fail as a sandbox or an old kernel would
// fail them, with EMFILE; the others go on to the C library.
#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Refused(const char* call)
{
    const char* list = std::getenv("TORVANI_REFUSE");
    if (list == nullptr)
        return false;
    const std::size_t length = std::strlen(call);
    for (const char* at = std::strstr(list, call); at != nullptr; at = std::strstr(at + 1, call))
        if ((at == list || at[-1] == ',') && (at[length] == '\0' || at[length] == ','))
            return true;
    return false;
}

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int memfd_create(const char* name, unsigned int flags)
{
    if (Refused("memfd_create")) {
        errno = EMFILE;
        return -1;
    }
    return Next<int (*)(const char*, unsigned int)>("memfd_create")(name, flags);
}

int shm_open(const char* name, int flags, mode_t mode)
{
    if (Refused("shm_open")) {
        errno = EMFILE;
        return -1;
    }
    return Next<int (*)(const char*, int, mode_t)>("shm_open")(name, flags, mode);
}

int ftruncate(int fd, off_t length)
{
    if (Refused("ftruncate")) {
        errno = EFBIG;
        return -1;
    }
    return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int ftruncate64(int fd, off_t length)
{
    if (Refused("ftruncate")) {
        errno = EFBIG;
        return -1;
    }
    return Next<int (*)(int, off_t)>("ftruncate64")(fd, length);
}
}
