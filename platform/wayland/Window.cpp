#include "platform/wayland/Window.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <libdecor.h>
#include <wayland-client.h>

#include "platform/FormWindow.h"
#include "platform/Forms.h"
#include "platform/wayland/Drawing.h"
#include "platform/wayland/Input.h"
#include "platform/wayland/Page.h"
#include "viewporter-client-protocol.h"

namespace {

constexpr std::int32_t Everywhere = std::numeric_limits<std::int32_t>::max();

libdecor_frame_interface FrameInterface{};

} // namespace

// The text height is the design's: a compositor tells of no text size of its own, and the output's
// scale is applied to the buffers, under the layout.
TWaylandWindow::TWaylandWindow(TForm& form, TFormWindow& owner)
    : form_(form), owner_(owner), system_(Wayland()), textHeight_(DesignTextHeight),
      width_(ScaledToText(form.ClientWidth(), DesignTextHeight)),
      height_(ScaledToText(form.ClientHeight(), DesignTextHeight)),
      surface_(wl_compositor_create_surface(system_.Compositor)),
      pageSurface_(wl_compositor_create_surface(system_.Compositor)),
      pageSubsurface_(wl_subcompositor_get_subsurface(system_.Subcompositor, pageSurface_, surface_)),
      scale_(surface_, ScaleChanged, this), viewport_(scale_.Viewport(surface_)),
      pageViewport_(scale_.Viewport(pageSurface_)),
      clock_(surface_, RequestFrame, this), tally_(TPresentationTally::MakeIfTracing())
{
    FollowOutputs(surface_);
    // Clicks on the page are the window's: the subsurface takes no input of its own.
    wl_region* none = wl_compositor_create_region(system_.Compositor);
    wl_surface_set_input_region(pageSurface_, none);
    wl_region_destroy(none);
    wl_region* whole = wl_compositor_create_region(system_.Compositor);
    wl_region_add(whole, 0, 0, width_, height_);
    wl_surface_set_opaque_region(surface_, whole);
    wl_region_destroy(whole);
    wl_subsurface_set_sync(pageSubsurface_);
    Decorate();

    for (TCheckBox* box : CheckBoxesInTabOrder(form)) {
        const int left = ScaledToText(box->Left(), textHeight_), top = ScaledToText(box->Top(), textHeight_);
        boxes_.push_back({box, {left, top, left + ScaledToText(box->Width(), textHeight_),
                                top + ScaledToText(box->Height(), textHeight_)}});
        if (focus_ < 0 && box->Visible())
            focus_ = static_cast<int>(boxes_.size()) - 1;
    }
    system_.Toplevels.push_back(this);
}

// The xdg toplevel, with libdecor's decorations: made again for each time the window is shown
// after an unmap, as weston (10) sends no configure to a toplevel mapped again, and its window
// would never come back.
void TWaylandWindow::Decorate()
{
    FrameInterface.configure = Configure;
    FrameInterface.close = Close;
    FrameInterface.commit = CommitAsked;
    frame_ = DecorateFixedToplevel(surface_, &FrameInterface, this, form_.Caption(), width_, height_, true,
                                   "the window");
}

libdecor_frame* DecorateFixedToplevel(wl_surface* surface, libdecor_frame_interface* interface, void* data,
                                      const std::string& title, int width, int height, bool minimisable,
                                      const char* what)
{
    libdecor_frame* frame = libdecor_decorate(Wayland().Decor, surface, interface, data);
    if (frame == nullptr)
        throw EOutOfResources(std::string("libdecor cannot decorate ") + what);
    libdecor_frame_set_app_id(frame, TORVANI_APP_ID);
    libdecor_frame_set_title(frame, title.c_str());
    libdecor_frame_set_min_content_size(frame, width, height);
    libdecor_frame_set_max_content_size(frame, width, height);
    const unsigned withheld =
        LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN | (minimisable ? 0u : unsigned{LIBDECOR_ACTION_MINIMIZE});
    libdecor_frame_unset_capabilities(frame, static_cast<libdecor_capabilities>(withheld));
    return frame;
}

