// torvani-row-copy: the canvas's two ways of copying a row through the cache, its own SSE2 moves
// and the C runtime's memcpy, timed against each other at the rows a frame copies (RowCopyCases.h),
// with no benchmark library, so that it runs where Google Benchmark is not built: the Windows
// build under Wine, whose C runtime is msvcrt. Prints, for a frame's rows over every split and
// for pages of rows of one width, the median time of each way over rounds that take the two in
// turn, and memcpy's speed against the own moves'.
//
//   torvani-row-copy [--rounds R]
//   torvani-row-copy --frames N
//
// With --frames it is the copy limit of the headless frame rate instead: N frames that do nothing
// but copy a frame's rows, the split moving as the scroll does, once with each way; a line for
// each, then the faster as "frames N seconds S fps F", as torvani-frames prints its rate.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RowCopyCases.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the compiler from dropping copies whose result nothing reads.
volatile std::uint32_t Sink;

// A row case run `count` times; returns the seconds it took.
using TCaseRun = double (*)(rowcopy::TFrameRows&, int width, long count);

template <rowcopy::TCopy Copy>
double FrameRuns(rowcopy::TFrameRows& rows, int, long count)
{
    int split = 0;
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < count; ++i) {
        rows.Frame<Copy>(split);
        split = rowcopy::NextSplit(split);
        Sink = rows.Page[static_cast<std::size_t>(i) % rows.Page.size()];
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <rowcopy::TCopy Copy>
double WidthRuns(rowcopy::TFrameRows& rows, int width, long count)
{
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < count; ++i) {
        rows.Rows<Copy>(width);
        Sink = rows.Page[static_cast<std::size_t>(i) % rows.Page.size()];
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct TCase {
    std::string name;
    int width;
    TCaseRun own, runtime;
};

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Median microseconds a run of each way, over rounds that take the two in turn, each way first
// in every other round; a round's batch lasts about 5 ms.
void Compare(rowcopy::TFrameRows& rows, const TCase& c, int rounds, double& ownUs, double& runtimeUs)
{
    c.own(rows, c.width, 20);
    c.runtime(rows, c.width, 20);
    long batch = 1;
    while (c.own(rows, c.width, batch) < 0.005 && batch < (1L << 30))
        batch *= 2;
    std::vector<double> own, runtime;
    for (int round = 0; round < rounds; ++round) {
        const bool ownFirst = round % 2 == 0;
        if (ownFirst)
            own.push_back(c.own(rows, c.width, batch));
        runtime.push_back(c.runtime(rows, c.width, batch));
        if (!ownFirst)
            own.push_back(c.own(rows, c.width, batch));
    }
    ownUs = Median(own) * 1e6 / static_cast<double>(batch);
    runtimeUs = Median(runtime) * 1e6 / static_cast<double>(batch);
}

void PrintRate(const char* label, long frames, double seconds)
{
    std::printf("%sframes %ld seconds %.3f fps %.1f\n", label, frames, seconds,
                seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
}

// The scroll moves half a pixel a frame: the split moves every other frame.
template <rowcopy::TCopy Copy>
double LimitRun(rowcopy::TFrameRows& rows, long frames)
{
    int split = 0;
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < frames; ++i) {
        rows.Frame<Copy>(split);
        if (i % 2 == 1)
            split = rowcopy::NextSplit(split);
        Sink = rows.Page[static_cast<std::size_t>(i) % rows.Page.size()];
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: torvani-row-copy [--rounds R] | --frames N\n");
    std::exit(2);
}

long Number(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1)
        Usage();
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 0;
    int rounds = 11;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = Number(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = static_cast<int>(std::min(Number(argv[++i]), 1001L));
        else
            Usage();
    }
    rowcopy::TFrameRows rows;

    if (frames > 0) {
        LimitRun<CopyPixelsOwnMoves>(rows, 100);
        const double own = LimitRun<CopyPixelsOwnMoves>(rows, frames);
        const double runtime = LimitRun<CopyPixelsRuntime>(rows, frames);
        PrintRate("own moves: ", frames, own);
        PrintRate("memcpy: ", frames, runtime);
        PrintRate("", frames, std::min(own, runtime));
        return 0;
    }

    std::vector<TCase> cases{{"a frame's, every split", 0, FrameRuns<CopyPixelsOwnMoves>, FrameRuns<CopyPixelsRuntime>}};
    for (int width : rowcopy::Widths)
        cases.push_back({std::to_string(width) + " px", width, WidthRuns<CopyPixelsOwnMoves>,
                         WidthRuns<CopyPixelsRuntime>});
    std::printf("row copy through the cache: us a page of rows, median of %d rounds taking the two in turn\n",
                rounds);
    std::printf("%-24s %10s %10s   %s\n", "rows", "own moves", "memcpy", "memcpy's speed / own moves'");
    double frameRatio = 0;
    for (const TCase& c : cases) {
        double own = 0, runtime = 0;
        Compare(rows, c, rounds, own, runtime);
        const double ratio = own / runtime;
        if (c.width == 0)
            frameRatio = ratio;
        std::printf("%-24s %10.1f %10.1f   %.2f\n", c.name.c_str(), own, runtime, ratio);
    }
    // Closer than this, the two swap places from one run to the next on a shared machine.
    const char* faster = frameRatio > 1.03 ? "memcpy" : frameRatio < 1 / 1.03 ? "own moves" : "neither by 3 % or more";
    std::printf("faster at a frame's rows: %s (memcpy %.2f x the own moves' speed)\n", faster, frameRatio);
    return 0;
}
