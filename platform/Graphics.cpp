#include "platform/Graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Bmp.h"

namespace {

class THeapPage : public TPageMemory {
public:
    THeapPage(int width, int height)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
    }
    TPixels Pixels() override { return {pixels_.data(), width_, height_, width_}; }
    TBufferRecord* Record() override { return &record_; }

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
    TBufferRecord record_;
};

// Clips a w x h block placed at (x, y) on a target of tw x th. Returns false when nothing is left;
// otherwise (sx, sy) is the first source pixel and (x, y, w, h) the target block.
bool Clip(int& x, int& y, int& w, int& h, int& sx, int& sy, int tw, int th)
{
    sx = 0;
    sy = 0;
    if (x < 0) { sx = -x; w += x; x = 0; }
    if (y < 0) { sy = -y; h += y; y = 0; }
    w = std::min(w, tw - x);
    h = std::min(h, th - y);
    return w > 0 && h > 0;
}

// Copies n pixels with stores that go to memory without taking the lines into our cache. The
// caller ends the copy with EndStreaming, so that the stores are out before anyone else reads.
void StreamPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t n)
{
#if defined(__SSE2__)
    std::size_t i = 0;
    for (; i < n && reinterpret_cast<std::uintptr_t>(dst + i) % 16 != 0; ++i)
        dst[i] = src[i];
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    for (; i < n; ++i)
        dst[i] = src[i];
#else
    std::memcpy(dst, src, n * sizeof(std::uint32_t));
#endif
}

void EndStreaming()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The copy that is the faster at a frame's rows with this build's C runtime, as torvani-bench and
// torvani-row-copy time them: glibc's memcpy beats our moves at all but the shortest rows. Wine's
// msvcrt is level with them at long rows and slower at short ones, so there, and with a runtime
// not yet measured, the moves are our own.
void CachePixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t n)
{
#if defined(__GLIBC__)
    CopyPixelsRuntime(dst, src, n);
#else
    CopyPixelsOwnMoves(dst, src, n);
#endif
}

void CopyPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, bool streaming)
{
    if (streaming)
        StreamPixels(dst, src, n);
    else
        CachePixels(dst, src, n);
}

void CopyRows(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int w, int h,
              bool streaming)
{
    for (int row = 0; row < h; ++row)
        CopyPixels(dst + static_cast<std::ptrdiff_t>(row) * dstStride,
                   src + static_cast<std::ptrdiff_t>(row) * srcStride, static_cast<std::size_t>(w), streaming);
    if (streaming)
        EndStreaming();
}

// A short run is copied with 4-pixel moves, the last of them ending at the run's end even where
// it overlaps the one before: the runs of a sprite's row are a few pixels to a few dozen long, and
// a call to memcpy for each costs more than the copy.
void CopyRun(std::uint32_t* dst, const std::uint32_t* src, int n)
{
#if defined(__SSE2__)
    if (n >= 4) {
        int i = 0;
        for (; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4)));
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
}

// The bitmap's rows sy.. and columns sx.. onto a w x h block at dst: only its opaque runs, cut to
// the columns drawn. Writes without reading the page, which matters most on a page just written
// straight to memory, whose lines the cache would have to fetch back first.
void KeyRuns(std::uint32_t* dst, int dstStride, const TBitmap& bitmap, int sx, int sy, int w, int h)
{
    const TOpaqueRuns& runs = bitmap.OpaqueRuns();
    const int right = sx + w;
    for (int row = 0; row < h; ++row) {
        std::uint32_t* d = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
        const std::uint32_t* s = bitmap.Row(sy + row);
        const std::size_t end = runs.RowStart[static_cast<std::size_t>(sy + row) + 1];
        for (std::size_t k = runs.RowStart[static_cast<std::size_t>(sy + row)]; k < end; ++k) {
            const int left = std::max(runs.Runs[k].Left, sx);
            const int stop = std::min(runs.Runs[k].Left + runs.Runs[k].Count, right);
            if (left < stop)
                CopyRun(d + (left - sx), s + left, stop - left);
        }
    }
}

} // namespace

void CopyPixelsOwnMoves(std::uint32_t* dst, const std::uint32_t* src, std::size_t n)
{
#if defined(__SSE2__)
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), high);
    }
    for (; i < n; ++i)
        dst[i] = src[i];
#else
    std::memcpy(dst, src, n * sizeof(std::uint32_t));
