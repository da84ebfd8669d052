#include "platform/wayland/WaylandWindowSystem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include <poll.h>

#include <libdecor.h>
#include <pango/pangocairo.h>
#include <wayland-client.h>

#include "platform/Forms.h"
#include "platform/WindowSystemChoice.h"
#include "platform/wayland/Input.h"
#include "platform/wayland/Socket.h"
#include "fractional-scale-v1-client-protocol.h"
#include "presentation-time-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace {

TWaylandWindowSystem* connected = nullptr;

// The versions we speak: wl_surface.enter and wl_output.scale need these.
constexpr std::uint32_t CompositorVersion = 4;
constexpr std::uint32_t OutputVersion = 2;
constexpr std::uint32_t SeatVersion = 5;

template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void OutputScaleSent(void* data, wl_output* output, std::int32_t scale)
{
    for (TOutput& known : static_cast<TWaylandWindowSystem*>(data)->Outputs)
        if (known.Output == output)
            known.Scale = scale > 0 ? scale : 1;
}

void OutputDone(void* data, wl_output*)
{
    for (TWaylandToplevel* toplevel : static_cast<TWaylandWindowSystem*>(data)->Toplevels)
        toplevel->OutputsChanged();
}

// Bound at version 2: no name or description comes.
const wl_output_listener OutputListener{
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t) {},
    .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .done = OutputDone,
    .scale = OutputScaleSent,
    .name = nullptr,
    .description = nullptr,
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& system = *static_cast<TWaylandWindowSystem*>(data);
    const std::string_view offered = interface;
    if (offered == wl_compositor_interface.name && version >= 3) {
        system.Compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, CompositorVersion);
    } else if (offered == wl_subcompositor_interface.name) {
        system.Subcompositor = Bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, version, 1);
    } else if (offered == wl_shm_interface.name) {
        system.Shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (offered == "xdg_wm_base") {
        // libdecor binds it itself; that the compositor has it is all we need to know.
        system.HasXdgWmBase = true;
    } else if (offered == wp_presentation_interface.name) {
        system.Presentation = Bind<wp_presentation>(registry, name, wp_presentation_interface, version, 1);
    } else if (offered == wp_viewporter_interface.name) {
        system.Viewporter = Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    } else if (offered == wp_fractional_scale_manager_v1_interface.name) {
        system.FractionalScale = Bind<wp_fractional_scale_manager_v1>(registry, name,
                                                                      wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (offered == wl_output_interface.name) {
        auto* output = Bind<wl_output>(registry, name, wl_output_interface, version, OutputVersion);
        system.Outputs.push_back({output, name, 1});
        wl_output_add_listener(output, &OutputListener, &system);
    } else if (offered == wl_seat_interface.name && system.Input == nullptr) {
        // The seat's listener is set before the next dispatch, or its capabilities would be lost.
        system.Input = std::make_unique<TInput>(Bind<wl_seat>(registry, name, wl_seat_interface, version, SeatVersion));
    }
}

void GlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& system = *static_cast<TWaylandWindowSystem*>(data);
    for (auto it = system.Outputs.begin(); it != system.Outputs.end(); ++it)
        if (it->Name == name) {
            wl_output_destroy(it->Output);
            system.Outputs.erase(it);
            OutputDone(&system, nullptr);
            return;
        }
}

const wl_registry_listener RegistryListener{Global, GlobalRemove};

void DecorError(libdecor*, libdecor_error, const char* message)
{
    std::fprintf(stderr, "torvani: libdecor: %s\n", message);
}

libdecor_interface DecorInterface{DecorError, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

// Where libwayland would look for the compositor, for the reason a connection failed. Without
// XDG_RUNTIME_DIR it would print its own complaint, so it is not asked then.
std::string SocketName()
{
    return WaylandSocketName();
}

} // namespace

namespace {

// libdecor draws its title bars with a plugin; finding none it draws none and says so in words of
// its own, which name no package. One line of ours says what is missing.
void SayWhenNoDecorationPlugin()
{
    const char* asked = std::getenv("LIBDECOR_PLUGIN_DIR");
    const std::filesystem::path folder = asked != nullptr && *asked != '\0' ? asked : TORVANI_LIBDECOR_PLUGIN_DIR;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".so")
            return;
    // A folder that is there but cannot be read (no file descriptor left, no permission) may hold
    // the plugin: what is said is that, not that none is installed.
    if (error && error != std::errc::no_such_file_or_directory) {
        std::fprintf(stderr, "torvani: libdecor's plugin folder %s cannot be read (%s), so the window may have no "
                             "title bar\n", Printable(folder.string()).c_str(), error.message().c_str());
        return;
    }
    std::fprintf(stderr, "torvani: libdecor found no plugin in %s, so the window has no title bar "
                         "(Debian: libdecor-0-plugin-1-cairo)\n", Printable(folder.string()).c_str());
}

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

// A compositor that accepts and never answers (stopped, hung) is given this long for the first
// round trips, after which the next window system is tried.
constexpr auto AnswerTimeout = std::chrono::seconds(5);

enum class TRoundtrip { Done, TimedOut, Failed };

// wl_display_roundtrip, given up at `deadline`.
TRoundtrip RoundtripBefore(wl_display* display, Clock::time_point deadline)
{
    bool done = false;
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &done);
    TRoundtrip result = TRoundtrip::Done;
    while (!done && result == TRoundtrip::Done) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                result = TRoundtrip::Failed;
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            result = TRoundtrip::Failed;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd connection{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left > 0 ? poll(&connection, 1, static_cast<int>(left)) : 0;
        if (ready > 0 && (connection.revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0)
                result = TRoundtrip::Failed;
        } else {
            wl_display_cancel_read(display);
            if (ready == 0)
                result = TRoundtrip::TimedOut;
            else if (ready > 0 || errno != EINTR)
                result = TRoundtrip::Failed;
        }
        if (result == TRoundtrip::Done && wl_display_dispatch_pending(display) < 0)
            result = TRoundtrip::Failed;
    }
    wl_callback_destroy(callback);
    return result;
}

