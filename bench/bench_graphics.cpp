// Graphics figures at the program's own sizes: loading a background and a sprite from disk (open
// and read included, as at every spawn), the same sprite at the start of a 2 GB file, the opaque
// page-sized Draw beside a plain memcpy of the same bytes, the colour-keyed sprite Draw, and the
// canvas's two ways of copying a row through the cache (its own moves, the C runtime's memcpy) at
// the rows a frame copies: a page of rows of one width, and whole frames' rows at every split.
// Prints after the table the opaque Draw's speed as a fraction of memcpy's (the goal is 0.8 or
// better), the load time of the sprite with the long tail against the sprite alone (the goal
// is 1.0, within a few per cent), with the bytes each load reads, and memcpy's speed against the
// own moves' at each row case. The two ways are best compared in one run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true: the medians are printed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "RowCopyCases.h"
#include "platform/Bmp.h"
#include "platform/Graphics.h"

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;
constexpr int SpriteWidth = 60;
constexpr int SpriteHeight = 41;

std::string BackgroundFile;
std::string SpriteFile;
std::string SpriteTailFile;
constexpr std::uint64_t TailFileSize = std::uint64_t{2} << 30;

// A picture with some variety in every channel, so no decoder or blit meets a uniform block.
TBitmap Pattern(int width, int height)
{
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.Row(y)[x] = static_cast<std::uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF));
    return bitmap;
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// A 4-bit sprite the way a paint program saves one: 40-byte header, 16 colours, magenta at index 0
// around a shape drawn with the other colours.
std::vector<std::uint8_t> SpriteFileBytes()
{
    constexpr int stride = (SpriteWidth * 4 + 31) / 32 * 4;
    constexpr int pixelOffset = 14 + 40 + 16 * 4;
    std::vector<std::uint8_t> b(pixelOffset + stride * SpriteHeight);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, pixelOffset);
    Put32(b, 14, 40);
    Put32(b, 18, SpriteWidth);
    Put32(b, 22, SpriteHeight);
    Put16(b, 26, 1);
    Put16(b, 28, 4);
    Put32(b, 46, 16);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t colour = i == 0 ? 0xFF00FF : i * 0x0F0B07;
        b[54 + 4 * i] = static_cast<std::uint8_t>(colour);
        b[54 + 4 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
        b[54 + 4 * i + 2] = static_cast<std::uint8_t>(colour >> 16);
    }
    for (int y = 0; y < SpriteHeight; ++y)
        for (int x = 0; x < SpriteWidth; ++x) {
            const int dx = x - SpriteWidth / 2, dy = y - SpriteHeight / 2;
            const int index = dx * dx + dy * dy < 18 * 18 ? 1 + (x + y) % 15 : 0;
            b[pixelOffset + y * stride + x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
        }
    return b;
}

std::filesystem::path WriteFixtures()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "torvani-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::filesystem::path dir = pattern;
    BackgroundFile = (dir / "BG1.bmp").string();
    SpriteFile = (dir / "UnitR.bmp").string();
    TBitmap background = Pattern(PageWidth, PageHeight);
    WriteBmp24(BackgroundFile, background.Pixels());
    const std::vector<std::uint8_t> sprite = SpriteFileBytes();
    std::FILE* f = std::fopen(SpriteFile.c_str(), "wb");
    if (f == nullptr || std::fwrite(sprite.data(), 1, sprite.size(), f) != sprite.size() || std::fclose(f) != 0) {
        std::perror(SpriteFile.c_str());
        std::exit(1);
    }
    // Sparse: the tail takes no disk, but a reader that reads it pays for 2 GB of zeros.
    SpriteTailFile = (dir / "UnitR-tail.bmp").string();
    std::filesystem::copy_file(SpriteFile, SpriteTailFile);
    std::filesystem::resize_file(SpriteTailFile, TailFileSize);
    return dir;
}

void BM_LoadBackground24(benchmark::State& state)
{
    for (auto _ : state) {
        TBitmap bitmap = LoadBmpFile(BackgroundFile);
        benchmark::DoNotOptimize(bitmap.Row(0));
    }
    state.SetItemsProcessed(state.iterations() * PageWidth * PageHeight);
}

// Bytes this process has read through system calls, from the kernel's count.
std::uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

void LoadSprite(benchmark::State& state, const std::string& file)
{
    const std::uint64_t before = BytesReadSoFar();
    for (auto _ : state) {
        TBitmap bitmap = LoadBmpFile(file);
        benchmark::DoNotOptimize(bitmap.Row(0));
    }
    state.counters["read_bytes"] = benchmark::Counter(static_cast<double>(BytesReadSoFar() - before),
                                                      benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * SpriteWidth * SpriteHeight);
}

void BM_LoadSprite4(benchmark::State& state) { LoadSprite(state, SpriteFile); }
void BM_LoadSprite4Tail2G(benchmark::State& state) { LoadSprite(state, SpriteTailFile); }