#endif
}

void CopyPixelsRuntime(std::uint32_t* dst, const std::uint32_t* src, std::size_t n)
{
    std::memcpy(dst, src, n * sizeof(std::uint32_t));
}

std::unique_ptr<TPageMemory> AllocateHeapPage(int width, int height)
{
    return std::make_unique<THeapPage>(std::max(width, 0), std::max(height, 0));
}

void TCanvas::Draw(int x, int y, const TBitmap* graphic)
{
    if (graphic == nullptr || graphic->Empty() || target_.Data == nullptr)
        return;
    // 64-bit sums: a position near INT_MAX plus a width must not wrap around into the page.
    if (std::int64_t{x} >= target_.Width || std::int64_t{y} >= target_.Height ||
        std::int64_t{x} + graphic->Width() <= 0 || std::int64_t{y} + graphic->Height() <= 0)
        return;
    int w = graphic->Width(), h = graphic->Height(), sx = 0, sy = 0;
    if (!Clip(x, y, w, h, sx, sy, target_.Width, target_.Height))
        return;
    const TRect block{x, y, x + w, y + h};
    Prepare(block, !graphic->Transparent());
    if (graphic->Transparent()) {
        KeyRuns(target_.Row(y) + x, target_.Stride, *graphic, sx, sy, w, h);
        Overdrawn(block);
    } else if (TBufferRecord::TKept* kept = record_ != nullptr ? record_->Find(graphic->Serial(), block, sx, sy)
                                                                 : nullptr) {
        Mend(*kept, *graphic);
    } else {
        CopyRows(target_.Row(y) + x, target_.Stride, graphic->Row(sy) + sx, graphic->Width(), w, h, Streaming());
        if (record_ != nullptr)
            record_->Drew(graphic->Serial(), block, sx, sy);
    }
    Changed(block);
}

// The buffer holds this drawing but where other drawings went over it since: those blocks alone
// are drawn again. Through the cache: they are a rider's size, a few lines each.
void TCanvas::Mend(TBufferRecord::TKept& kept, const TBitmap& graphic)
{
    for (int i = 0; i < kept.DentCount; ++i) {
        const TRect& dent = kept.Dents[static_cast<std::size_t>(i)];
        const int sx = kept.SourceLeft + (dent.Left - kept.Block.Left);
        const int sy = kept.SourceTop + (dent.Top - kept.Block.Top);
        CopyRows(target_.Row(dent.Top) + dent.Left, target_.Stride, graphic.Row(sy) + sx, graphic.Width(),
                 dent.Width(), dent.Height(), false);
    }
    kept.DentCount = 0;
    memory_->PartlyKept();
}

void TCanvas::Overdrawn(const TRect& block)
{
    if (record_ != nullptr)
        record_->Overdrawn(block);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    if (device_ != nullptr) {
        device_->CopyFrom(dest, source, sourceRect);
        return;
    }
    // Reading a page brings it up to date. Taken by value: a page copying from itself reads the
    // buffer it is in now, whole, even if drawing on it moves it to another.
    const TPixels from = source.Pixels();
    if (target_.Data == nullptr || from.Data == nullptr)
        return;
    // Clip the source rectangle to its canvas, then the moved block to ours.
    TRect s{std::max(sourceRect.Left, 0), std::max(sourceRect.Top, 0),
            std::min(sourceRect.Right, from.Width), std::min(sourceRect.Bottom, from.Height)};
    int x = dest.Left + (s.Left - sourceRect.Left);
    int y = dest.Top + (s.Top - sourceRect.Top);
    int w = std::min(s.Width(), dest.Width() - (s.Left - sourceRect.Left));
    int h = std::min(s.Height(), dest.Height() - (s.Top - sourceRect.Top));
    int sx = 0, sy = 0;
    if (w <= 0 || h <= 0 || !Clip(x, y, w, h, sx, sy, target_.Width, target_.Height))
        return;
    Prepare({x, y, x + w, y + h}, true);
    CopyRows(target_.Row(y) + x, target_.Stride, from.Row(s.Top + sy) + s.Left + sx, from.Stride, w, h,
             Streaming());
    Overdrawn({x, y, x + w, y + h});
    Changed({x, y, x + w, y + h});
}

