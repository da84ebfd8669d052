#include "platform/wayland/ShmBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

namespace {

// What the last failure to make shared memory was, each way tried.
std::string lastFailure;

void Failed(std::string& why, const char* what)
{
    why += (why.empty() ? "" : "; ") + std::string(what) + ": " + std::strerror(errno);
}

// A file of `bytes` that the compositor can map: a memfd where the kernel offers one, a POSIX
// shared memory object where memfd is refused (an old kernel, a sandbox), and a file unlinked at
// once in XDG_RUNTIME_DIR, which the session keeps in memory, where both are. -1 with `why` said
// where none can be had.
int OpenSharedFile(std::size_t bytes, std::string& why)
{
    const auto sized = [&](int fd, const char* way) {
        if (fd < 0) {
            Failed(why, way);
            return -1;
        }
        if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
            return fd;
        Failed(why, (std::string(way) + " (ftruncate)").c_str());
        close(fd);
        return -1;
    };
    if (const int fd = sized(memfd_create("torvani-page", MFD_CLOEXEC), "memfd_create"); fd >= 0)
        return fd;
    static std::mt19937 random{std::random_device{}()};
    const std::string name = "/torvani-" + std::to_string(getpid()) + "-" + std::to_string(random());
    const int object = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (object >= 0)
        shm_unlink(name.c_str());
    if (const int fd = sized(object, "shm_open"); fd >= 0)
        return fd;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') {
        why += "; no XDG_RUNTIME_DIR for a file";
        return -1;
    }
    std::string path = std::string(runtime) + "/torvani-page-XXXXXX";
    const int file = mkostemp(path.data(), O_CLOEXEC);
    if (file >= 0)
        unlink(path.c_str());
    return sized(file, ("a file in " + std::string(runtime)).c_str());
}

} // namespace

const std::string& TShmBuffer::LastFailure()
{
    return lastFailure;
}

TShmBuffer::~TShmBuffer()
{
    Destroy();
}

bool TShmBuffer::Create(wl_shm* shm, wl_event_queue* queue, int width, int height)
{
    Destroy();
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::string why;
    const int fd = OpenSharedFile(bytes, why);
    if (fd < 0) {
        lastFailure = why;
        return false;
    }
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        Failed(why, "mmap");
        lastFailure = why;
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    // The compositor has the file through the request; the mapping keeps our side of it.
    close(fd);
    static const wl_buffer_listener listener{Released};
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer_), queue);
    wl_buffer_add_listener(buffer_, &listener, this);
    data_ = static_cast<std::uint32_t*>(data);
    bytes_ = bytes;
    width_ = width;
    height_ = height;
    busy_ = false;
    return true;
}

// A buffer destroyed while the compositor holds it stays on the screen as it was: the protocol
// lets the compositor keep the contents, and our memory is unmapped only on our side.
void TShmBuffer::Destroy()
{
    if (buffer_ != nullptr)
        wl_buffer_destroy(buffer_);
    if (data_ != nullptr)
        munmap(data_, bytes_);
    buffer_ = nullptr;
    data_ = nullptr;
    bytes_ = 0;
    width_ = height_ = 0;
    busy_ = false;
}

void TShmBuffer::Released(void* data, wl_buffer*)
{
    auto& buffer = *static_cast<TShmBuffer*>(data);
    buffer.busy_ = false;
    if (buffer.OnRelease != nullptr)
        buffer.OnRelease(buffer.Owner);
}
