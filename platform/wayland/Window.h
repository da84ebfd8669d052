// A form's window: an xdg toplevel through libdecor (the compositor's title bar where it offers
// one, libdecor's own elsewhere), its surface holding the band under the page with the check
// boxes, and the page above it on a subsurface of its own.
//
// The page is shown as it was drawn: at scale 1 the subsurface is given the page's own wl_shm
// buffer, so that no pixel is copied in the client; at a larger scale each page pixel becomes
// scale × scale pixels of a buffer of the window's, copied at the commit. Where the compositor
// prefers a fractional scale (wp_fractional_scale_v1) and offers viewports, the band is drawn at
// that scale, its text as crisp as the screen, and the page's own buffer is shown through a
// viewport at its size: the compositor resamples it once, and the client copies nothing. The subsurface is
// synchronised with the window's surface, so a commit of the window shows the band and the page
// in one state. Uncapped, a page is committed only once the last commit's frame callback has
// come, the newest complete one then; frames go on being composed meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/Presentation.h"
#include "platform/wayland/RefreshClock.h"
#include "platform/wayland/ShmBuffer.h"
#include "platform/wayland/SurfaceScale.h"
#include "platform/wayland/WaylandWindowSystem.h"

class TCheckBox;
class TForm;
class TFormWindow;
class TWaylandPage;
struct libdecor_configuration;
struct libdecor_frame;
struct libdecor_frame_interface;
struct wl_buffer;
struct wl_subsurface;
struct wp_viewport;

class TWaylandWindow : public TNativeWindow, public TWaylandToplevel {
public:
    TWaylandWindow(TForm& form, TFormWindow& owner);
    ~TWaylandWindow() override;
    TWaylandWindow(const TWaylandWindow&) = delete;
    TWaylandWindow& operator=(const TWaylandWindow&) = delete;

    void Show() override;
    bool InView() override { return configured_ && !clock_.OutOfView(); }
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void Invalidate(const TRect& rect) override;
    void Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest) override;
    void Erase(const TRect& area) override;
    void Push() override;
    TRefreshClock* Clock() override { return &clock_; }
    bool ShowAtRefresh(TPageMemory& memory, const TPixels& pixels, const TRect& dest) override;

    void AfterDispatch() override;
    bool HasWork() const override;
    void OutputsChanged() override;
    bool Owns(wl_surface* surface) const override { return surface == surface_ || surface == pageSurface_; }
    void PointerButton(double x, double y, bool pressed) override;
    void Key(xkb_keysym_t symbol) override;

    // Null while the window is unmapped.
    libdecor_frame* Frame() const { return frame_; }
    TForm& Form() const { return form_; }
    // Asks the compositor to minimise the window, as its title bar's button does; false while it
    // is unmapped.
    bool Minimise() override;
    // Takes the window off the screen; Show maps it again, as new.
    void Unmap();

private:
    struct TBoxView {
        TCheckBox* Box;
        TRect Bounds;
    };

    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void Close(libdecor_frame* frame, void* data);
    static void CommitAsked(libdecor_frame* frame, void* data);
    static void RequestFrame(void* window);

    void Decorate();
    bool CommitDue() const;
    void Commit();
    void DrawBand();
    bool CommitPage();
    wl_buffer* ErasedPage();
    static void ScaleChanged(void* window);
    int HitTest(double x, double y) const;
    void Toggle(int index);
    void MoveFocus(int step);

    TForm& form_;
    TFormWindow& owner_;
    TWaylandWindowSystem& system_;
    int textHeight_;
    int width_, height_;

    wl_surface* surface_ = nullptr;
    wl_surface* pageSurface_ = nullptr;
    wl_subsurface* pageSubsurface_ = nullptr;
    // The side of the block each page pixel becomes is the scale's whole part: at a fractional
    // scale the compositor scales the page.
    TSurfaceScale scale_;
    wp_viewport* viewport_;
    wp_viewport* pageViewport_;
    libdecor_frame* frame_ = nullptr;
    TFrameClock clock_;
    std::unique_ptr<TPresentationTally> tally_; // with the trace only

    bool mapped_ = false;
    bool configured_ = false;
    bool commitWanted_ = false; // libdecor acknowledged a configure, or redrew its decorations
    TRect invalid_;

    std::array<TShmBuffer, 2> band_;
    bool bandDirty_ = true;

    // The page to show: ours in wl_shm (shown as it is at scale 1), or heap memory, copied.
    TWaylandPage* shmPage_ = nullptr;
    TPixels heapPixels_;
    std::array<TShmBuffer, 3> copies_;
    // The erased page: the form's colour, attached to the subsurface in the page's place.
    TShmBuffer erased_;
    int pageLeft_ = 0, pageTop_ = 0, pageWidth_ = 0, pageHeight_ = 0;
    bool pageShown_ = false;
    bool pageDirty_ = false;
    // A page has been committed since the window was mapped.
    bool pageSent_ = false;

    std::vector<TBoxView> boxes_;
    int focus_ = -1;
    int pressed_ = -1;
};

// A toplevel of ours through libdecor, told what is the same for all of them: the desktop entry's
// name as its app_id, the title, a content size fixed as the smallest and the largest, no resize or full
// screen, and a minimise only where `minimisable`. Raises EOutOfResources, naming `what`, where
// libdecor cannot decorate the surface.
libdecor_frame* DecorateFixedToplevel(wl_surface* surface, libdecor_frame_interface* interface, void* data,
                                      const std::string& title, int width, int height, bool minimisable,
                                      const char* what);
