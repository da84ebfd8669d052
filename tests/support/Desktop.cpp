#include "Desktop.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>
#include <png.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto DesktopTimeout = 20s;

// A compositor owns this selection once it composites the screen.
bool CompositorRunning(const std::string& display)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection));
    const bool owned = XGetSelectionOwner(connection, XInternAtom(connection, name.c_str(), False)) != None;
    XCloseDisplay(connection);
    return owned;
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TBitmap ReadPng(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
    image.format = PNG_FORMAT_BGRA;
    TBitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine; the alpha byte is cleared.
    if (!png_image_finish_read(&image, nullptr, bitmap.Row(0), static_cast<int>(image.width) * 4, nullptr))
        throw std::runtime_error("cannot decode " + path.string() + ": " + image.message);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.Row(y)[x] &= 0xFFFFFF;
    return bitmap;
}

TBitmap Crop(const TBitmap& from, const TRect& rect)
{
    TBitmap part(rect.Width(), rect.Height());
    for (int y = 0; y < rect.Height(); ++y)
        for (int x = 0; x < rect.Width(); ++x) {
            const int fx = rect.Left + x, fy = rect.Top + y;
            const bool inside = fx >= 0 && fy >= 0 && fx < from.Width() && fy < from.Height();
            part.Row(y)[x] = inside ? from.Row(fy)[fx] : 0;
        }
    return part;
}

} // namespace

const char* DesktopName(TDesktopKind kind)
{
    switch (kind) {
    case TDesktopKind::Xvfb:
        return "Xvfb";
    case TDesktopKind::Picom:
        return "XvfbPicom";
    case TDesktopKind::Xcompmgr:
        return "XvfbXcompmgr";
    case TDesktopKind::Weston:
        return "WestonXWayland";
    }
    return "?";
}

TDesktop::TDesktop(TDesktopKind kind, const fs::path& scratch) : kind_(kind), scratch_(scratch)
{
    fs::create_directories(scratch_);
    if (kind_ == TDesktopKind::Weston) {
        StartWeston();
        return;
    }
    server_ = std::make_unique<TXServer>();
    display_ = server_->Display();
    if (kind_ == TDesktopKind::Picom)
        StartCompositor("picom", {"--backend", "xrender", "--config", "/dev/null"});
    else if (kind_ == TDesktopKind::Xcompmgr)
        StartCompositor("xcompmgr", {});
}

TDesktop::~TDesktop() = default;

void TDesktop::StartCompositor(const std::string& program, const std::vector<std::string>& args)
{
    compositor_ = std::make_unique<TProcess>(program, args, scratch_.string(), display_);
    const Clock::time_point deadline = Clock::now() + DesktopTimeout;
    while (!CompositorRunning(display_)) {
        if (!compositor_->Running() || Clock::now() >= deadline)
            throw std::runtime_error(program + " did not start compositing");
        std::this_thread::sleep_for(10ms);
    }
}

// weston runs with a runtime folder of our own, and starts XWayland on the display it names in
// its log, once the first X client connects.
void TDesktop::StartWeston()
{
    const fs::path runtime = scratch_ / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // XWayland's sockets go where every X server's do, which a machine without X may lack.
    mkdir("/tmp/.X11-unix", 01777);
    chmod("/tmp/.X11-unix", 01777);
    waylandSocket_ = "torvani-" + std::to_string(getpid());
    const fs::path log = scratch_ / "weston.log";
    compositor_ = std::make_unique<TProcess>(
        "weston",
        std::vector<std::string>{"--backend=headless-backend.so", "--use-pixman", "--xwayland", "--debug",
                                 "--socket=" + waylandSocket_, "--width=1024", "--height=768", "--idle-time=0",
                                 "--log=" + log.string()},
        scratch_.string(), "");
    const std::string marker = "xserver listening on display ";
    const Clock::time_point deadline = Clock::now() + DesktopTimeout;
    while (display_.empty()) {
        const std::string text = Slurp(log);
        const std::size_t at = text.find(marker);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            display_ = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
        else if (!compositor_->Running() || Clock::now() >= deadline)
            throw std::runtime_error("weston did not start XWayland:\n" + text);
        else
            std::this_thread::sleep_for(10ms);
    }
}

TBitmap TDesktop::Screen(TXClient& client, TXWindow window, const TRect& rect)
{
    const TXGeometry geometry = client.Geometry(window);
    const TRect onScreen{geometry.Left + rect.Left, geometry.Top + rect.Top, geometry.Left + rect.Right,
                         geometry.Top + rect.Bottom};
    // weston puts XWayland's root at its output's origin, so root coordinates are the output's.
    if (kind_ == TDesktopKind::Weston)
        return Crop(WestonScreenshot(), onScreen);
    return client.Screenshot(client.Root(), onScreen);
}

// weston's own window manager puts back any focus it did not give, and its headless output has
// no input to give it with: the X focus stays with the pointer, which rests at the output's
// centre, over the window wherever weston places it on an output this size.
void TDesktop::GiveKeyboard(TXClient& client, TXWindow window)
{
    if (kind_ != TDesktopKind::Weston)
        client.Focus(window);
}

// weston-screenshooter writes its picture into the folder it runs in, named after the time.
TBitmap TDesktop::WestonScreenshot()
{
    const fs::path folder = scratch_ / "shots";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string command = "cd '" + folder.string() + "' && WAYLAND_DISPLAY=" + waylandSocket_ +
                                " weston-screenshooter >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("weston-screenshooter failed");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png")
            return ReadPng(entry.path());
    throw std::runtime_error("weston-screenshooter wrote no picture");
}