TWaylandWindow::~TWaylandWindow()
{
    if (tally_ != nullptr)
        tally_->Report(clock_.Rate());
    Forget<TWaylandToplevel>(system_.Toplevels, this);
    if (system_.Input != nullptr)
        system_.Input->Forget(this);
    if (frame_ != nullptr)
        libdecor_frame_unref(frame_);
    if (viewport_ != nullptr) {
        wp_viewport_destroy(pageViewport_);
        wp_viewport_destroy(viewport_);
    }
    wl_subsurface_destroy(pageSubsurface_);
    wl_surface_destroy(pageSurface_);
    wl_surface_destroy(surface_);
    wl_display_flush(system_.Display);
}

void TWaylandWindow::Show()
{
    if (mapped_)
        return;
    mapped_ = true;
    if (frame_ == nullptr)
        Decorate();
    libdecor_frame_map(frame_);
    // Until the compositor has configured the window nothing can be shown on it, and frames that
    // keep a pace would run unheld: its first configure is waited for, a few round trips.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!configured_ && std::chrono::steady_clock::now() < deadline)
        if (wl_display_roundtrip(system_.Display) < 0)
            system_.Lost();
}

bool TWaylandWindow::Minimise()
{
    if (frame_ == nullptr)
        return false;
    libdecor_frame_set_minimized(frame_);
    wl_display_flush(system_.Display);
    return true;
}

// The content keeps its size whatever the compositor suggests: the window is fixed in size.
void TWaylandWindow::Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    auto& window = *static_cast<TWaylandWindow*>(data);
    libdecor_state* state = libdecor_state_new(window.width_, window.height_);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    if (!window.configured_) {
        window.configured_ = true;
        window.invalid_ = {0, 0, window.width_, window.height_};
    }
    window.commitWanted_ = true;
}

void TWaylandWindow::Close(libdecor_frame*, void* data)
{
    auto& window = *static_cast<TWaylandWindow*>(data);
    try {
        CloseForm(window.form_, [&window] { window.Unmap(); });
    } catch (...) {
        KeepException();
    }
}

void TWaylandWindow::CommitAsked(libdecor_frame*, void* data)
{
    static_cast<TWaylandWindow*>(data)->commitWanted_ = true;
}

// A toplevel unmapped by a null buffer is mapped again from the start, configure and all.
void TWaylandWindow::Unmap()
{
    if (!mapped_)
        return;
    libdecor_frame_unref(frame_);
    frame_ = nullptr;
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
    wl_display_flush(system_.Display);
    mapped_ = configured_ = false;
    bandDirty_ = true;
    pageSent_ = false;
}

void TWaylandWindow::OutputsChanged()
{
    if (scale_.OutputScale(OutputScale()))
        ScaleChanged(this);
}

// The band, and the page or the erase in its place, again at the new scale.
void TWaylandWindow::ScaleChanged(void* window)
{
    auto& self = *static_cast<TWaylandWindow*>(window);
    self.bandDirty_ = true;
    self.pageDirty_ = self.pageWidth_ > 0;
}

void TWaylandWindow::Invalidate(const TRect& rect)
{
    invalid_ = Union(invalid_, Intersect(rect, {0, 0, width_, height_}));
}

// What a dispatch leaves to do: the repaint asked for, then whatever waits for a commit, once the
// last commit's callback has come (or, out of view, without it: none may come).
void TWaylandWindow::AfterDispatch()
{
    if (!configured_)
        return;
    // Out of view nothing is drawn: the area waits, and is repainted once the window is back.
    if (!invalid_.IsEmpty() && InView()) {
        const TRect area = invalid_;
        invalid_ = {};
        owner_.RepaintKeepingErrors(area);
    }
    if (CommitDue())
        Commit();
}

// A callback that came late is followed by a commit asking for the next at once, with nothing
// new in it: only callbacks that come promptly again bring the window back into view. The first
// page follows the window's first commit at once rather than at that commit's callback, which
// would leave the page's place empty for as long as a refresh.
bool TWaylandWindow::CommitDue() const
{
    const bool ready = clock_.Answered() || clock_.Stalled() || (pageDirty_ && pageShown_ && !pageSent_);
    return ((pageDirty_ || bandDirty_ || commitWanted_) && ready) || (clock_.Answered() && clock_.Doubting());
}

bool TWaylandWindow::HasWork() const
{
    return configured_ && ((!invalid_.IsEmpty() && !clock_.OutOfView()) || CommitDue());
}

