// Page memory in wl_shm buffers: the canvas draws straight into a buffer the compositor reads, and
// showing a page is attaching that buffer, with no copy in the client. The compositor holds an
// attached buffer until a later one replaces it and it sends the release, while we compose the
// next frames; so there is a ring of three: one on the screen, one just completed and waiting for
// its commit, and one being drawn on.
#pragma once

#include <array>
#include <memory>

#include "platform/Graphics.h"
#include "platform/wayland/ShmBuffer.h"

class TWaylandPage : public TPageMemory {
public:
    // Null when the memory cannot be had.
    static std::unique_ptr<TWaylandPage> Create(int width, int height);
    TWaylandPage(const TWaylandPage&) = delete;
    TWaylandPage& operator=(const TWaylandPage&) = delete;

    TPixels Pixels() override;
    TBufferRecord* Record() override { return &records_[current_]; }
    void Move() override;

    // The page is complete as it is: it is the one to show next, and the canvas moves off it before
    // drawing on it again.
    void Completed();
    // The latest complete page, if one waits to be shown: its buffer, for the compositor to hold
    // until its release, or (`copied`) its pixels, free again once copied.
    wl_buffer* AttachLatest();
    const TPixels* LatestPixels() const;
    void LatestCopied();

private:
    static constexpr int BufferCount = 3;

    TWaylandPage() = default;
    static void Released(void* page);
    void Update();

    std::array<TShmBuffer, BufferCount> buffers_;
    std::array<TBufferRecord, BufferCount> records_;
    int current_ = 0;
    int latest_ = -1; // complete and not yet shown; -1 for none
    TPixels latestPixels_;
};
