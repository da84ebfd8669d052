// The Wayland window system, drawn by ourselves: libwayland-client for the connection, wl_shm
// buffers for the pixels, a subsurface for the page, libdecor for the title bar where the
// compositor draws none, cairo and pango for the text, xkbcommon for the keys. One connection,
// opened once and kept for the life of the process, so that pages in shared memory may outlive the
// window they were shown in.
//
// Two event queues: the default one, whose events (input, configure, close) are handled only by a
// dispatch between frames, and the pace queue, which carries only frame callbacks and buffer
// releases. A wait for a refresh or a buffer reads the connection and handles the pace queue
// alone, so that nothing else is handled before what is on the screen has had its refresh.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "platform/WindowSystem.h"
#include "platform/wayland/ShmBuffer.h"

struct libdecor;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct wp_presentation;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;

class TInput;

// A toplevel of ours that takes input: the main window or the exception box.
class TInputTarget {
public:
    virtual ~TInputTarget() = default;
    virtual bool Owns(wl_surface* surface) const = 0;
    // A left button's press or release at (x, y) of the surface, in its coordinates.
    virtual void PointerButton(double x, double y, bool pressed) = 0;
    virtual void Key(xkb_keysym_t symbol) = 0;
};

// Told what the window system learns between frames: a window's part of a dispatch.
class TWaylandToplevel : public TInputTarget {
public:
    // After the events of a dispatch were handled: repaint what was asked, commit what waits.
    virtual void AfterDispatch() = 0;
    // Whether AfterDispatch has something to do now, so that a wait must not sleep.
    virtual bool HasWork() const = 0;
    // An output's scale changed, or the surface went onto an output or off one.
    virtual void OutputsChanged() = 0;

protected:
    // From now on, the outputs `surface` is shown on are followed, and OutputsChanged told.
    void FollowOutputs(wl_surface* surface);
    // The largest scale of the outputs the surface is on; of all outputs before it is on any.
    // Named apart from any Scale() of a toplevel's own, which would hide it from the toplevel.
    int OutputScale() const;

private:
    static void Entered(void* data, wl_surface*, wl_output* output);
    static void Left(void* data, wl_surface*, wl_output* output);

    std::vector<wl_output*> entered_;
};

struct TOutput {
    wl_output* Output = nullptr;
    std::uint32_t Name = 0;
    int Scale = 1;
};

// Defined in Record.cpp.
extern const TWindowSystemRecord WaylandRecord;

class TWaylandWindowSystem : public TWindowSystem {
public:
    const TWindowSystemRecord& Record() const override { return WaylandRecord; }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override;
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height) override;
    void DispatchPending() override;
    void WaitForEvents() override;
    void ShowExceptionBox(const std::string& caption, const std::string& text) override;
    double RefreshRate() const override { return measuredRate_; }
    std::string PageTransport() const override;

    // Reads what the compositor has sent, waiting at most `timeout` milliseconds (-1: until
    // something comes), and handles the pace queue only; the rest waits on the default queue.
    void ReadEvents(int timeout);
    // The compositor is gone: the process ends, as an X client's does with its server.
    [[noreturn]] void Lost();
    // No shared memory for `what` to be shown in: one line says why, and the process ends as
    // when the compositor is gone, since nothing can reach the screen.
    [[noreturn]] void NoSharedMemory(const char* what);
    // The scale of the outputs a surface is on; before it is on any, the largest.
    int ScaleOf(const std::vector<wl_output*>& entered) const;
    // The first buffer of the ring the compositor does not hold, waiting for one if need be.
    template <std::size_t N>
    TShmBuffer& FreeBuffer(std::array<TShmBuffer, N>& ring);
    void MeasuredRate(double rate) { measuredRate_ = rate; }

    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_subcompositor* Subcompositor = nullptr;
    wl_shm* Shm = nullptr;
    wp_presentation* Presentation = nullptr;
    // Where both are offered, a window is drawn at the compositor's preferred fractional scale and
    // shown through a viewport at its size.
    wp_viewporter* Viewporter = nullptr;
    wp_fractional_scale_manager_v1* FractionalScale = nullptr;
    libdecor* Decor = nullptr;
    wl_event_queue* PaceQueue = nullptr;
    bool HasXdgWmBase = false;
    std::vector<TOutput> Outputs;
    std::unique_ptr<TInput> Input;
    std::vector<TWaylandToplevel*> Toplevels;
    // While the exception box is up, the only toplevel that takes input.
    TInputTarget* Modal = nullptr;

private:
    // One pass: events read (waiting at most `timeout`), both queues handled, then each toplevel's
    // part.
    void Pump(int timeout);

    double measuredRate_ = 0;
};

// The one Wayland window system: the one connected.
TWaylandWindowSystem& Wayland();

template <std::size_t N>
TShmBuffer& TWaylandWindowSystem::FreeBuffer(std::array<TShmBuffer, N>& ring)
{
    while (true) {
        for (TShmBuffer& buffer : ring)
            if (!buffer.Busy())
                return buffer;
        ReadEvents(-1);
    }
}

template <class T>
void Forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
