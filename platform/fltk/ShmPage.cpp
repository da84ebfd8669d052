#include "platform/fltk/ShmPage.h"

#include <bit>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Every live page, so that a canvas's pixels can be traced back to their segment.
TShmPage* livePages = nullptr;

bool attachFailed = false;

int TrapAttachError(Display*, XErrorEvent*)
{
    attachFailed = true;
    return 0;
}

constexpr int NativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

} // namespace

std::unique_ptr<TShmPage> TShmPage::Create(Display* display, const XVisualInfo& visual, int width,
                                           int height)
{
    if (width <= 0 || height <= 0 || !XShmQueryExtension(display))
        return nullptr;
    if (visual.c_class != TrueColor || visual.depth != 24 || visual.red_mask != 0xFF0000 ||
        visual.green_mask != 0x00FF00 || visual.blue_mask != 0x0000FF)
        return nullptr;

    std::unique_ptr<TShmPage> page(new TShmPage(display));
    page->image_ = XShmCreateImage(display, visual.visual, 24, ZPixmap, nullptr, &page->segment_,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (page->image_ == nullptr)
        return nullptr;
    // The server must read the words exactly as our canvas writes them.
    const XImage& image = *page->image_;
    if (image.bits_per_pixel != 32 || image.byte_order != NativeByteOrder || image.bytes_per_line % 4 != 0)
        return nullptr;

    const std::size_t bytes = static_cast<std::size_t>(image.bytes_per_line) * static_cast<std::size_t>(height);
    page->segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (page->segment_.shmid < 0)
        return nullptr;
    void* address = shmat(page->segment_.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(page->segment_.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    page->mapped_ = true;
    page->segment_.shmaddr = static_cast<char*>(address);
    page->segment_.readOnly = False;
    page->image_->data = page->segment_.shmaddr;

    const bool attached = page->Attach();
    // Marked for removal at once: the kernel frees it when the server and we have let go, even if
    // the process dies without cleaning up.
    shmctl(page->segment_.shmid, IPC_RMID, nullptr);
    if (!attached)
        return nullptr;
    page->next_ = livePages;
    livePages = page.get();
    return page;
}

// A display on another machine accepts the request and answers it with an error; that error
// must not reach the usual handler, which would only print it.
bool TShmPage::Attach()
{
    XSync(display_, False);
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(TrapAttachError);
    const Status status = XShmAttach(display_, &segment_);
    XSync(display_, False);
    XSetErrorHandler(previous);
    attached_ = status != 0 && !attachFailed;
    return attached_;
}

TShmPage* TShmPage::Find(const std::uint32_t* data)
{
    for (TShmPage* page = livePages; page != nullptr; page = page->next_)
        if (reinterpret_cast<const std::uint32_t*>(page->segment_.shmaddr) == data)
            return page;
    return nullptr;
}

TShmPage::~TShmPage()
{
    for (TShmPage** link = &livePages; *link != nullptr; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            break;
        }
    if (attached_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
    }
    if (mapped_)
        shmdt(segment_.shmaddr);
    if (image_ != nullptr) {
        // The pixels are the segment, not Xlib's to free.
        image_->data = nullptr;
        XDestroyImage(image_);
    }
}

TPixels TShmPage::Pixels()
{
    return {reinterpret_cast<std::uint32_t*>(segment_.shmaddr), image_->width, image_->height,
            image_->bytes_per_line / 4};
}

void TShmPage::Put(Drawable target, GC gc, int sx, int sy, int dx, int dy, int width, int height) const
{
    XShmPutImage(display_, target, gc, image_, sx, sy, dx, dy, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
}