std::string ErrorOf(wl_display* display)
{
    const int error = wl_display_get_error(display);
    return std::strerror(error != 0 ? error : EPIPE);
}

} // namespace

std::unique_ptr<TWindowSystem> ConnectWayland(std::string& why)
{
    const std::string socket = SocketName();
    const std::optional<std::filesystem::path> path = WaylandSocketToTry(why);
    if (!path)
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        why = "Cannot connect to a Wayland compositor at " + Printable(socket) + " (" + Printable(path->string()) +
              ": " + std::strerror(errno) + ")";
        return nullptr;
    }
    auto system = std::make_unique<TWaylandWindowSystem>();
    system->Display = display;
    // What was bound goes with the connection, and is not destroyed again.
    const auto giveUp = [&](const std::string& reason) {
        why = reason;
        wl_display_disconnect(display);
        system->Display = nullptr;
        system.release();
        return nullptr;
    };
    system->Registry = wl_display_get_registry(display);
    wl_registry_add_listener(system->Registry, &RegistryListener, system.get());
    // The globals, then what the outputs and the seat say of themselves.
    const Clock::time_point deadline = Clock::now() + AnswerTimeout;
    for (int i = 0; i < 2; ++i) {
        const TRoundtrip roundtrip = RoundtripBefore(display, deadline);
        if (roundtrip == TRoundtrip::TimedOut)
            return giveUp("The Wayland compositor at " + Printable(socket) + " did not answer within " +
                          std::to_string(AnswerTimeout.count()) + " s");
        if (roundtrip == TRoundtrip::Failed)
            return giveUp("The connection to the Wayland compositor at " + Printable(socket) +
                          " failed: " + ErrorOf(display));
    }
    const char* missing = system->Compositor == nullptr      ? "wl_compositor"
                          : system->Subcompositor == nullptr ? "wl_subcompositor"
                          : system->Shm == nullptr           ? "wl_shm"
                          : !system->HasXdgWmBase            ? "xdg_wm_base"
                                                             : nullptr;
    if (missing != nullptr)
        return giveUp("The Wayland compositor at " + Printable(socket) + " offers no " + missing);
    system->PaceQueue = wl_display_create_queue(display);
    // Where no shared memory can be had, nothing could be shown, and libdecor (0.1.1) would crash
    // making its own title bar: the next window system, or this reason.
    {
        TShmBuffer probe;
        if (!probe.Create(system->Shm, system->PaceQueue, 1, 1))
            return giveUp("No shared memory for the Wayland compositor at " + Printable(socket) + " (" +
                          TShmBuffer::LastFailure() + ")");
    }
    system->Decor = libdecor_new(display, &DecorInterface);
    if (system->Decor == nullptr) {
        why = "libdecor cannot start on the Wayland compositor at " + Printable(socket);
        return nullptr;
    }
    SayWhenNoDecorationPlugin();
    // Fontconfig reads its whole configuration before the first text can be laid out, the window's
    // and libdecor's title alike. Pango does that on a thread of its own from the font map's
    // making: made now, the reading runs beside the window's making and configuring instead of
    // holding up the first page. Not before: a failure before here unloads this module, and with
    // it the code that thread runs.
    pango_cairo_font_map_get_default();
    connected = system.get();
    return system;
}

