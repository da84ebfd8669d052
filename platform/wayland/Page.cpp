#include "platform/wayland/Page.h"

#include "platform/WindowSystemChoice.h"
#include "platform/wayland/WaylandWindowSystem.h"

std::unique_ptr<TWaylandPage> TWaylandPage::Create(int width, int height)
{
    std::unique_ptr<TWaylandPage> page(new TWaylandPage);
    TWaylandWindowSystem& system = Wayland();
    for (TShmBuffer& buffer : page->buffers_) {
        if (!buffer.Create(system.Shm, system.PaceQueue, width, height))
            return nullptr;
        buffer.OnRelease = Released;
        buffer.Owner = page.get();
    }
    if (TracingStores())
        page->TraceStores("the Wayland page");
    return page;
}

TPixels TWaylandPage::Pixels()
{
    return buffers_[current_].Pixels();
}

void TWaylandPage::Update()
{
    inFlight_ = buffers_[current_].Busy() || latest_ == current_;
}

void TWaylandPage::Released(void* page)
{
    static_cast<TWaylandPage*>(page)->Update();
}

void TWaylandPage::Completed()
{
    latest_ = current_;
    latestPixels_ = buffers_[current_].Pixels();
    HandedOver();
    Update();
}

// The next buffer in the ring is the one shown longest ago, the first to be released. Where the
// compositor holds both others, the complete page that waits is drawn over: the one about to be
// drawn supersedes it, and a commit comes only between frames, when a complete one waits again.
void TWaylandPage::Move()
{
    int next = -1;
    for (int step = 1; step < BufferCount && next < 0; ++step) {
        const int candidate = (current_ + step) % BufferCount;
        if (!buffers_[candidate].Busy() && candidate != latest_)
            next = candidate;
    }
    if (next < 0 && latest_ >= 0 && !buffers_[latest_].Busy()) {
        next = latest_;
        latest_ = -1;
    }
    while (next < 0) {
        Wayland().ReadEvents(-1);
        for (int candidate = 0; candidate < BufferCount && next < 0; ++candidate)
            if (!buffers_[candidate].Busy())
                next = candidate;
    }
    if (next == latest_)
        latest_ = -1;
    current_ = next;
    Update();
}

wl_buffer* TWaylandPage::AttachLatest()
{
    if (latest_ < 0)
        return nullptr;
    wl_buffer* buffer = buffers_[latest_].Attach();
    latest_ = -1;
    Update();
    return buffer;
}

const TPixels* TWaylandPage::LatestPixels() const
{
    return latest_ >= 0 ? &latestPixels_ : nullptr;
}

void TWaylandPage::LatestCopied()
{
    latest_ = -1;
    Update();
}
