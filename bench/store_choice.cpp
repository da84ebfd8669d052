// torvani-store-choice: the store chooser on this machine, led into the wrong way and left to come
// back. Composes the program's frame (two backgrounds, ten riders) on a ring of three heap buffers
// that the page moves through every frame, as a window system's page does, with the page's own
// chooser picking how it is written. During a slow phase every frame written through the cache
// waits a while before its hand-over, as it would if the reader's cache had to give back every
// line, so streaming looks faster; outside it the cache is faster here (a heap ring is read by no
// one). Prints every trial with its frame, and when the way went wrong and came back.
//
//   torvani-store-choice [--frames N] [--slow FROM,TO] [--slow-us US] [--assets DIR]
//
// Defaults: 12000 frames, slow phase 2000,4000, 100 us.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Bmp.h"
#include "platform/Graphics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PageWidth = 800;
constexpr int PageHeight = 475;

class TRing : public TPageMemory {
public:
    TRing() : buffers_(3, TBitmap(PageWidth, PageHeight))
    {
        stores_.OnTrial = [this](const TStoreChooser::TTrial& trial) {
            const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
            std::printf("frame %6ld: tried %-9s %7.1f us against %-9s %7.1f us: %s\n", Frame, Way(trial.Streaming),
                        us(trial.Tried), Way(!trial.Streaming), us(trial.Against),
                        trial.Kept ? "stays" : "back");
        };
    }
    TPixels Pixels() override { return buffers_[current_].Pixels(); }
    void Move() override
    {
        current_ = (current_ + 1) % buffers_.size();
        inFlight_ = false;
    }
    void HandOver()
    {
        inFlight_ = true;
        HandedOver();
    }
    static const char* Way(bool streaming) { return streaming ? "streaming" : "cached"; }

    long Frame = 0;

private:
    std::vector<TBitmap> buffers_;
    std::size_t current_ = 0;
};

TBitmap Load(const std::string& dir, const char* name)
{
    try {
        return LoadBmpFile(dir + "/" + name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvani-store-choice: %s/%s: %s\n", dir.c_str(), name, e.what());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 12000, slowFrom = 2000, slowTo = 4000;
    int slowUs = 100;
    std::string assets = TORVANI_ASSETS_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
            frames = std::max(1L, std::atol(argv[++i]));
        else if (arg == "--slow" && i + 1 < argc && std::sscanf(argv[i + 1], "%ld,%ld", &slowFrom, &slowTo) == 2)
            ++i;
        else if (arg == "--slow-us" && i + 1 < argc)
            slowUs = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--assets" && i + 1 < argc)
            assets = argv[++i];
        else {
            std::fprintf(stderr, "usage: torvani-store-choice [--frames N] [--slow FROM,TO] [--slow-us US] "
                                 "[--assets DIR]\n");
            return 2;
        }
    }
    const TBitmap backgrounds[] = {Load(assets, "BG1.bmp"), Load(assets, "BG2.bmp")};
    TBitmap riders[] = {Load(assets, "UnitR.bmp"), Load(assets, "UnitL.bmp")};
    for (TBitmap& rider : riders)
        rider.SetTransparent(true);

    std::printf("torvani-store-choice: %ld frames; frames %ld to %ld written through the cache wait %d us more\n",
                frames, slowFrom, slowTo, slowUs);
    TRing ring;
    TCanvas canvas(ring);
    std::vector<bool> streamed(static_cast<std::size_t>(frames));
    for (long frame = 0; frame < frames; ++frame) {
        ring.Frame = frame;
        streamed[static_cast<std::size_t>(frame)] = ring.Streaming();
        const int split = static_cast<int>(frame % PageWidth);
        canvas.Draw(-split, 0, &backgrounds[0]);
        canvas.Draw(PageWidth - split, 0, &backgrounds[1]);
        for (int i = 0; i < 10; ++i)
            canvas.Draw(static_cast<int>((i * 137 + frame * 3) % (PageWidth + 120)) - 60, (i * 53) % (PageHeight - 40),
                        &riders[i % 2]);
        if (frame >= slowFrom && frame < slowTo && !ring.Streaming()) {
            const Clock::time_point until = Clock::now() + std::chrono::microseconds(slowUs);
            while (Clock::now() < until) {
            }
        }
        ring.HandOver();
    }

    // The way of most frames outside the slow phase is the right one here; count the others.
    long cachedOutside = 0, outside = 0, wrongFrom = -1, backAt = -1;
    for (long frame = 0; frame < frames; ++frame) {
        const bool s = streamed[static_cast<std::size_t>(frame)];
        if (frame < slowFrom || frame >= slowTo) {
            ++outside;
            cachedOutside += !s;
        }
        if (frame >= slowFrom && wrongFrom < 0 && s)
            wrongFrom = frame;
        if (frame >= slowTo && backAt < 0 && !s)
            backAt = frame;
    }
    const bool cachedRight = 2 * cachedOutside > outside;
    std::printf("outside the slow phase %ld of %ld frames written %s\n", cachedRight ? cachedOutside : outside - cachedOutside,
                outside, cachedRight ? "through the cache" : "straight to memory");
    if (wrongFrom >= 0)
        std::printf("streaming from frame %ld, %ld frames into the slow phase\n", wrongFrom, wrongFrom - slowFrom);
    if (backAt >= 0)
        std::printf("back to the cache at frame %ld, %ld frames after the slow phase ended\n", backAt, backAt - slowTo);
    else
        std::printf("not back to the cache by the last frame\n");
    return 0;
}