constexpr std::int64_t PageBytes = std::int64_t{PageWidth} * PageHeight * 4;

void BM_DrawOpaquePage(benchmark::State& state)
{
    TBitmap page(PageWidth, PageHeight, clWhite);
    const TBitmap background = Pattern(PageWidth, PageHeight);
    TCanvas canvas(page.Pixels());
    for (auto _ : state) {
        canvas.Draw(0, 0, &background);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PageBytes);
}

void BM_MemcpyPage(benchmark::State& state)
{
    std::vector<std::uint32_t> page(PageWidth * PageHeight, clWhite);
    TBitmap background = Pattern(PageWidth, PageHeight);
    for (auto _ : state) {
        std::memcpy(page.data(), background.Row(0), PageBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PageBytes);
}

void BM_DrawKeyedSprite(benchmark::State& state)
{
    TBitmap page = Pattern(PageWidth, PageHeight);
    TBitmap sprite = LoadBmpFile(SpriteFile);
    sprite.SetTransparent(true);
    sprite.SetTransparentColor(clFuchsia);
    TCanvas canvas(page.Pixels());
    for (auto _ : state) {
        canvas.Draw(370, 217, &sprite);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SpriteWidth * SpriteHeight);
}

template <rowcopy::TCopy Copy>
void CopyRowsOfOneWidth(benchmark::State& state)
{
    rowcopy::TFrameRows rows;
    const int width = static_cast<int>(state.range(0));
    for (auto _ : state) {
        rows.Rows<Copy>(width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PageHeight * width * 4);
}

template <rowcopy::TCopy Copy>
void CopyFrameRows(benchmark::State& state)
{
    rowcopy::TFrameRows rows;
    int split = 0;
    for (auto _ : state) {
        rows.Frame<Copy>(split);
        split = rowcopy::NextSplit(split);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * PageBytes);
}

void BM_RowsOwnMoves(benchmark::State& state) { CopyRowsOfOneWidth<CopyPixelsOwnMoves>(state); }
void BM_RowsMemcpy(benchmark::State& state) { CopyRowsOfOneWidth<CopyPixelsRuntime>(state); }
void BM_FrameRowsOwnMoves(benchmark::State& state) { CopyFrameRows<CopyPixelsOwnMoves>(state); }
void BM_FrameRowsMemcpy(benchmark::State& state) { CopyFrameRows<CopyPixelsRuntime>(state); }

void RowWidths(benchmark::internal::Benchmark* b)
{
    for (int width : rowcopy::Widths)
        b->Arg(width);
}

BENCHMARK(BM_LoadBackground24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSprite4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSprite4Tail2G)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOpaquePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawKeyedSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRowsOwnMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRowsMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowsOwnMoves)->Apply(RowWidths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowsMemcpy)->Apply(RowWidths)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration (the median when repetitions are asked for) so the
// ratio can be printed under the usual table.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.run_type == Run::RT_Iteration && times_.count(name) == 0)
                times_[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::map<std::string, double>& Times() const { return times_; }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = WriteFixtures();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colour only on a terminal, as the library's own reporter does.
    RecordingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                      : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);

    const auto& times = reporter.Times();
    const auto draw = times.find("BM_DrawOpaquePage");
    const auto copy = times.find("BM_MemcpyPage");
    if (draw != times.end() && copy != times.end() && draw->second > 0)
        std::printf("opaque Draw / memcpy: %.2f x memcpy speed (Draw %.1f us, memcpy %.1f us; goal 0.80 or more)\n",
                    copy->second / draw->second, draw->second, copy->second);
    const auto alone = times.find("BM_LoadSprite4");
    const auto tail = times.find("BM_LoadSprite4Tail2G");
    if (alone != times.end() && tail != times.end() && alone->second > 0)
        std::printf("sprite load, 2 GB file / sprite alone: %.3f x the time (%.2f us, %.2f us; goal 1.00)\n",
                    tail->second / alone->second, tail->second, alone->second);
    const auto ownFrame = times.find("BM_FrameRowsOwnMoves");
    const auto memcpyFrame = times.find("BM_FrameRowsMemcpy");
    if (ownFrame != times.end() && memcpyFrame != times.end() && memcpyFrame->second > 0)
        std::printf("row copy, memcpy / own moves: %.2f x the own moves' speed at a frame's rows (memcpy %.1f us, "
                    "own moves %.1f us a frame)\n",
                    ownFrame->second / memcpyFrame->second, memcpyFrame->second, ownFrame->second);
    for (int width : rowcopy::Widths) {
        const auto own = times.find("BM_RowsOwnMoves/" + std::to_string(width));
        const auto runtime = times.find("BM_RowsMemcpy/" + std::to_string(width));
        if (own != times.end() && runtime != times.end() && runtime->second > 0)
            std::printf("row copy, memcpy / own moves: %.2f x at a page of %d px rows (%.1f us, %.1f us)\n",
                        own->second / runtime->second, width, runtime->second, own->second);
    }
    return 0;
}