void TCanvas::FillRect(const TRect& rect, TColor color)
{
    if (target_.Data == nullptr)
        return;
    const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, target_.Width),
                  std::min(rect.Bottom, target_.Height)};
    if (r.IsEmpty())
        return;
    Prepare(r, true);
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill(target_.Row(y) + r.Left, target_.Row(y) + r.Right, color);
    Overdrawn(r);
    Changed(r);
}

TCanvas::TCanvas(TPageMemory& memory) : target_(memory.Pixels()), memory_(&memory), record_(memory.Record())
{
    carry_.Reset(target_.Height);
}

void TCanvas::MoveAndCover(const TRect& block, bool opaque)
{
    if (memory_->InFlight()) {
        // The page must be whole before it leaves: the buffer it goes to is brought up to date
        // from this one.
        if (carry_.Pending())
            carry_.Finish(target_);
        memory_->Move();
        memory_->Drawing();
        const TPixels moved = memory_->Pixels();
        record_ = memory_->Record();
        if (moved.Data != target_.Data) {
            carry_.Begin(target_, memory_->Streaming(), record_);
            target_ = moved;
        }
    }
    if (carry_.Pending())
        carry_.Cover(target_, block, opaque);
}

void TCanvas::Changed(const TRect& rect)
{
    if (OnChange)
        OnChange(rect);
}

void TPageCarry::Reset(int height)
{
    drawn_.assign(static_cast<std::size_t>(std::max(height, 0)), TRun{});
    pending_ = false;
}

void TPageCarry::Begin(const TPixels& from, bool streaming, TBufferRecord* record)
{
    from_ = from;
    streaming_ = streaming;
    record_ = record;
    std::fill(drawn_.begin(), drawn_.end(), TRun{});
    pending_ = true;
}

void TPageCarry::Cover(const TPixels& to, const TRect& block, bool opaque)
{
    for (int y = block.Top; y < block.Bottom; ++y) {
        TRun& drawn = drawn_[static_cast<std::size_t>(y)];
        if (drawn.Left <= block.Left && block.Right <= drawn.Right)
            continue;
        if (opaque && drawn.Left >= drawn.Right) {
            drawn = {block.Left, block.Right};
        } else if (opaque && block.Left <= drawn.Right && drawn.Left <= block.Right) {
            // Overlapping or touching: still one run. Backgrounds side by side stay one.
            drawn = {std::min(drawn.Left, block.Left), std::max(drawn.Right, block.Right)};
        } else {
            CopyRow(to, y, drawn);
            drawn = {0, to.Width};
        }
    }
    if (streaming_)
        EndStreaming();
}

void TPageCarry::Finish(const TPixels& to)
{
    for (int y = 0; y < to.Height; ++y) {
        TRun& drawn = drawn_[static_cast<std::size_t>(y)];
        if (drawn.Left > 0 || drawn.Right < to.Width)
            CopyRow(to, y, drawn);
        drawn = {0, to.Width};
    }
    if (streaming_)
        EndStreaming();
    pending_ = false;
}

void TPageCarry::CopyRow(const TPixels& to, int y, const TRun& drawn) const
{
    std::uint32_t* target = to.Row(y);
    const std::uint32_t* source = from_.Row(y);
    if (drawn.Left >= drawn.Right) {
        CopyPixels(target, source, static_cast<std::size_t>(to.Width), streaming_);
        if (record_ != nullptr)
            record_->Overdrawn({0, y, to.Width, y + 1});
        return;
    }
    CopyPixels(target, source, static_cast<std::size_t>(drawn.Left), streaming_);
    CopyPixels(target + drawn.Right, source + drawn.Right, static_cast<std::size_t>(to.Width - drawn.Right),
               streaming_);
    if (record_ != nullptr) {
        record_->Overdrawn({0, y, drawn.Left, y + 1});
        record_->Overdrawn({drawn.Right, y, to.Width, y + 1});
    }
}

TBufferRecord::TKept* TBufferRecord::Find(std::uint64_t serial, const TRect& block, int sourceLeft, int sourceTop)
{
    for (int i = 0; i < count_; ++i) {
        TKept& kept = kept_[static_cast<std::size_t>(i)];
        if (kept.Serial == serial && kept.Block == block && kept.SourceLeft == sourceLeft &&
            kept.SourceTop == sourceTop)
            return &kept;
    }
    return nullptr;
}

