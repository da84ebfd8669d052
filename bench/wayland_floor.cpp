// torvani-wayland-floor: the floor of a Wayland client that shows a page at every refresh and
// draws nothing: a window of the page's size through libdecor, as the program's, one buffer
// filled once and committed again at each frame callback, with nothing of the program in it.
// bench/vsync-floor sets the program's --vsync processor share beside this one's.
//
//   torvani-wayland-floor [--frames N]      (on the compositor WAYLAND_DISPLAY names)
//
// The last line on standard output is "frames N seconds S fps F", as torvani-frames prints it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <libdecor.h>
#include <wayland-client.h>

namespace {

constexpr int Width = 800;
constexpr int Height = 475;

struct TFloor {
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    wl_surface* Surface = nullptr;
    wl_buffer* Buffer = nullptr;
    bool Configured = false;
    long Frames = 0;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvani-wayland-floor: %s\n", what);
    std::exit(1);
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& floor = *static_cast<TFloor*>(data);
    if (std::string_view(interface) == wl_compositor_interface.name)
        floor.Compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::string_view(interface) == wl_shm_interface.name)
        floor.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

wl_buffer* FilledBuffer(wl_shm* shm)
{
    const int bytes = Width * Height * 4;
    const int fd = memfd_create("torvani-floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, bytes) != 0)
        Fail("no shared memory");
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        Fail("no shared memory");
    std::memset(data, 0x80, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, bytes);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, Width, Height, Width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void Commit(TFloor& floor);

void FrameDone(void* data, wl_callback* callback, std::uint32_t)
{
    wl_callback_destroy(callback);
    auto& floor = *static_cast<TFloor*>(data);
    ++floor.Frames;
    Commit(floor);
}

void Commit(TFloor& floor)
{
    static const wl_callback_listener listener{FrameDone};
    wl_callback_add_listener(wl_surface_frame(floor.Surface), &listener, &floor);
    wl_surface_attach(floor.Surface, floor.Buffer, 0, 0);
    wl_surface_damage(floor.Surface, 0, 0, Width, Height);
    wl_surface_commit(floor.Surface);
}

void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    auto& floor = *static_cast<TFloor*>(data);
    libdecor_state* state = libdecor_state_new(Width, Height);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    if (!floor.Configured) {
        floor.Configured = true;
        Commit(floor);
    }
}
void Close(libdecor_frame*, void*) { std::exit(0); }
void FrameCommit(libdecor_frame*, void* data) { wl_surface_commit(static_cast<TFloor*>(data)->Surface); }
void Error(libdecor*, libdecor_error, const char* message) { Fail(message); }

} // namespace

int main(int argc, char** argv)
{
    long frames = 600;
    if (argc == 3 && std::string_view(argv[1]) == "--frames")
        frames = std::strtol(argv[2], nullptr, 10);
    if ((argc != 1 && argc != 3) || frames <= 0) {
        std::fputs("usage: torvani-wayland-floor [--frames N]\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        Fail("no Wayland compositor to connect to");
    TFloor floor;
    static const wl_registry_listener registryListener{Global, GlobalRemoved};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &floor);
    wl_display_roundtrip(display);
    if (floor.Compositor == nullptr || floor.Shm == nullptr)
        Fail("the compositor offers no wl_compositor or wl_shm");
    floor.Buffer = FilledBuffer(floor.Shm);
    floor.Surface = wl_compositor_create_surface(floor.Compositor);

    static libdecor_interface decorInterface{};
    decorInterface.error = Error;
    libdecor* decor = libdecor_new(display, &decorInterface);
    static libdecor_frame_interface frameInterface{};
    frameInterface.configure = Configure;
    frameInterface.close = Close;
    frameInterface.commit = FrameCommit;
    libdecor_frame* frame = libdecor_decorate(decor, floor.Surface, &frameInterface, &floor);
    libdecor_frame_set_title(frame, "floor");
    libdecor_frame_map(frame);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (floor.Frames < frames)
        if (libdecor_dispatch(decor, -1) < 0)
            Fail("the connection to the compositor is lost");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    libdecor_frame_unref(frame);
    libdecor_unref(decor);
    wl_display_disconnect(display);
    std::printf("frames %ld seconds %.3f fps %.1f\n", floor.Frames, seconds, floor.Frames / seconds);
    return 0;
}
