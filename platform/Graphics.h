// Pictures and canvases, in pure software, and the memory a page lives in.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

class TCanvas;

// What stands behind a canvas that is not memory: a window's client area.
class TCanvasDevice {
public:
    virtual ~TCanvasDevice() = default;
    virtual void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) = 0;
};

// Picks, by measuring, how a page that another processor reads is written. Written through the
// cache, the page moves from our cache to the reader's, which is cheapest while the two share one.
// Where they do not, every line we write must first be taken back from the reader, and writing
// straight to memory is faster. Which holds is up to where the machine runs the two processes, and
// it changes while they run. So it judges each way by what the way changes, the time a frame takes
// to compose, from its first drawing to its hand-over and without the waits for a buffer or for the
// screen; every so often a few frames try the other way, and the faster way stays. No choice lasts
// on a trial that met a slow phase of the machine: a way just taken is tried against the one it
// replaced again soon, then less and less often; and the other way is tried at once when the way in
// use composes clearly slower than it did, or than the other was last seen to.
class TStoreChooser {
public:
    using Clock = std::chrono::steady_clock;

    // Once a frame: the time it took to compose.
    void Composed(Clock::duration time);
    bool Streaming() const { return streaming_; }

    // What a trial found: the way tried, its median compose time and the other's just before; and
    // whether the way tried stays.
    struct TTrial {
        bool Streaming = false;
        Clock::duration Tried{}, Against{};
        bool Kept = false;
    };
    // Raised at the end of every trial.
    std::function<void(const TTrial&)> OnTrial;

    // Frames in a trial and in the sample it is set against; the first few frames after a switch
    // still pay for the other way's cache state and are not counted.
    static constexpr int Sample = 16;
    static constexpr int Settle = 3;
    // Frames between trials while the way in use holds; after a switch, the first trial of the way
    // left comes after Recheck frames, and each one it loses doubles the time to the next.
    static constexpr int Interval = 2048;
    static constexpr int Recheck = 4 * Sample;

private:
    enum class TPhase { Steady, Trial };
    Clock::duration Median() const;
    void StartTrial();

    TPhase phase_ = TPhase::Steady;
    bool streaming_ = false;
    // Frames left out before the next sample: the page's first frames are no guide either.
    int settle_ = Settle;
    std::array<Clock::duration, Sample> sample_{};
    int measured_ = 0;
    // The last median of each way, cached and streaming; zero until measured.
    std::array<Clock::duration, 2> known_{};
    int untilTrial_ = 0;
    int gap_ = Interval;
};

// What one buffer of a page is known to hold: the opaque drawings still in it, each with the
// blocks drawn over it since. Every other frame the backgrounds stand where they stood in the
// buffer's last frame, and drawing them again needs only to mend where the riders were. Only the
// canvas writes to a page's buffers, so what it saw go in is what they hold.
class TBufferRecord {
public:
    static constexpr int MaxKept = 4;
    static constexpr int MaxDents = 16;
    struct TKept {
        std::uint64_t Serial = 0;
        TRect Block;
        int SourceLeft = 0, SourceTop = 0;
        // Within Block; past MaxDents the last grows to hold the new ones as well.
        std::array<TRect, MaxDents> Dents{};
        int DentCount = 0;
    };

    // The kept drawing of the bitmap `serial`'s pixels from (sourceLeft, sourceTop) onto `block`,
    // or null.
    TKept* Find(std::uint64_t serial, const TRect& block, int sourceLeft, int sourceTop);
    // An opaque drawing made whole: it is kept, and any kept one it covers a part of is not.
    void Drew(std::uint64_t serial, const TRect& block, int sourceLeft, int sourceTop);
    // The pixels of `block` changed by anything else.
    void Overdrawn(const TRect& block);

private:
    std::array<TKept, MaxKept> kept_{};
    int count_ = 0;
};

// Pixel memory for a page: plain heap memory, or memory the display reads directly. The display
// may go on reading a page after it was handed over; such memory has more than one buffer, and the
// page moves to one the display is done with before it is drawn on again.
class TPageMemory {
public:
    virtual ~TPageMemory() = default;
    // The buffer that holds the page.
    virtual TPixels Pixels() = 0;
    // True while the display may still read Pixels(): the page must move before it is drawn on.
    bool InFlight() const { return inFlight_; }
    // Moves the page to a buffer the display is done with, waiting for one if need be. That
    // buffer holds an older page; bringing it up to date is the canvas's part.
    virtual void Move() {}
    // True while opaque copies onto the page go straight to memory, past the cache: see
    // TStoreChooser.
    bool Streaming() const { return streaming_; }
    // What the buffer that holds the page holds, for memory that keeps it; null for none. It
    // lasts as long as the buffer, and a buffer made again starts with an empty one.
    virtual TBufferRecord* Record() { return nullptr; }
    // A drawing of this frame was found in the buffer already: the frame's compose time says
    // nothing of the way the page is written.
    void PartlyKept() { partlyKept_ = true; }
    // The canvas's word before each drawing, once the page has a buffer to draw on: the first
    // drawing after a hand-over starts the frame's compose time.
    void Drawing()
    {
        if (!drawing_) {
            drawing_ = true;
            drawingSince_ = TStoreChooser::Clock::now();
        }
    }

protected:
    // For memory the display reads, as the page is handed over: the compose time of a page drawn
    // on since the last hand-over goes to the chooser, and the page takes the chooser's way for
    // the next frame. A page handed over again without a drawing says nothing of either way.
    void HandedOver();
    // Has every trial of the chooser told on standard error, for a trace.
    void TraceStores(const char* page);

