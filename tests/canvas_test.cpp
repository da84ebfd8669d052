// The software canvas and TPicture: Draw's clipping and colour key, CopyRect, FillRect, the
// change rectangles they report, and what a picture holds after a load.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BmpWriter.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

// In the global namespace, where GoogleTest finds it for TRect.
static void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace {

constexpr int CanvasWidth = 10;
constexpr int CanvasHeight = 8;
constexpr std::uint32_t Back = 0x0A0B0C;

// Every pixel says where it came from: red its column + 1, green its row + 1.
TBitmap Numbered(int width, int height)
{
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.Row(y)[x] = static_cast<std::uint32_t>((x + 1) << 16 | (y + 1) << 8);
    return bitmap;
}

// A canvas on its own bitmap that records every change rectangle.
struct Target {
    TBitmap bitmap{CanvasWidth, CanvasHeight, Back};
    TCanvas canvas{bitmap.Pixels()};
    std::vector<TRect> changes;

    Target()
    {
        canvas.OnChange = [this](const TRect& r) { changes.push_back(r); };
    }
};

// What a pixel-by-pixel copy gives, and the box around the pixels it reached (none: nullopt).
// source(cx, cy) says which source pixel lands on a canvas pixel, or nothing.
struct Expected {
    std::vector<std::uint32_t> pixels;
    std::optional<TRect> changed;
};

template <typename SourceAt>
Expected PerPixel(SourceAt source)
{
    Expected e;
    e.pixels.assign(CanvasWidth * CanvasHeight, Back);
    for (int cy = 0; cy < CanvasHeight; ++cy)
        for (int cx = 0; cx < CanvasWidth; ++cx) {
            const std::optional<std::uint32_t> pixel = source(cx, cy);
            if (!pixel)
                continue;
            e.pixels[cy * CanvasWidth + cx] = *pixel;
            TRect box = e.changed.value_or(TRect{cx, cy, cx + 1, cy + 1});
            box = {std::min(box.Left, cx), std::min(box.Top, cy), std::max(box.Right, cx + 1),
                   std::max(box.Bottom, cy + 1)};
            e.changed = box;
        }
    return e;
}

void ExpectResult(const Target& t, const Expected& e)
{
    EXPECT_EQ(PixelsOf(t.bitmap), e.pixels);
    if (e.changed) {
        ASSERT_EQ(t.changes.size(), 1u);
        EXPECT_EQ(t.changes[0], *e.changed);
    } else {
        EXPECT_TRUE(t.changes.empty()) << "OnChange raised for a drawing that changed nothing";
    }
}

// --- Draw ----------------------------------------------------------------------------------------

struct DrawCase {
    std::string name;
    int x, y;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class CanvasDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(CanvasDraw, ClipsToTheCanvas)
{
    const DrawCase& c = GetParam();
    const TBitmap sprite = Numbered(4, 3);
    Target t;
    t.canvas.Draw(c.x, c.y, &sprite);
    ExpectResult(t, PerPixel([&](int cx, int cy) -> std::optional<std::uint32_t> {
        const std::int64_t sx = std::int64_t{cx} - c.x, sy = std::int64_t{cy} - c.y;
        if (sx < 0 || sy < 0 || sx >= sprite.Width() || sy >= sprite.Height())
            return std::nullopt;
        return sprite.Row(static_cast<int>(sy))[sx];
    }));
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasDraw,
                         ::testing::Values(DrawCase{"Inside", 3, 2}, DrawCase{"AtOrigin", 0, 0},
                                           DrawCase{"BottomRightCorner", 6, 5},
                                           DrawCase{"OverLeftEdge", -2, 1}, DrawCase{"OverRightEdge", 8, 1},
                                           DrawCase{"OverTopEdge", 2, -2}, DrawCase{"OverBottomEdge", 2, 6},
                                           DrawCase{"OverTopLeftCorner", -3, -2},
                                           DrawCase{"OverBottomRightCorner", 9, 7},
                                           DrawCase{"JustOutsideLeft", -4, 0}, DrawCase{"JustOutsideRight", 10, 0},
                                           DrawCase{"JustOutsideTop", 0, -3}, DrawCase{"JustOutsideBottom", 0, 8},
                                           DrawCase{"FarNegative", INT_MIN, INT_MIN},
                                           DrawCase{"FarPositive", INT_MAX, INT_MAX},
                                           DrawCase{"NearIntMaxWidth", INT_MAX - 2, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(CanvasDrawKey, TransparentBitmapLeavesOutItsKeyColour)
{
    TBitmap sprite = Numbered(4, 3);
    sprite.Row(0)[0] = clFuchsia;
    sprite.Row(2)[3] = clFuchsia;
    sprite.Row(1)[2] = 0x00FF00;
    const auto drawn = [&](int cx, int cy, TColor skipped) -> std::optional<std::uint32_t> {
        const int sx = cx - 1, sy = cy - 1;
        if (sx < 0 || sy < 0 || sx >= 4 || sy >= 3)
            return std::nullopt;
        const std::uint32_t p = sprite.Row(sy)[sx];
        return p == skipped ? Back : p;
    };

    {
        SCOPED_TRACE("magenta key");
        sprite.SetTransparent(true);
        Target t;
        t.canvas.Draw(1, 1, &sprite);
        ExpectResult(t, PerPixel([&](int cx, int cy) { return drawn(cx, cy, clFuchsia); }));
        EXPECT_EQ(t.bitmap.Row(1)[1], Back);
    }
    {
        SCOPED_TRACE("green key: magenta is an ordinary colour");
        sprite.SetTransparentColor(0x00FF00);
        Target t;
        t.canvas.Draw(1, 1, &sprite);
        ExpectResult(t, PerPixel([&](int cx, int cy) { return drawn(cx, cy, 0x00FF00); }));
        EXPECT_EQ(t.bitmap.Row(1)[1], clFuchsia);
    }
    {
        SCOPED_TRACE("not transparent: every pixel is copied");
        sprite.SetTransparent(false);
        sprite.SetTransparentColor(clFuchsia);
        Target t;
        t.canvas.Draw(1, 1, &sprite);
        ExpectResult(t, PerPixel([&](int cx, int cy) { return drawn(cx, cy, 0x1000000); }));
        EXPECT_EQ(t.bitmap.Row(1)[1], clFuchsia);
    }
}

TEST(CanvasDrawKey, ClippedTransparentDrawKeysTheRightPixels)
{
    TBitmap sprite = Numbered(4, 3);
    sprite.Row(1)[2] = clFuchsia;
    sprite.Row(2)[3] = clFuchsia;
    sprite.SetTransparent(true);
    Target t;
    t.canvas.Draw(-2, 6, &sprite);
    ExpectResult(t, PerPixel([&](int cx, int cy) -> std::optional<std::uint32_t> {
        const int sx = cx + 2, sy = cy - 6;
        if (sx < 0 || sy < 0 || sx >= 4 || sy >= 3)
            return std::nullopt;
        return sprite.Row(sy)[sx] == clFuchsia ? Back : sprite.Row(sy)[sx];
    }));
}

// Rows of every shape a keyed draw copies in runs: none, one whole row, single pixels, and runs of
// one to nine at either end and in between, on a sprite wider than the canvas; drawn at every
// place where any of it shows, so that the clipping cuts each run at each pixel.
TEST(CanvasDrawKey, EveryRunShapeMatchesAPixelByPixelKeyWherePlaced)
{
    const char* const rows[] = {
        "_____________", // all key
        "XXXXXXXXXXXXX", // all opaque
        "X_X_X_X_X_X_X",
        "XXXXXXXXX___X",
        "_XXXX_XXXXX__",
        "__XXX_XX___XX",
        "X____________",
    };
    const int width = 13, height = static_cast<int>(std::size(rows));
    TBitmap sprite = Numbered(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rows[y][x] == '_')
                sprite.Row(y)[x] = clFuchsia;
    sprite.SetTransparent(true);
    for (int y = -height; y <= CanvasHeight; ++y)
        for (int x = -width; x <= CanvasWidth; ++x) {
            SCOPED_TRACE(::testing::Message() << "at " << x << ", " << y);
            Target t;
            t.canvas.Draw(x, y, &sprite);
            ExpectResult(t, PerPixel([&](int cx, int cy) -> std::optional<std::uint32_t> {
                const int sx = cx - x, sy = cy - y;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    return std::nullopt;
                return rows[sy][sx] == '_' ? Back : sprite.Row(sy)[sx];
            }));
            if (HasFailure())
                return;
        }
}

// A keyed bitmap drawn once and then changed draws as it is now, not as it was at the first draw.
TEST(CanvasDrawKey, ChangedPixelsShowAtTheNextDraw)
{
    TBitmap sprite = Numbered(6, 2);
    sprite.Row(0)[1] = clFuchsia;
    sprite.SetTransparent(true);
    Target first;
    first.canvas.Draw(0, 0, &sprite);
    EXPECT_EQ(first.bitmap.Row(0)[1], Back);

    const TBitmap before = sprite;
    sprite.Row(0)[1] = 0x123456;
    sprite.Row(1)[4] = clFuchsia;
    Target second;
    second.canvas.Draw(0, 0, &sprite);
    EXPECT_EQ(second.bitmap.Row(0)[1], 0x123456u);
    EXPECT_EQ(second.bitmap.Row(1)[4], Back);

    // A copy taken before the change keeps the old pixels and draws them.
    Target copy;
    copy.canvas.Draw(0, 0, &before);
    EXPECT_EQ(PixelsOf(copy.bitmap), PixelsOf(first.bitmap));
}

TEST(CanvasDrawNothing, NullOrEmptyGraphicDrawsNothing)
{
    const TBitmap empty;
    const TBitmap noColumns(0, 5);
    const TBitmap noRows(5, 0);
    for (const TBitmap* graphic : {static_cast<const TBitmap*>(nullptr), &empty, &noColumns, &noRows}) {
        Target t;
        t.canvas.Draw(0, 0, graphic);
        ExpectResult(t, PerPixel([](int, int) { return std::optional<std::uint32_t>{}; }));
    }
    // A canvas with no pixels behind it takes any drawing without effect.
    TCanvas unattached;
    const TBitmap sprite = Numbered(2, 2);
    bool changed = false;
    unattached.OnChange = [&](const TRect&) { changed = true; };
    unattached.Draw(0, 0, &sprite);
    unattached.FillRect({0, 0, 5, 5}, clWhite);
    EXPECT_FALSE(changed);
}

// --- CopyRect ------------------------------------------------------------------------------------

struct CopyCase {
    std::string name;
    TRect dest;
    TRect source;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CanvasCopyRect : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CanvasCopyRect, CopiesTheOverlapOfBothCanvases)
{
    const CopyCase& c = GetParam();
    TBitmap sourceBitmap = Numbered(6, 5);
    const TCanvas source(sourceBitmap.Pixels());
    Target t;
    t.canvas.CopyRect(c.dest, source, c.source);
    ExpectResult(t, PerPixel([&](int cx, int cy) -> std::optional<std::uint32_t> {
        if (cx < c.dest.Left || cy < c.dest.Top || cx >= c.dest.Right || cy >= c.dest.Bottom)
            return std::nullopt;
        const int sx = c.source.Left + (cx - c.dest.Left), sy = c.source.Top + (cy - c.dest.Top);
        if (sx < std::max(c.source.Left, 0) || sy < std::max(c.source.Top, 0) || sx >= std::min(c.source.Right, 6) ||
            sy >= std::min(c.source.Bottom, 5))
            return std::nullopt;
        return sourceBitmap.Row(sy)[sx];
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasCopyRect,
    ::testing::Values(CopyCase{"Plain", {1, 2, 4, 4}, {2, 1, 5, 3}},
                      CopyCase{"WholeSource", {0, 0, 6, 5}, {0, 0, 6, 5}},
                      CopyCase{"SourceOverTopLeft", {3, 3, 7, 6}, {-2, -1, 2, 2}},
                      CopyCase{"SourceOverBottomRight", {0, 0, 4, 4}, {4, 3, 8, 7}},
                      CopyCase{"DestOverTopLeft", {-2, -1, 2, 2}, {0, 0, 4, 3}},
                      CopyCase{"DestOverBottomRight", {8, 6, 12, 9}, {1, 1, 5, 4}},
                      CopyCase{"BothClipped", {-1, 6, 5, 10}, {-2, 2, 4, 6}},
                      CopyCase{"SourceOutside", {0, 0, 3, 3}, {6, 0, 9, 3}},
                      CopyCase{"DestOutside", {10, 0, 13, 3}, {0, 0, 3, 3}},
                      CopyCase{"EmptyRect", {2, 2, 2, 5}, {0, 0, 0, 3}}),
    [](const auto& info) { return info.param.name; });

// --- FillRect ------------------------------------------------------------------------------------

struct FillCase {
    std::string name;
    TRect rect;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class CanvasFillRect : public ::testing::TestWithParam<FillCase> {};

TEST_P(CanvasFillRect, FillsTheClippedRectangle)
{
    const FillCase& c = GetParam();
    Target t;
    t.canvas.FillRect(c.rect, 0x123456);
    ExpectResult(t, PerPixel([&](int cx, int cy) -> std::optional<std::uint32_t> {
        if (cx < c.rect.Left || cy < c.rect.Top || cx >= c.rect.Right || cy >= c.rect.Bottom)
            return std::nullopt;
        return 0x123456;
    }));
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasFillRect,
                         ::testing::Values(FillCase{"Inside", {2, 1, 5, 4}}, FillCase{"Whole", {0, 0, 10, 8}},
                                           FillCase{"Larger", {-5, -5, 50, 50}}, FillCase{"OverRight", {7, 2, 12, 3}},
                                           FillCase{"OverBottom", {1, 6, 2, 20}}, FillCase{"Outside", {10, 0, 12, 8}},
                                           FillCase{"Empty", {3, 3, 3, 6}}, FillCase{"Inverted", {5, 5, 2, 2}}),
                         [](const auto& info) { return info.param.name; });

// --- A page that moves between buffers ------------------------------------------------------------

// Page memory of a few heap buffers that start out as junk, and a display that reads whichever
// buffer it is handed until it is told it is done: a window system's ring, without the window.
// `keeps`: each buffer keeps a record of what it holds, as the window systems' do.
class RingMemory : public TPageMemory {
public:
    RingMemory(int buffers, bool keeps)
        : buffers_(static_cast<std::size_t>(buffers), TBitmap(CanvasWidth, CanvasHeight, Junk)),
          records_(keeps ? buffers_.size() : 0)
    {
    }

    TPixels Pixels() override { return buffers_[current_].Pixels(); }
    TBufferRecord* Record() override { return records_.empty() ? nullptr : &records_[current_]; }
    void Move() override
    {
        current_ = (current_ + 1) % buffers_.size();
        inFlight_ = false;
        ++moves;
    }
    void Present() { inFlight_ = true; }
    // The display is done with the page before the next frame is drawn.
    void Done() { inFlight_ = false; }
    void SetStreaming(bool value) { streaming_ = value; }

    static constexpr std::uint32_t Junk = 0x5A5A5A;
    int moves = 0;

private:
    std::vector<TBitmap> buffers_;
    std::vector<TBufferRecord> records_;
    std::size_t current_ = 0;
};

struct PageFrame {
    std::function<void(TCanvas& page, int frame)> draw;
    bool presented = true;
    // How often the page leaves a buffer the display was handed: once for every presented page
    // that is drawn on again.
    int moves = 7;
};

struct MovingCase {
    const char* name;
    PageFrame frame;
};

// The same frames on a canvas over one bitmap and on a page that moves to the next buffer after
// every presented frame, or stays in one the display is done with at once: the page must read the
// same after every frame, whatever the buffers held, whether they keep a record of it, and whether
// its copies go through the cache or straight to memory.
class MovingPage : public ::testing::TestWithParam<MovingCase> {};

TEST_P(MovingPage, ReadsAsOnePlainBitmapAfterEveryFrame)
{
    constexpr int Frames = 7; // as many as moves counts
    for (int buffers : {1, 2, 3})
    for (bool streaming : {false, true})
    for (bool keeps : {false, true})
    for (bool doneAtOnce : {false, true}) {
        if (doneAtOnce && !keeps)
            continue;
        SCOPED_TRACE(::testing::Message() << buffers << " buffers, streaming " << streaming << ", keeps "
                                          << keeps << ", done at once " << doneAtOnce);
        TBitmap plain(CanvasWidth, CanvasHeight, Back);
        TCanvas reference(plain.Pixels());
        RingMemory ring(buffers, keeps);
        ring.SetStreaming(streaming);
        TCanvas page(ring);
        page.FillRect({0, 0, CanvasWidth, CanvasHeight}, Back);
        ring.Present();
        if (doneAtOnce)
            ring.Done();
        for (int frame = 0; frame < Frames; ++frame) {
            SCOPED_TRACE(frame);
            GetParam().frame.draw(reference, frame);
            GetParam().frame.draw(page, frame);
            const TPixels& pixels = page.Pixels();
            TBitmap seen(CanvasWidth, CanvasHeight);
            for (int y = 0; y < CanvasHeight; ++y)
                std::copy(pixels.Row(y), pixels.Row(y) + CanvasWidth, seen.Row(y));
            ASSERT_EQ(PixelsOf(seen), PixelsOf(plain));
            if (GetParam().frame.presented)
                ring.Present();
            if (doneAtOnce)
                ring.Done();
        }
        EXPECT_EQ(ring.moves, doneAtOnce ? 0 : GetParam().frame.moves);
    }
}

// Pictures of their own colours, so that a pixel from the wrong frame or buffer shows.
TBitmap Solid(int width, int height, std::uint32_t colour)
{
    return TBitmap(width, height, colour);
}

TBitmap Sprite()
{
    TBitmap sprite = Numbered(3, 2);
    sprite.Row(0)[1] = clFuchsia;
    sprite.SetTransparent(true);
    return sprite;
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, MovingPage,
    ::testing::Values(
        MovingCase{"BackgroundsSideBySideCoverThePage",
                   {[](TCanvas& c, int f) {
                        static const TBitmap a = Solid(CanvasWidth, CanvasHeight, 0x110000);
                        static const TBitmap b = Solid(CanvasWidth, CanvasHeight, 0x002200);
                        static const TBitmap sprite = Sprite();
                        c.Draw(-f, 0, &a);
                        c.Draw(CanvasWidth - f, 0, &b);
                        c.Draw(f, f % 3, &sprite);
                    }}},
        MovingCase{"NarrowBackgroundsLeaveTrailsOfEarlierFrames",
                   {[](TCanvas& c, int f) {
                        static const TBitmap narrow = Solid(3, 5, 0x000033);
                        static const TBitmap sprite = Sprite();
                        c.Draw(f % 2, 1, &narrow);
                        c.Draw(6, 2, &narrow);
                        c.Draw(f, 4 + f % 2, &sprite);
                        c.Draw(8 - f, 0, &sprite);
                    }}},
        MovingCase{"SpriteBeforeTheBackgroundThatCoversIt",
                   {[](TCanvas& c, int f) {
                        static const TBitmap back = Solid(5, CanvasHeight, 0x444444);
                        static const TBitmap sprite = Sprite();
                        c.Draw(f, 1, &sprite);
                        c.Draw(f - 2, 0, &back);
                    }}},
        MovingCase{"OpaqueBlocksApartInOneRowThenBetween",
                   {[](TCanvas& c, int f) {
                        static const TBitmap block = Solid(2, 3, 0x550000);
                        c.Draw(0, f % 4, &block);
                        c.Draw(5, f % 4, &block);
                        c.Draw(2, f % 4, &block);
                        c.FillRect({7, 0, 9, f}, 0x000066 + static_cast<std::uint32_t>(f));
                    }}},
        MovingCase{"CopiesFromAnotherCanvasAndFromItself",
                   {[](TCanvas& c, int f) {
                        static TBitmap other = Numbered(CanvasWidth, CanvasHeight);
                        static const TCanvas source(other.Pixels());
                        c.CopyRect({f, 0, f + 4, 3}, source, {1, 1, 5, 4});
                        c.CopyRect({0, 5, 4, 8}, c, {f, 0, f + 4, 3});
                        // Rows the copy reads that it also writes to, before it writes them.
                        c.CopyRect({5, 3, 9, 6}, c, {5, 4, 9, 7});
                    }}},
        MovingCase{"CopyWithinThePageFirstInTheFrame",
                   {[](TCanvas& c, int f) {
                        static const TBitmap sprite = Sprite();
                        c.CopyRect({0, 0, 6, 4}, c, {2, 3, 8, 7});
                        c.Draw(f, 1, &sprite);
                    }}},
        // Where the buffers keep what they hold, a background drawn where the buffer holds it
        // already is drawn again only where riders went over it.
        MovingCase{"BackgroundsStandStillEveryOtherFrame",
                   {[](TCanvas& c, int f) {
                        // Wider than the page: a scroll of one pixel draws the same block from
                        // another column.
                        static const TBitmap a = Numbered(2 * CanvasWidth, CanvasHeight);
                        static const TBitmap sprite = Sprite();
                        c.Draw(-(f / 2), 0, &a);
                        c.Draw(f, f % 3, &sprite);
                        c.Draw(7 - f, 5, &sprite);
                    }}},
        MovingCase{"PositionsComeBackEverySecondFrame",
                   {[](TCanvas& c, int f) {
                        static const TBitmap a = Numbered(CanvasWidth, CanvasHeight);
                        static const TBitmap b = Solid(CanvasWidth, CanvasHeight, 0x002200);
                        static const TBitmap sprite = Sprite();
                        c.Draw(-(f % 2), 0, &a);
                        c.Draw(CanvasWidth - f % 2, 0, &b);
                        c.Draw(f, 2, &sprite);
                        if (f % 3 == 0)
                            c.FillRect({f, 6, f + 2, 8}, 0x000077);
                    }}},
        MovingCase{"MoreRidersThanARecordTellsApart",
                   {[](TCanvas& c, int f) {
                        static const TBitmap a = Numbered(CanvasWidth, CanvasHeight);
                        static const TBitmap sprite = Sprite();
                        c.Draw(0, 0, &a);
                        for (int i = 0; i < TBufferRecord::MaxDents + 5; ++i)
                            c.Draw((i * 3 + f) % CanvasWidth - 1, (i * 5 + f) % CanvasHeight - 1, &sprite);
                    }}},
        MovingCase{"ABackgroundChangedBetweenFrames",
                   {[](TCanvas& c, int f) {
                        static TBitmap a = Numbered(CanvasWidth, CanvasHeight);
                        if (f % 2 == 1)
                            a.Row(3)[4] = 0x300000 + static_cast<std::uint32_t>(f);
                        c.Draw(0, 0, &a);
                    }}},
        MovingCase{"ABackgroundMadeAgainInThePlaceOfTheLast",
                   {[](TCanvas& c, int f) {
                        static std::optional<TBitmap> a;
                        a.emplace(CanvasWidth, CanvasHeight, 0x100000 * static_cast<std::uint32_t>(f + 1));
                        c.Draw(0, 0, &*a);
                    }}},
        MovingCase{"OpaqueDrawingsOverEachOtherInTurn",
                   {[](TCanvas& c, int f) {
                        static const TBitmap a = Numbered(CanvasWidth, CanvasHeight);
                        static const TBitmap b = Solid(4, 3, 0x660066);
                        c.Draw(0, 0, &a);
                        c.Draw(2 + f % 2, 2, &b);
                    }}},
        // A rider drawn first takes its rows over from the buffer left, in a buffer that held a
        // background there; the background, drawn after it where that buffer had it, must come
        // back on the whole of those rows.
        MovingCase{"RowsBroughtOverBeforeABackgroundComesBack",
                   {[](TCanvas& c, int f) {
                        static const TBitmap a = Numbered(CanvasWidth, 4);
                        static const TBitmap other = Solid(CanvasWidth, 4, 0x770000);
                        static const TBitmap sprite = Sprite();
                        if (f % 2 == 1) {
                            c.Draw(0, 0, &other);
                            return;
                        }
                        if (f % 4 == 2)
                            c.Draw(4, 1, &sprite);
                        c.Draw(0, 0, &a);
                    }}},
        MovingCase{"FramesThatDrawNothing", {[](TCanvas&, int) {}, true, 0}},
        MovingCase{"FramesDrawnButNotPresented",
                   {[](TCanvas& c, int f) {
                        static const TBitmap sprite = Sprite();
                        c.Draw(f, 2, &sprite);
                    },
                    false, 1}}),
    [](const auto& info) { return info.param.name; });

// A heap page keeps a record too. A pixel changed behind the canvas's back shows which pixels a
// drawing made again: a background drawn where the page holds it already is drawn only where a
// rider went over it, and it is still reported whole, for a page in view to show.
TEST(KeptDrawing, IsDrawnAgainOnlyWhereOthersWentOverIt)
{
    const TBitmap back = Numbered(CanvasWidth, CanvasHeight);
    const TBitmap sprite = Sprite();
    std::unique_ptr<TPageMemory> memory = AllocateHeapPage(CanvasWidth, CanvasHeight);
    TCanvas page(*memory);
    std::vector<TRect> changes;
    page.OnChange = [&changes](const TRect& r) { changes.push_back(r); };
    page.Draw(0, 0, &back);
    page.Draw(5, 4, &sprite);
    constexpr std::uint32_t Mark = 0x123456;
    memory->Pixels().Row(0)[0] = Mark;
    changes.clear();

    page.Draw(0, 0, &back);
    EXPECT_EQ(memory->Pixels().Row(0)[0], Mark);
    for (int y = 4; y < 6; ++y)
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(memory->Pixels().Row(y)[x], back.Row(y)[x]) << x << ", " << y;
    EXPECT_EQ(changes, (std::vector<TRect>{{0, 0, CanvasWidth, CanvasHeight}}));

    // Anywhere else it is drawn whole.
    page.Draw(-1, 0, &back);
    EXPECT_EQ(memory->Pixels().Row(0)[0], back.Row(0)[1]);
}

// --- Row copies ----------------------------------------------------------------------------------

// Each build's canvas copies rows one of the two ways, and the benchmarks time both: the other way
// is tested here. Widths either side of the own moves' 8-pixel steps and a page row, from and to
// every alignment to 16 bytes; the pixels either side of the target row must stay as they were.
struct RowCopyCase {
    const char* name;
    void (*copy)(std::uint32_t*, const std::uint32_t*, std::size_t);
};

void PrintTo(const RowCopyCase& c, std::ostream* os) { *os << c.name; }

class CanvasRowCopy : public ::testing::TestWithParam<RowCopyCase> {};

TEST_P(CanvasRowCopy, CopiesExactlyTheRowAtAnyWidthAndAlignment)
{
    constexpr std::uint32_t Guard = 0xDEAD00;
    for (std::size_t width : {0, 1, 7, 8, 9, 15, 16, 17, 23, 33, 800})
    for (std::size_t from = 0; from < 4; ++from)
    for (std::size_t to = 0; to < 4; ++to) {
        SCOPED_TRACE(::testing::Message() << width << " px from offset " << from << " to offset " << to);
        std::vector<std::uint32_t> source(width + 4);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint32_t>(i + 1);
        std::vector<std::uint32_t> target(width + 8, Guard);
        std::vector<std::uint32_t> expected = target;
        std::copy(source.begin() + static_cast<std::ptrdiff_t>(from),
                  source.begin() + static_cast<std::ptrdiff_t>(from + width),
                  expected.begin() + static_cast<std::ptrdiff_t>(to));
        GetParam().copy(target.data() + to, source.data() + from, width);
        ASSERT_EQ(target, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasRowCopy,
                         ::testing::Values(RowCopyCase{"OwnMoves", CopyPixelsOwnMoves},
                                           RowCopyCase{"Runtime", CopyPixelsRuntime}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- TPicture ------------------------------------------------------------------------------------

BmpRecipe TwoPixels()
{
    BmpRecipe recipe;
    recipe.width = 2;
    recipe.height = 1;
    recipe.pixels = {0x112233, 0xFF00FF};
    return recipe;
}

TEST(Picture, LoadsTheFileIntoABitmapGraphic)
{
    const TempFile file(BuildBmp(TwoPixels()));
    TPicture picture;
    picture.LoadFromFile(file.Path());
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Bitmap(), picture.Graphic());
    EXPECT_EQ(PixelsOf(*picture.Bitmap()), (std::vector<std::uint32_t>{0x112233, 0xFF00FF}));
}

TEST(Picture, FailedLoadLeavesNoGraphic)
{
    const TempFile good(BuildBmp(TwoPixels()));
    std::vector<std::uint8_t> notBitmap = BuildBmp(TwoPixels());
    notBitmap[0] = 'X';
    const TempFile bad(notBitmap);

    TPicture picture;
    picture.LoadFromFile(good.Path());
    EXPECT_THROW(picture.LoadFromFile(bad.Path()), EInvalidGraphic);
    EXPECT_EQ(picture.Graphic(), nullptr);

    picture.LoadFromFile(good.Path());
    EXPECT_THROW(picture.LoadFromFile(good.Folder().string() + "/missing.bmp"), EFOpenError);
    EXPECT_EQ(picture.Graphic(), nullptr);

    // Asking for the bitmap afterwards gives an empty one rather than nothing.
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_TRUE(picture.Bitmap()->Empty());
}

TEST(Picture, ZeroLengthFileGivesAnEmptyBitmap)
{
    const TempFile file({});
    TPicture picture;
    picture.LoadFromFile(file.Path());
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->Width(), 0);
    EXPECT_EQ(picture.Graphic()->Height(), 0);

    Target t;
    t.canvas.Draw(0, 0, picture.Bitmap());
    EXPECT_TRUE(t.changes.empty());
}

} // namespace