TWaylandWindowSystem& Wayland()
{
    return *connected;
}

void TWaylandWindowSystem::Lost()
{
    const int error = wl_display_get_error(Display);
    std::fflush(stdout);
    std::fprintf(stderr, "torvani: the connection to the Wayland compositor at %s is lost: %s\n",
                 Printable(SocketName()).c_str(), std::strerror(error != 0 ? error : EPIPE));
    std::_Exit(1);
}

void TWaylandWindowSystem::NoSharedMemory(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "torvani: no shared memory for %s on the Wayland compositor at %s (%s)\n", what,
                 Printable(SocketName()).c_str(), TShmBuffer::LastFailure().c_str());
    std::_Exit(1);
}

void TWaylandWindowSystem::ReadEvents(int timeout)
{
    while (wl_display_prepare_read_queue(Display, PaceQueue) != 0)
        if (wl_display_dispatch_queue_pending(Display, PaceQueue) < 0)
            Lost();
    if (wl_display_flush(Display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(Display);
        Lost();
    }
    pollfd connection{wl_display_get_fd(Display), POLLIN, 0};
    const int ready = poll(&connection, 1, timeout);
    if (ready > 0 && (connection.revents & POLLIN) != 0) {
        if (wl_display_read_events(Display) < 0)
            Lost();
    } else {
        wl_display_cancel_read(Display);
        if (ready > 0 && (connection.revents & (POLLERR | POLLHUP)) != 0)
            Lost();
    }
    if (wl_display_dispatch_queue_pending(Display, PaceQueue) < 0)
        Lost();
}

void TWaylandWindowSystem::Pump(int timeout)
{
    // Events already queued are handled first, and then none is waited for.
    const int handled = wl_display_dispatch_pending(Display);
    if (handled < 0)
        Lost();
    for (const TWaylandToplevel* toplevel : Toplevels)
        if (toplevel->HasWork())
            timeout = 0;
    if (handled > 0)
        timeout = 0;
    ReadEvents(timeout);
    if (wl_display_dispatch_pending(Display) < 0)
        Lost();
    // By index: a repaint may show or take away a toplevel.
    for (std::size_t i = 0; i < Toplevels.size(); ++i)
        Toplevels[i]->AfterDispatch();
    if (wl_display_flush(Display) < 0 && errno != EAGAIN)
        Lost();
}

void TWaylandWindowSystem::DispatchPending()
{
    Pump(0);
}

// A toplevel with a repaint or a commit to make is not waited past; a commit waiting for its frame
// callback is woken by it.
void TWaylandWindowSystem::WaitForEvents()
{
    Pump(-1);
}

int TWaylandWindowSystem::ScaleOf(const std::vector<wl_output*>& entered) const
{
    int scale = 0;
    for (const TOutput& output : Outputs) {
        const bool on = entered.empty() || std::find(entered.begin(), entered.end(), output.Output) != entered.end();
        if (on)
            scale = std::max(scale, output.Scale);
    }
    return scale > 0 ? scale : 1;
}

void TWaylandToplevel::FollowOutputs(wl_surface* surface)
{
    static const wl_surface_listener listener{Entered, Left};
    wl_surface_add_listener(surface, &listener, this);
}

int TWaylandToplevel::OutputScale() const
{
    return Wayland().ScaleOf(entered_);
}

void TWaylandToplevel::Entered(void* data, wl_surface*, wl_output* output)
{
    auto& toplevel = *static_cast<TWaylandToplevel*>(data);
    toplevel.entered_.push_back(output);
    toplevel.OutputsChanged();
}

void TWaylandToplevel::Left(void* data, wl_surface*, wl_output* output)
{
    auto& toplevel = *static_cast<TWaylandToplevel*>(data);
    Forget(toplevel.entered_, output);
    toplevel.OutputsChanged();
}

std::string TWaylandWindowSystem::PageTransport() const
{
    return "a ring of 3 wl_shm buffers on a subsurface, committed at the frame callback";
}