// Where the page is shown, the whole page is: a page always holds a whole frame, and the block
// copies made of it are whole pages.
void TWaylandWindow::Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest)
{
    shmPage_ = dynamic_cast<TWaylandPage*>(&memory);
    if (shmPage_ != nullptr)
        shmPage_->Completed();
    else
        heapPixels_ = pixels;
    pageLeft_ = dest.Left - left;
    pageTop_ = dest.Top - top;
    pageWidth_ = pixels.Width;
    pageHeight_ = pixels.Height;
    pageShown_ = true;
    pageDirty_ = true;
}

// An erase of the page puts a page of the form's colour in its place: a drawing the compositor is
// told about, as the page is. Taking the page away instead (a null buffer) damages nothing on some
// compositors (wlroots), which go on showing the page they last painted. The check boxes are drawn
// on the band only, and nothing else draws there, so what an erase covers of them is as it was.
void TWaylandWindow::Erase(const TRect& area)
{
    const TRect page{pageLeft_, pageTop_, pageLeft_ + pageWidth_, pageTop_ + pageHeight_};
    if (pageShown_ && !Intersect(area, page).IsEmpty()) {
        pageShown_ = false;
        pageDirty_ = true;
    }
}

void TWaylandWindow::Push()
{
    if (configured_)
        Commit();
}

bool TWaylandWindow::ShowAtRefresh(TPageMemory& memory, const TPixels& pixels, const TRect& dest)
{
    if (!configured_)
        return false;
    Put(memory, pixels, 0, 0, dest);
    Commit();
    return true;
}

void TWaylandWindow::RequestFrame(void* window)
{
    auto& self = *static_cast<TWaylandWindow*>(window);
    if (self.configured_)
        self.Commit();
}

void TWaylandWindow::Commit()
{
    if (bandDirty_)
        DrawBand();
    // Early: before the last page's callback; the first page has none to wait for.
    const bool early = !clock_.Answered() && pageSent_, outOfView = clock_.OutOfView();
    if (pageDirty_ && CommitPage()) {
        if (tally_ != nullptr)
            tally_->Committing(surface_, !pageShown_, early, outOfView);
        pageSent_ = pageSent_ || pageShown_;
    }
    // Damaged whole every time, not only when the band is drawn again. libdecor (0.1.1) damages
    // its border after committing it, so the damage is lost; and the border lies above this
    // surface. A compositor that paints only what it is told changed (weston) then goes on showing
    // what the border held before: after the border is drawn again at a new scale, the band's
    // outer pixels stay blended with its old-scale drawing. Painted again here, they come right.
    wl_surface_damage(surface_, 0, 0, Everywhere, Everywhere);
    clock_.Committing();
    wl_surface_commit(surface_);
    commitWanted_ = false;
    wl_display_flush(system_.Display);
}

void TWaylandWindow::DrawBand()
{
    TShmBuffer& buffer = system_.FreeBuffer(band_);
    const int width = scale_.Length(width_), height = scale_.Length(height_);
    if (buffer.Width() != width || buffer.Height() != height)
        if (!buffer.Create(system_.Shm, system_.PaceQueue, width, height))
            system_.NoSharedMemory("the window");
    const TPixels pixels = buffer.Pixels();
    FillPixels(pixels, form_.Color() | OpaqueByte);
    const int fontPixels = ScaledToText(std::abs(form_.FontHeight()), textHeight_);
    for (int i = 0; i < static_cast<int>(boxes_.size()); ++i) {
        const TBoxView& view = boxes_[i];
        if (view.Box->Visible())
            DrawCheckBox(pixels, scale_.Drawn(), {view.Bounds, &view.Box->Caption(), view.Box->Checked(), i == focus_},
                         fontPixels);
    }
    scale_.Map(surface_, viewport_, scale_.Whole(), width_, height_);
    wl_surface_attach(surface_, buffer.Attach(), 0, 0);
    bandDirty_ = false;
}

