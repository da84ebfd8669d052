// Graphics figures at the program's own sizes: loading a background and a sprite from disk (open
// and read included, as at every spawn), the opaque page-sized Draw beside a plain memcpy of the
// same bytes, and the colour-keyed sprite Draw. Prints the opaque Draw's speed as a fraction of
// memcpy's after the table; the goal is 0.8 or better.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/Bmp.h"
#include "platform/Graphics.h"

namespace {

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;
constexpr int SpriteWidth = 60;
constexpr int SpriteHeight = 41;

std::string BackgroundFile;
std::string SpriteFile;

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

void BM_LoadSprite4(benchmark::State& state)
{
    for (auto _ : state) {
        TBitmap bitmap = LoadBmpFile(SpriteFile);
        benchmark::DoNotOptimize(bitmap.Row(0));
    }
    state.SetItemsProcessed(state.iterations() * SpriteWidth * SpriteHeight);
}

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

BENCHMARK(BM_LoadBackground24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSprite4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOpaquePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawKeyedSprite)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration (the median when repetitions are asked for) so the
// ratio can be printed under the usual table.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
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
    return 0;
}