void TBufferRecord::Drew(std::uint64_t serial, const TRect& block, int sourceLeft, int sourceTop)
{
    // What it covers a part of is still there in the rest, but that is seldom drawn alike again.
    int left = 0;
    for (int i = 0; i < count_; ++i)
        if (Intersect(kept_[static_cast<std::size_t>(i)].Block, block).IsEmpty())
            kept_[static_cast<std::size_t>(left++)] = kept_[static_cast<std::size_t>(i)];
    count_ = left;
    // Full: the oldest goes.
    if (count_ == MaxKept) {
        std::move(kept_.begin() + 1, kept_.end(), kept_.begin());
        --count_;
    }
    kept_[static_cast<std::size_t>(count_++)] = {serial, block, sourceLeft, sourceTop, {}, 0};
}

void TBufferRecord::Overdrawn(const TRect& block)
{
    for (int i = 0; i < count_; ++i) {
        TKept& kept = kept_[static_cast<std::size_t>(i)];
        const TRect dent = Intersect(kept.Block, block);
        if (dent.IsEmpty())
            continue;
        if (kept.DentCount < MaxDents)
            kept.Dents[static_cast<std::size_t>(kept.DentCount++)] = dent;
        else
            kept.Dents[MaxDents - 1] = Union(kept.Dents[MaxDents - 1], dent);
    }
}

void TStoreChooser::Composed(Clock::duration time)
{
    if (settle_ > 0) {
        --settle_;
        return;
    }
    sample_[static_cast<std::size_t>(measured_)] = time;
    if (++measured_ < Sample)
        return;
    measured_ = 0;
    const Clock::duration median = Median();
    Clock::duration& mine = known_[streaming_ ? 1 : 0];
    const Clock::duration before = mine;
    const Clock::duration other = known_[streaming_ ? 0 : 1];
    mine = median;
    if (phase_ == TPhase::Trial) {
        // The way tried stays only when it is clearly faster: both samples are noisy.
        const bool kept = median * 10 < other * 9;
        if (OnTrial)
            OnTrial({streaming_, median, other, kept});
        phase_ = TPhase::Steady;
        if (kept) {
            gap_ = Recheck;
        } else {
            streaming_ = !streaming_;
            settle_ = Settle;
            gap_ = std::min(gap_ * 2, Interval);
        }
        untilTrial_ = gap_;
        return;
    }
    untilTrial_ -= Sample;
    // This way composes a quarter slower than it did, or than the other way was last seen to: the
    // machine has changed, and what is known of the other way may no longer hold.
    const bool changed = before * 5 < median * 4 || other * 5 < median * 4;
    if (untilTrial_ <= 0 || other == Clock::duration::zero() || changed)
        StartTrial();
}

void TStoreChooser::StartTrial()
{
    phase_ = TPhase::Trial;
    streaming_ = !streaming_;
    settle_ = Settle;
}

// The median, not the mean: one frame that waited for the processor says nothing about the way
// the page was written.
TStoreChooser::Clock::duration TStoreChooser::Median() const
{
    std::array<Clock::duration, Sample> sorted = sample_;
    std::nth_element(sorted.begin(), sorted.begin() + Sample / 2, sorted.end());
    return sorted[Sample / 2];
}

void TPageMemory::HandedOver()
{
    if (drawing_) {
        if (!partlyKept_)
            stores_.Composed(TStoreChooser::Clock::now() - drawingSince_);
        drawing_ = false;
    }
    partlyKept_ = false;
    streaming_ = stores_.Streaming();
}

void TPageMemory::TraceStores(const char* page)
{
    stores_.OnTrial = [page](const TStoreChooser::TTrial& trial) {
        const auto us = [](TStoreChooser::Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
        const char* tried = trial.Streaming ? "straight to memory" : "through the cache";
        const char* other = trial.Streaming ? "through the cache" : "straight to memory";
        std::fprintf(stderr, "torvani trace: %s written %s composes in %.1f us, %s in %.1f us: %s\n", page, tried,
                     us(trial.Tried), other, us(trial.Against),
                     trial.Kept ? "the way tried stays" : "back to the other");
    };
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    graphic_.reset();
    graphic_ = std::make_unique<TBitmap>(LoadBmpFile(fileName));
    // Made here, once, rather than at the first draw, which would be in the middle of a frame.
    graphic_->OpaqueRuns();
}

TBitmap* TPicture::Bitmap()
{
    if (!graphic_)
        graphic_ = std::make_unique<TBitmap>();
    return graphic_.get();
}