    bool inFlight_ = false;
    bool streaming_ = false;
    TStoreChooser stores_;

private:
    bool drawing_ = false;
    bool partlyKept_ = false;
    TStoreChooser::Clock::time_point drawingSince_{};
};

// What a page that moved to another buffer still needs from the one it left. Per row it keeps the
// one run of columns drawn since the move; the rest of the row is copied over before anything
// reads it, or draws on it in a way that shows what was there. A frame whose opaque backgrounds
// cover the page thus copies nothing.
class TPageCarry {
public:
    void Reset(int height);
    // `streaming`: the rows are copied straight to memory. `record`: what the buffer drawn on
    // holds, told of every row copied into it; may be null.
    void Begin(const TPixels& from, bool streaming, TBufferRecord* record);
    bool Pending() const { return pending_; }
    // Before a drawing on a block of `to`: an opaque one only covers the block, any other needs
    // the block's rows up to date first.
    void Cover(const TPixels& to, const TRect& block, bool opaque);
    // Brings every row of `to` up to date.
    void Finish(const TPixels& to);

private:
    struct TRun {
        int Left = 0, Right = 0; // empty when Left >= Right
    };
    void CopyRow(const TPixels& to, int y, const TRun& drawn) const;

    TPixels from_;
    TBufferRecord* record_ = nullptr;
    std::vector<TRun> drawn_;
    bool pending_ = false;
    bool streaming_ = false;
};

class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(TPixels target) : target_(target) {}
    explicit TCanvas(TCanvasDevice* device) : device_(device) {}
    // The canvas of a page: it follows the page from buffer to buffer.
    explicit TCanvas(TPageMemory& memory);

    // Draws at natural size with the top-left corner at (x, y), clipped to the canvas. A
    // transparent bitmap leaves out every pixel of its transparent colour. Null or empty draws
    // nothing.
    void Draw(int x, int y, const TBitmap* graphic);
    // A plain copy of sourceRect of source to dest; the rectangles are clipped to both canvases.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    void FillRect(const TRect& rect, TColor color);

    // The pixels, whole: a page that moved since it was last read is brought up to date first.
    const TPixels& Pixels() const
    {
        if (carry_.Pending())
            carry_.Finish(target_);
        return target_;
    }
    void SetDevice(TCanvasDevice* device) { device_ = device; }
    // The memory of a page's canvas; null for any other.
    TPageMemory* Memory() const { return memory_; }

    // Raised after every drawing that changed pixels, with the rectangle it touched.
    std::function<void(const TRect&)> OnChange;

private:
    // Before drawing on a block of the target: off a buffer the display reads, and up to date there.
    void Prepare(const TRect& block, bool opaque)
    {
        if (memory_ == nullptr)
            return;
        if (memory_->InFlight() || carry_.Pending())
            MoveAndCover(block, opaque);
        memory_->Drawing();
    }
    void MoveAndCover(const TRect& block, bool opaque);
    void Mend(TBufferRecord::TKept& kept, const TBitmap& graphic);
    void Overdrawn(const TRect& block);
    void Changed(const TRect& rect);
    bool Streaming() const { return memory_ != nullptr && memory_->Streaming(); }

    TPixels target_;
    TCanvasDevice* device_ = nullptr;
    TPageMemory* memory_ = nullptr;
    // What target_ holds, where its memory keeps that.
    TBufferRecord* record_ = nullptr;
    // Bringing a page up to date changes which buffer holds its pixels, not what they are.
    mutable TPageCarry carry_;
};

// Heap page memory, for forms that are not on screen and displays that cannot share memory.
std::unique_ptr<TPageMemory> AllocateHeapPage(int width, int height);

// The two ways an opaque drawing can copy a row of n pixels through the cache: SSE2 moves of the
// canvas's own, and the C runtime's memcpy. Which is faster is up to the runtime; bench/ times
// both at the rows a frame copies.
void CopyPixelsOwnMoves(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);
void CopyPixelsRuntime(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);

class TPicture {
public:
    // Reads a BMP file into a bitmap graphic. Raises EFOpenError, EReadError or EInvalidGraphic;
    // the picture then holds no graphic. A zero-length file gives an empty bitmap.
    void LoadFromFile(const std::string& fileName);

    // The graphic, or null while the picture holds none.
    TBitmap* Graphic() { return graphic_.get(); }
    // The picture as a bitmap; a picture that holds no graphic gets an empty one.
    TBitmap* Bitmap();

private:
    std::unique_ptr<TBitmap> graphic_;
};
