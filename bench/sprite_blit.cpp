// torvani-sprite-blit: what the riders cost a frame. Composes the program's frame, the two
// backgrounds side by side and 0, 10 or 40 riders over them, with the bundled pictures, once with
// the riders colour-keyed as the program draws them and once as plain opaque copies of the same
// pictures; on a page in heap memory (headless) and on a ring of three buffers that the page moves
// through every frame, written through the cache and straight to memory (the window systems' pages).
// Times every frame, whole and its riders' part alone, and prints the median of each case's frames
// (over rounds that take the cases in turn, the median of the rounds'), and a rider's cost: the
// riders' part with riders beyond it without, a rider.
//
//   torvani-sprite-blit [--rounds R] [--frames N] [--assets DIR]
//
// No benchmark library, so that an older build can be given the same file and timed beside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Bmp.h"
#include "platform/Graphics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;
constexpr int RiderCounts[] = {0, 10, 40};

// A window system's page without the window: the display holds each buffer until the page moves on.
class TRing : public TPageMemory {
public:
    explicit TRing(bool streaming) : buffers_(3, TBitmap(PageWidth, PageHeight)) { streaming_ = streaming; }
    TPixels Pixels() override { return buffers_[current_].Pixels(); }
    void Move() override
    {
        current_ = (current_ + 1) % buffers_.size();
        inFlight_ = false;
    }
    void HandOver() { inFlight_ = true; }

private:
    std::vector<TBitmap> buffers_;
    std::size_t current_ = 0;
};

struct TPictures {
    TBitmap backgrounds[2];
    TBitmap keyed[2];
    TBitmap plain[2];
};

void Backgrounds(TCanvas& canvas, const TPictures& pictures, long frame)
{
    const int split = static_cast<int>(frame % PageWidth);
    canvas.Draw(-split, 0, &pictures.backgrounds[0]);
    canvas.Draw(PageWidth - split, 0, &pictures.backgrounds[1]);
}

// Riders across the whole band they cross, half of them cut by an edge at some frame, at places
// that change with the frame so that every alignment comes up.
void Riders(TCanvas& canvas, const TPictures& pictures, int riders, bool keyed, long frame)
{
    for (int i = 0; i < riders; ++i) {
        const TBitmap& rider = (keyed ? pictures.keyed : pictures.plain)[i % 2];
        const int x = static_cast<int>((i * 137 + frame * 3) % (PageWidth + 120)) - 60;
        const int y = (i * 53) % (PageHeight - 40);
        canvas.Draw(x, y, &rider);
    }
}

struct TPageKind {
    const char* name;
    bool ring;
    bool streaming;
};

constexpr TPageKind PageKinds[] = {{"heap", false, false}, {"ring, cached", true, false}, {"ring, streamed", true, true}};

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// The median of a case's frames, whole and the riders' part of them alone: a frame that waited
// for the processor on a busy machine does not move a median.
struct TFrameTimes {
    double frame = 0, riders = 0;
};

TFrameTimes Time(const TPageKind& kind, const TPictures& pictures, int riders, bool keyed, long frames)
{
    TBitmap heap(PageWidth, PageHeight);
    TRing ring(kind.streaming);
    TCanvas canvas = kind.ring ? TCanvas(ring) : TCanvas(heap.Pixels());
    Backgrounds(canvas, pictures, 0);
    Riders(canvas, pictures, riders, keyed, 0);
    std::vector<double> whole(static_cast<std::size_t>(frames)), part(static_cast<std::size_t>(frames));
    for (long frame = 1; frame <= frames; ++frame) {
        ring.HandOver();
        const Clock::time_point start = Clock::now();
        Backgrounds(canvas, pictures, frame);
        const Clock::time_point between = Clock::now();
        Riders(canvas, pictures, riders, keyed, frame);
        const Clock::time_point end = Clock::now();
        whole[static_cast<std::size_t>(frame - 1)] = Microseconds(end - start);
        part[static_cast<std::size_t>(frame - 1)] = Microseconds(end - between);
    }
    return {Median(whole), Median(part)};
}

TBitmap Load(const std::string& dir, const char* name)
{
    try {
        return LoadBmpFile(dir + "/" + name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvani-sprite-blit: %s/%s: %s\n", dir.c_str(), name, e.what());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    long frames = 2000;
    std::string assets = TORVANI_ASSETS_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--frames" && i + 1 < argc)
            frames = std::max(1L, std::atol(argv[++i]));
        else if (arg == "--assets" && i + 1 < argc)
            assets = argv[++i];
        else {
            std::fprintf(stderr, "usage: torvani-sprite-blit [--rounds R] [--frames N] [--assets DIR]\n");
            return 2;
        }
    }
    TPictures pictures{{Load(assets, "BG1.bmp"), Load(assets, "BG2.bmp")},
                       {Load(assets, "UnitR.bmp"), Load(assets, "UnitL.bmp")},
                       {Load(assets, "UnitR.bmp"), Load(assets, "UnitL.bmp")}};
    for (TBitmap& rider : pictures.keyed) {
        rider.SetTransparent(true);
        rider.SetTransparentColor(clFuchsia);
    }

    constexpr int Kinds = static_cast<int>(std::size(PageKinds));
    constexpr int Counts = static_cast<int>(std::size(RiderCounts));
    // [kind][count][keyed]: each round's median frame, whole and the riders' part.
    std::vector<double> frameTimes[Kinds][Counts][2], riderTimes[Kinds][Counts][2];
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < Kinds; ++k)
            for (int c = 0; c < Counts; ++c)
                for (int keyed = 0; keyed < 2; ++keyed) {
                    // Keyed first in every other round, so that neither always follows the other.
                    const int which = (keyed + round) % 2;
                    const TFrameTimes t = Time(PageKinds[k], pictures, RiderCounts[c], which == 1, frames);
                    frameTimes[k][c][which].push_back(t.frame);
                    riderTimes[k][c][which].push_back(t.riders);
                }

    std::printf("torvani-sprite-blit: %d x %d page, two backgrounds and riders of %d x %d, %d rounds of %ld "
                "frames; us, the median over rounds of each round's median frame\n",
                PageWidth, PageHeight, pictures.keyed[0].Width(), pictures.keyed[0].Height(), rounds, frames);
    std::printf("%-16s %7s %12s %12s %12s %12s\n", "page", "riders", "frame keyed", "frame plain", "riders keyed",
                "riders plain");
    for (int k = 0; k < Kinds; ++k)
        for (int c = 0; c < Counts; ++c)
            std::printf("%-16s %7d %12.2f %12.2f %12.2f %12.2f\n", PageKinds[k].name, RiderCounts[c],
                        Median(frameTimes[k][c][1]), Median(frameTimes[k][c][0]), Median(riderTimes[k][c][1]),
                        Median(riderTimes[k][c][0]));
    for (int k = 0; k < Kinds; ++k)
        for (int c = 1; c < Counts; ++c) {
            const double keyed = (Median(riderTimes[k][c][1]) - Median(riderTimes[k][0][1])) / RiderCounts[c];
            const double plain = (Median(riderTimes[k][c][0]) - Median(riderTimes[k][0][0])) / RiderCounts[c];
            std::printf("rider cost, %s, %d riders: keyed %.3f us, plain %.3f us (keyed / plain %.2f)\n",
                        PageKinds[k].name, RiderCounts[c], keyed, plain, plain > 0 ? keyed / plain : 0.0);
        }
    return 0;
}
