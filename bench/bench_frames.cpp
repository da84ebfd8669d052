// The headless frame rate: the program's own frame step on the bundled pictures (800 x 475 24-bit
// backgrounds, 60 x 41 sprites), with the window left unshown, as torvani-frames runs it.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "platform/Forms.h"
#include "ui/Unit2.h"

namespace {

void BM_HeadlessFrame(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TORVANI_ASSETS_DIR);
    if (Form1 == nullptr)
        Application->CreateForm(Form1);
    for (auto _ : state) {
        bool done = true;
        Form1->ApplicationEvents1Idle(Application, done);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = frames a second");
    std::filesystem::current_path(previous);
}

} // namespace

BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);
