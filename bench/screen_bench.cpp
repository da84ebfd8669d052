// torvani-screen-bench: what flicker mode puts on the screen, measured in one run on each
// desktop the tests know (bare Xvfb, Xvfb with picom, Xvfb with xcompmgr, weston with XWayland):
// its frame rate and the share of samples, taken at random moments, that show the erased page.
// Then torvani-frames --window --vsync on Xvfb: its frame rate and processor time beside the
// rate of the server's Present clock.
//
//   torvani-screen-bench [SAMPLES]     (default 300; run from anywhere)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/present.h>

#include "Desktop.h"
#include "ScreenSampler.h"
#include "platform/Forms.h"
#include "ui/Unit2.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string MainCaption = "Перерисовка с невидимой страницы на видимую форму без мелькания ";

volatile sig_atomic_t stopFrames = 0;

// The program's form in this process, flicker mode on, frames back to back until told to stop;
// writes its frame rate to fd.
[[noreturn]] void RunFlickerMode(const std::string& display, int fd)
{
    signal(SIGTERM, [](int) { stopFrames = 1; });
    setenv("DISPLAY", display.c_str(), 1);
    if (chdir(TORVANI_ASSETS_DIR) != 0)
        _exit(1);
    Application->SetTitle("Торвани");
    Application->CreateForm(Form1);
    Application->MainForm()->Show();
    Form1->CheckBox1.Toggle();
    long frames = 0;
    const Clock::time_point start = Clock::now();
    while (!stopFrames) {
        Application->ProcessMessages();
        bool done = true;
        Application->Idle(done);
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string rate = std::to_string(frames / seconds) + "\n";
    if (write(fd, rate.data(), rate.size()) < 0)
        _exit(1);
    _exit(0);
}

void FlickerOn(TDesktopKind kind, int samples)
{
    const fs::path scratch = fs::temp_directory_path() / ("torvani-screen-bench-" + std::to_string(getpid()));
    TDesktop desktop(kind, scratch);
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        RunFlickerMode(desktop.Display(), fds[1]);
    }
    close(fds[1]);
    TXClient client(desktop.Display());
    const TXWindow window = client.WaitForWindow(MainCaption, 10s);
    TScreenTally tally;
    if (window != 0) {
        const auto take = [&] { return desktop.Screen(client, window, {0, 0, 800, 475}); };
        // Until the first erase shows, the window may not be on the screen yet.
        const Clock::time_point deadline = Clock::now() + 10s;
        while (Clock::now() < deadline && ClassifyScreen(take(), clBtnFace) != TScreenState::Erased)
            ;
        tally = SampleScreen(take, clBtnFace, samples, 8ms, 7);
    }
    kill(child, SIGTERM);
    char rate[64] = {};
    const ssize_t got = read(fds[0], rate, sizeof rate - 1);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    std::printf("%-16s %10.0f %8.1f %% %8.1f %% %8d\n", DesktopName(kind), got > 0 ? std::atof(rate) : 0.0,
                tally.Share(TScreenState::Erased) * 100, tally.Share(TScreenState::Mixed) * 100, tally.Total());
    fs::remove_all(scratch);
}

// The Present clock's rate: 120 notifications, one a refresh, on a window of our own.
double RefreshRate(const std::string& display)
{
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return 0;
    xcb_connection_t* c = XGetXCBConnection(x);
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
    const std::uint32_t id = xcb_generate_id(c);
    xcb_special_event_t* events = xcb_register_for_special_xge(c, &xcb_present_id, id, nullptr);
    xcb_present_select_input(c, id, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    Clock::time_point first{};
    constexpr int Ticks = 120;
    for (int i = 0; i <= Ticks; ++i) {
        xcb_present_notify_msc(c, window, static_cast<std::uint32_t>(i), 0, 1, 0);
        xcb_flush(c);
        std::free(xcb_wait_for_special_event(c, events));
        if (i == 0)
            first = Clock::now();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
    xcb_unregister_for_special_event(c, events);
    XCloseDisplay(x);
    return Ticks / seconds;
}

void PacedFrames(int frames)
{
    TXServer server;
    const double refresh = RefreshRate(server.Display());
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", server.Display().c_str(), 1);
        if (chdir(TORVANI_ASSETS_DIR) != 0 || !freopen("/dev/null", "w", stdout))
            _exit(1);
        const std::string count = std::to_string(frames);
        execl(TORVANI_BIN_DIR "/torvani-frames", "torvani-frames", "--window", "--vsync", "--frames", count.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("\n--vsync on Xvfb: %d frames in %.2f s: %.1f frames a second beside a refresh rate of %.1f Hz "
                "(%.3f of it); processor time %.3f s, %.1f %% of the wall time%s\n",
                frames, wall, frames / wall, refresh, refresh > 0 ? frames / wall / refresh : 0.0, cpu,
                cpu / wall * 100, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (torvani-frames failed)");
}

} // namespace

int main(int argc, char** argv)
{
    const int samples = argc > 1 ? std::atoi(argv[1]) : 300;
    std::printf("flicker mode        frames/s   erased    mixed  samples\n");
    for (TDesktopKind kind : {TDesktopKind::Xvfb, TDesktopKind::Picom, TDesktopKind::Xcompmgr, TDesktopKind::Weston}) {
        try {
            FlickerOn(kind, samples);
        } catch (const std::exception& e) {
            std::printf("%-16s %s\n", DesktopName(kind), e.what());
        }
        std::fflush(stdout);
    }
    PacedFrames(600);
    return 0;
}
