// The exception box: a toplevel of its own, over the main window (its parent) where there is one.
// Wayland has no modal dialogs: while it is up the window system gives no other toplevel of ours
// any input, and its own loop runs no frame; the main window's close still ends the program.
#include <array>
#include <string>

#include <libdecor.h>
#include <wayland-client.h>

#include "platform/Forms.h"
#include "platform/wayland/Drawing.h"
#include "platform/wayland/Input.h"
#include "platform/wayland/SurfaceScale.h"
#include "platform/wayland/Window.h"
#include "platform/wayland/WaylandWindowSystem.h"
#include "viewporter-client-protocol.h"

namespace {

constexpr int IconSize = 32;
constexpr int TextPixels = 12;

class TExceptionBox : public TWaylandToplevel {
public:
    TExceptionBox(const std::string& caption, const std::string& text, libdecor_frame* parent);
    ~TExceptionBox() override;
    TExceptionBox(const TExceptionBox&) = delete;
    TExceptionBox& operator=(const TExceptionBox&) = delete;

    bool Dismissed() const { return dismissed_; }

    void AfterDispatch() override;
    bool HasWork() const override { return configured_ && dirty_; }
    void OutputsChanged() override;
    bool Owns(wl_surface* surface) const override { return surface == surface_; }
    void PointerButton(double x, double y, bool pressed) override;
    void Key(xkb_keysym_t symbol) override;

private:
    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void Close(libdecor_frame*, void* data) { static_cast<TExceptionBox*>(data)->dismissed_ = true; }
    static void CommitAsked(libdecor_frame*, void* data) { static_cast<TExceptionBox*>(data)->dirty_ = true; }
    static void Redraw(void* data) { static_cast<TExceptionBox*>(data)->dirty_ = true; }
    bool OnButton(double x, double y) const;
    void Draw();

    TWaylandWindowSystem& system_;
    std::string text_;
    TExceptionBoxLayout layout_;
    wl_surface* surface_;
    libdecor_frame* frame_ = nullptr;
    libdecor_frame_interface interface_{};
    std::array<TShmBuffer, 2> buffers_;
    TSurfaceScale scale_;
    wp_viewport* viewport_;
    bool configured_ = false;
    bool dirty_ = true;
    bool pressed_ = false;
    bool dismissed_ = false;
};

TExceptionBox::TExceptionBox(const std::string& caption, const std::string& text, libdecor_frame* parent)
    : system_(Wayland()), text_(text), surface_(wl_compositor_create_surface(system_.Compositor)),
      scale_(surface_, Redraw, this), viewport_(scale_.Viewport(surface_))
{
    const int limit = ExceptionBoxTextWidthLimit(DesignDpi);
    const TTextSize measured = MeasureText(text_, TextPixels, limit);
    const TTextSize line = MeasureText("X", TextPixels, 0);
    layout_ = LayOutExceptionBox(std::min(measured.Width, limit), std::max(measured.Height, line.Height), IconSize,
                                 DesignDpi);

    FollowOutputs(surface_);
    interface_.configure = Configure;
    interface_.close = Close;
    interface_.commit = CommitAsked;
    frame_ = DecorateFixedToplevel(surface_, &interface_, this, caption, layout_.Width, layout_.Height, false,
                                   "the exception box");
    if (parent != nullptr)
        libdecor_frame_set_parent(frame_, parent);
    libdecor_frame_map(frame_);
    system_.Toplevels.push_back(this);
    wl_display_flush(system_.Display);
}

TExceptionBox::~TExceptionBox()
{
    Forget<TWaylandToplevel>(system_.Toplevels, this);
    if (system_.Input != nullptr)
        system_.Input->Forget(this);
    libdecor_frame_unref(frame_);
    if (viewport_ != nullptr)
        wp_viewport_destroy(viewport_);
    wl_surface_destroy(surface_);
    wl_display_flush(system_.Display);
}

void TExceptionBox::Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    auto& box = *static_cast<TExceptionBox*>(data);
    libdecor_state* state = libdecor_state_new(box.layout_.Width, box.layout_.Height);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    box.configured_ = true;
    box.dirty_ = true;
}

void TExceptionBox::OutputsChanged()
{
    if (scale_.OutputScale(OutputScale()))
        dirty_ = true;
}

void TExceptionBox::AfterDispatch()
{
    if (configured_ && dirty_)
        Draw();
}

void TExceptionBox::Draw()
{
    TShmBuffer& buffer = system_.FreeBuffer(buffers_);
    const int width = scale_.Length(layout_.Width), height = scale_.Length(layout_.Height);
    if ((buffer.Width() != width || buffer.Height() != height) &&
        !buffer.Create(system_.Shm, system_.PaceQueue, width, height))
        system_.NoSharedMemory("the box");
    const TPixels pixels = buffer.Pixels();
    FillPixels(pixels, clBtnFace | OpaqueByte);
    DrawStopIcon(pixels, scale_.Drawn(), layout_.Icon);
    DrawText(pixels, scale_.Drawn(), layout_.Text, text_, TextPixels);
    DrawButton(pixels, scale_.Drawn(), layout_.Button, "OK", TextPixels, true, pressed_);
    scale_.Map(surface_, viewport_, scale_.Whole(), layout_.Width, layout_.Height);
    wl_surface_attach(surface_, buffer.Attach(), 0, 0);
    wl_surface_damage(surface_, 0, 0, layout_.Width, layout_.Height);
    wl_surface_commit(surface_);
    dirty_ = false;
}

bool TExceptionBox::OnButton(double x, double y) const
{
    const TRect& r = layout_.Button;
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

void TExceptionBox::PointerButton(double x, double y, bool pressed)
{
    if (pressed) {
        pressed_ = OnButton(x, y);
        dirty_ = dirty_ || pressed_;
        return;
    }
    if (pressed_ && OnButton(x, y))
        dismissed_ = true;
    dirty_ = dirty_ || pressed_;
    pressed_ = false;
}

void TExceptionBox::Key(xkb_keysym_t symbol)
{
    if (symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter || symbol == XKB_KEY_Escape ||
        symbol == XKB_KEY_space)
        dismissed_ = true;
}

// The main window, where it is shown: the box's parent.
libdecor_frame* ParentFrame(const TWaylandWindowSystem& system)
{
    for (TWaylandToplevel* toplevel : system.Toplevels)
        if (auto* window = dynamic_cast<TWaylandWindow*>(toplevel))
            return window->Frame();
    return nullptr;
}

} // namespace

void TWaylandWindowSystem::ShowExceptionBox(const std::string& caption, const std::string& text)
{
    TExceptionBox box(caption, text, ParentFrame(*this));
    TInputTarget* previous = Modal;
    Modal = &box;
    try {
        while (!box.Dismissed() && !Application->Terminated())
            WaitForEvents();
    } catch (...) {
        Modal = previous;
        throw;
    }
    Modal = previous;
}
