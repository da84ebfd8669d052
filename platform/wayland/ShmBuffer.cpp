#include "platform/wayland/ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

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
    const int fd = memfd_create("torvani-page", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return false;
    }
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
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
