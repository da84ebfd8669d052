// One buffer of pixels the compositor reads straight from our memory: a memfd mapped here and
// shared with the compositor through wl_shm, as 32-bit 0x00RRGGBB words (XRGB8888), the page's
// own layout. The compositor may read it from the commit it is attached in until it sends
// wl_buffer.release; until then it is Busy and must not be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

struct wl_buffer;
struct wl_event_queue;
struct wl_shm;

class TShmBuffer {
public:
    TShmBuffer() = default;
    ~TShmBuffer();
    // It is the compositor's listener's target, at a fixed address.
    TShmBuffer(const TShmBuffer&) = delete;
    TShmBuffer& operator=(const TShmBuffer&) = delete;

    // Makes (or makes again, at another size) the buffer; false when the memory cannot be had.
    // Its release comes on `queue`, so that it can be awaited without handling anything else.
    bool Create(wl_shm* shm, wl_event_queue* queue, int width, int height);
    // Why the last Create that failed for want of memory did: each way tried, and its error.
    static const std::string& LastFailure();
    void Destroy();
    bool Exists() const { return buffer_ != nullptr; }

    TPixels Pixels() const { return {data_, width_, height_, width_}; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Busy() const { return busy_; }
    // Attached to a commit: busy until the compositor releases it.
    wl_buffer* Attach()
    {
        busy_ = true;
        return buffer_;
    }

    // Told when the compositor releases the buffer.
    void (*OnRelease)(void* owner) = nullptr;
    void* Owner = nullptr;

private:
    static void Released(void* data, wl_buffer* buffer);

    wl_buffer* buffer_ = nullptr;
    std::uint32_t* data_ = nullptr;
    std::size_t bytes_ = 0;
    int width_ = 0, height_ = 0;
    bool busy_ = false;
};
