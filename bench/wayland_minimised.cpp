// torvani-wayland-minimised: the main window on the Wayland compositor of the environment,
// minimised as libdecor's button does it, and then, for each mode, the frames a second, the
// share of a core the process takes and the drawings made on the window, over a few seconds each;
// the in-view paced rate first, which the timer keeps out of view. bench/wayland runs it under
// weston and mutter. Usage: run in the pictures' folder; [SECONDS] a mode (default 3).
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Forms.h"
#include "platform/Pace.h"
#include "ui/Unit2.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

int drawings = 0;

void Frame()
{
    bool done = true;
    Application->Idle(done);
    Application->ProcessMessages();
}

void Measure(const char* what, double seconds)
{
    drawings = 0;
    int frames = 0;
    const Clock::time_point start = Clock::now(), end = start + std::chrono::duration_cast<Clock::duration>(
                                                                     std::chrono::duration<double>(seconds));
    const double processor = ProcessorSeconds();
    while (Clock::now() < end) {
        Frame();
        ++frames;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-26s %9.1f frames a second, %5.1f %% of a core, %d drawings on the window\n", what,
                frames / elapsed, 100 * (ProcessorSeconds() - processor) / elapsed, drawings);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    Application->Initialize();
    Application->SetTitle("Торвани");
    Application->CreateForm(Form1);
    Form1->SetDrawingObserver([](TWindowDrawing, const TRect&) { ++drawings; });
    Application->MainForm()->Show();
    // The window is in view once the compositor has configured it.
    const Clock::time_point shown = Clock::now() + std::chrono::seconds(5);
    while (!Form1->InView() && Clock::now() < shown)
        Frame();
    if (!Form1->InView()) {
        std::fprintf(stderr, "torvani-wayland-minimised: the window did not come into view (is WAYLAND_DISPLAY set?)\n");
        return 1;
    }
    Application->SetPaced(true);
    Measure("in view, paced", seconds);
    if (!Form1->Minimise()) {
        std::fprintf(stderr, "torvani-wayland-minimised: the window system minimises no window on a program's word\n");
        return 1;
    }
    // The window learns of it only as the callbacks stop: frames run meanwhile.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (Form1->InView() && Clock::now() < deadline)
        Frame();
    if (Form1->InView()) {
        std::fprintf(stderr, "torvani-wayland-minimised: the window minimised still counts as in view\n");
        return 1;
    }
    // mutter answers a few callbacks at the refresh rate a moment after the minimise: the figures
    // are of the window minimised for good.
    const Clock::time_point settled = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < settled)
        Frame();
    std::printf("minimised; the timer at %.2f Hz\n", TimerRate());
    struct Row {
        const char* what;
        bool paced, flicker;
    };
    for (const Row row : {Row{"minimised, paced", true, false}, Row{"minimised, flicker", false, true},
                          Row{"minimised, flicker paced", true, true}, Row{"minimised, uncapped", false, false}}) {
        Application->SetPaced(row.paced);
        if (Form1->CheckBox1.Checked() != row.flicker)
            Form1->CheckBox1.Toggle();
        Measure(row.what, seconds);
    }
    return 0;
}