// Into the subsurface's pending state: the window's commit that follows shows it. False where
// the subsurface is left as it was.
bool TWaylandWindow::CommitPage()
{
    pageDirty_ = false;
    if (!pageShown_) {
        wl_buffer* erased = ErasedPage();
        scale_.Map(pageSurface_, pageViewport_, scale_.Whole(), pageWidth_, pageHeight_);
        wl_surface_attach(pageSurface_, erased, 0, 0);
        if (erased != nullptr)
            wl_surface_damage(pageSurface_, 0, 0, Everywhere, Everywhere);
        wl_surface_commit(pageSurface_);
        return true;
    }
    wl_buffer* buffer = nullptr;
    const int blocks = scale_.Whole();
    if (shmPage_ != nullptr && blocks == 1) {
        buffer = shmPage_->AttachLatest();
    } else {
        const TPixels* from = shmPage_ != nullptr ? shmPage_->LatestPixels() : &heapPixels_;
        if (from != nullptr && from->Data != nullptr) {
            TShmBuffer& copy = system_.FreeBuffer(copies_);
            const int width = from->Width * blocks, height = from->Height * blocks;
            if (copy.Width() != width || copy.Height() != height)
                if (!copy.Create(system_.Shm, system_.PaceQueue, width, height))
                    system_.NoSharedMemory("the page");
            CopyScaled(*from, copy.Pixels(), blocks);
            buffer = copy.Attach();
            if (shmPage_ != nullptr)
                shmPage_->LatestCopied();
        }
    }
    // Nothing newer than what the subsurface shows: it goes on showing it.
    if (buffer == nullptr)
        return false;
    wl_subsurface_set_position(pageSubsurface_, pageLeft_, pageTop_);
    scale_.Map(pageSurface_, pageViewport_, scale_.Whole(), pageWidth_, pageHeight_);
    wl_surface_attach(pageSurface_, buffer, 0, 0);
    wl_surface_damage(pageSurface_, 0, 0, Everywhere, Everywhere);
    wl_surface_commit(pageSurface_);
    return true;
}

// Made once a scale and filled once: what it holds never changes, so it may be attached again while
// the compositor still holds it. Null where no memory can be had; the page is then taken away.
wl_buffer* TWaylandWindow::ErasedPage()
{
    const int width = pageWidth_ * scale_.Whole(), height = pageHeight_ * scale_.Whole();
    if (erased_.Width() != width || erased_.Height() != height) {
        if (!erased_.Create(system_.Shm, system_.PaceQueue, width, height))
            return nullptr;
        FillPixels(erased_.Pixels(), form_.Color() | OpaqueByte);
    }
    return erased_.Attach();
}

int TWaylandWindow::HitTest(double x, double y) const
{
    for (int i = 0; i < static_cast<int>(boxes_.size()); ++i) {
        const TRect& r = boxes_[i].Bounds;
        if (boxes_[i].Box->Visible() && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            return i;
    }
    return -1;
}

void TWaylandWindow::Toggle(int index)
{
    bandDirty_ = true;
    try {
        boxes_[index].Box->Toggle();
    } catch (...) {
        KeepException();
    }
}

// A click is a press and a release on the same box, as on any desktop: the press takes the focus.
void TWaylandWindow::PointerButton(double x, double y, bool pressed)
{
    const int hit = HitTest(x, y);
    if (pressed) {
        pressed_ = hit;
        if (hit >= 0 && hit != focus_) {
            focus_ = hit;
            bandDirty_ = true;
        }
        return;
    }
    if (hit >= 0 && hit == pressed_)
        Toggle(hit);
    pressed_ = -1;
}

void TWaylandWindow::MoveFocus(int step)
{
    const int next = NextInTabOrder(static_cast<int>(boxes_.size()), focus_, step,
                                    [this](int i) { return boxes_[i].Box->Visible(); });
    if (next >= 0) {
        bandDirty_ = bandDirty_ || next != focus_;
        focus_ = next;
    }
}

void TWaylandWindow::Key(xkb_keysym_t symbol)
{
    if (symbol == XKB_KEY_space && focus_ >= 0 && boxes_[focus_].Box->Visible())
        Toggle(focus_);
    else if (symbol == XKB_KEY_Tab)
        MoveFocus(1);
    else if (symbol == XKB_KEY_ISO_Left_Tab)
        MoveFocus(-1);
}

std::unique_ptr<TNativeWindow> TWaylandWindowSystem::MakeWindow(TForm& form, TFormWindow& owner)
{
    return std::make_unique<TWaylandWindow>(form, owner);
}

std::unique_ptr<TPageMemory> TWaylandWindowSystem::AllocatePage(int width, int height)
{
    return TWaylandPage::Create(width, height);
}
