// The scene's rules, frame by frame: the generator, the strip's positions, spawns, moves and
// retirements, and what a failing sprite file leaves behind.
#include <cmath>
#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "scene/Scene.h"
#include "ui/Unit2.h"

namespace {

// Where each background landed on the page, read back from the tagged pixels of row 0.
struct StripPositions {
    int x1;
    int x2;
};

int FoundAt(const TPixels& page, std::uint32_t tag)
{
    for (int c = 0; c < page.Width; ++c) {
        const SourcePixel source = BackgroundSource(page.Row(0)[c]);
        if (source.tag == tag)
            return c - source.x;
    }
    return page.Width;
}

StripPositions DrawnStrip()
{
    const TPixels& page = Form1->DrawImage.Canvas()->Pixels();
    return {FoundAt(page, BackTag1), FoundAt(page, BackTag2)};
}

// The positions from integers alone, for a strip 1600 wide.
StripPositions IntegerStrip(std::int64_t t)
{
    return {static_cast<int>(800 - (800 + t) % 1600), static_cast<int>(800 - t % 1600)};
}

// The column of the page the sprite was drawn at, read back from the pixel at (column, row).
int DrawnSpriteX(int column, int row)
{
    const SourcePixel source = SpriteSource(Form1->DrawImage.Canvas()->Pixels().Row(row)[column]);
    EXPECT_TRUE(source.tag == SpriteTagR || source.tag == SpriteTagL) << "no sprite at " << column << "," << row;
    return column - source.x;
}

} // namespace

TEST(Random, FirstValuesFromTheInitialState)
{
    RandomState = RandomInitialState;
    // Modulo 2^31 - 1 gives the raw value for every value below it.
    for (std::int32_t expected : {1410184549, 672584604, 1915668986, 576821944})
        EXPECT_EQ(RandomInt(0x7FFFFFFF), expected);
    const std::uint64_t before = RandomState;
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomState, before) << "n = 0 must not draw";
    RandomState = RandomInitialState;
    EXPECT_EQ(RandomInt(2), 1410184549 % 2);
    RandomState = RandomInitialState;
}

using Background = SceneTest;

TEST_F(Background, PositionsForScrollPositions)
{
    CreateForm();
    struct Row {
        float scrollPos;
        int x1;
        int x2;
    };
    const Row rows[] = {
        {0, 0, 800},     {0.5f, 0, 800},     {1, -1, 799}, {799.5f, -799, 1},
        {800, 800, 0},   {1599.5f, 1, -799}, {1600, 0, 800},
    };
    for (const Row& row : rows) {
        ScrollPos = row.scrollPos;
        DrawBackground(800);
        const StripPositions drawn = DrawnStrip();
        EXPECT_EQ(drawn.x1, row.x1) << "ScrollPos " << row.scrollPos;
        EXPECT_EQ(drawn.x2, row.x2) << "ScrollPos " << row.scrollPos;
    }
}

TEST_F(Background, LargeScrollPositionsFollowTheIntegerFormula)
{
    CreateForm();
    // In float arithmetic the sums go wrong between 8,387,809.5 and 8,388,607.5.
    for (float pos : {8387809.5f, 8388000.5f, 8388400.0f, 8388607.5f, 8388608.0f}) {
        ScrollPos = pos;
        DrawBackground(800);
        const StripPositions drawn = DrawnStrip();
        const StripPositions expected = IntegerStrip(static_cast<std::int64_t>(pos));
        EXPECT_EQ(drawn.x1, expected.x1) << "ScrollPos " << pos;
        EXPECT_EQ(drawn.x2, expected.x2) << "ScrollPos " << pos;
    }
}

TEST_F(Background, StripKeepsScrollingPastWhereAFloatStopsGrowing)
{
    CreateForm();
    // Frame n draws with trunc((n - 1) / 2). Start a few frames before the float's limit.
    const std::int64_t first = 16777216 - 4;
    ScrollPos = static_cast<float>((first - 1) * 0.5);
    for (std::int64_t n = first; n < first + 12; ++n) {
        RunFrames(1);
        const StripPositions drawn = DrawnStrip();
        const StripPositions expected = IntegerStrip((n - 1) / 2);
        EXPECT_EQ(drawn.x1, expected.x1) << "frame " << n;
        EXPECT_EQ(drawn.x2, expected.x2) << "frame " << n;
    }
}

TEST_F(Background, ScrollPositionAdvancesByHalfAPixelAFrame)
{
    CreateForm();
    RunFrames(1);
    EXPECT_EQ(ScrollPos, 0.5f);
    RunFrames(1600);
    EXPECT_EQ(ScrollPos, 800.5f);
    // One full cycle of the strip is 3200 frames; the position is kept within it.
    RunFrames(3200);
    EXPECT_EQ(ScrollPos, 800.5f);
    EXPECT_EQ(DrawnStrip().x1, IntegerStrip(2400).x1);
}

TEST_F(Background, SmallBackgroundsLeaveTheRestOfThePageAlone)
{
    WritePicture("BG1.bmp", TaggedBackground(BackTag1, 100, 50));
    WritePicture("BG2.bmp", TaggedBackground(BackTag2, 100, 50));
    WriteEmptyFile("UnitR.bmp");
    WriteEmptyFile("UnitL.bmp");
    CreateForm();
    RunFrames(1);
    TCanvas* page = Form1->DrawImage.Canvas();
    const std::uint32_t marker = 0x123456;
    page->FillRect({300, 200, 310, 210}, marker);
    RunFrames(5);
    const TPixels& pixels = page->Pixels();
    EXPECT_EQ(BackgroundSource(pixels.Row(0)[0]).tag, BackTag1);
    EXPECT_EQ(pixels.Row(0)[100], clWhite) << "never drawn: still white";
    EXPECT_EQ(pixels.Row(50)[0], clWhite);
    EXPECT_EQ(pixels.Row(474)[799], clWhite);
    EXPECT_EQ(pixels.Row(205)[305], marker) << "left as the earlier frame left it";
}

using Sprites = SceneTest;

TEST_F(Sprites, FrameOneSpawnsEverySlotAndDrawsNone)
{
    CreateForm();
    RunFrames(1);
    struct Spawn {
        float speed;
        float x;
        float y;
    };
    const Spawn expected[UnitCount] = {
        {-2.1666667f, 886, 199}, {2.0f, -116, 159},       {1.6666666f, -121, 389}, {1.8333334f, -103, 144},
        {-2.8333333f, 806, 180}, {-1.6666666f, 892, 272}, {-1.8333334f, 828, 294}, {-2.3333333f, 892, 376},
        {-2.6666667f, 817, 402}, {1.5f, -79, 93},
    };
    for (int i = 0; i < UnitCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Units[i].Speed, expected[i].speed);
        EXPECT_EQ(Units[i].X, expected[i].x);
        EXPECT_EQ(Units[i].Y, expected[i].y);
        EXPECT_TRUE(Units[i].Active);
        ASSERT_NE(Units[i].Picture, nullptr);
        EXPECT_TRUE(Units[i].Picture->Graphic()->Transparent());
        EXPECT_EQ(Units[i].Picture->Graphic()->TransparentColor(), clFuchsia);
    }
    // Background 1 covers the page and nothing was drawn over it.
    const TPixels& page = Form1->DrawImage.Canvas()->Pixels();
    for (int y = 0; y < 475; y += 2)
        for (int x = 0; x < 800; x += 3)
            ASSERT_EQ(page.Row(y)[x], TaggedBackground(BackTag1, 800, 1).Row(0)[x]) << x << "," << y;
}

TEST_F(Sprites, FramesTwoAndThree)
{
    CreateForm();
    RunFrames(2);
    EXPECT_EQ(Units[4].X, 802.6667f);
    EXPECT_EQ(Units[1].X, -114.5f);
    EXPECT_EQ(Units[8].X, 813.8333f);
    for (int i = 0; i < UnitCount; ++i)
        EXPECT_EQ(Units[i].Active, i == 4) << "slot " << i;

    RunFrames(1);
    EXPECT_EQ(Units[4].X, 799.33337f);
    EXPECT_TRUE(Units[4].Active);
    // Its leftmost column falls on the page's last column.
    EXPECT_EQ(DrawnSpriteX(799, 180 + 5), 799);
    EXPECT_EQ(SpriteSource(Form1->DrawImage.Canvas()->Pixels().Row(185)[799]).tag, SpriteTagL);
    for (int i = 0; i < UnitCount; ++i)
        EXPECT_TRUE(Units[i].Active) << "slot " << i << " spawned again";
}

TEST_F(Sprites, PositionsRoundToFloatAtEveryStore)
{
    CreateForm();
    RunFrames(29);
    EXPECT_EQ(Units[5].Speed, 1.8333334f);
    EXPECT_EQ(Units[5].X, -61.0f);
    EXPECT_EQ(Units[5].Y, 19.0f);
    struct Step {
        float x;
        int drawnAt;
    };
    for (const Step step : {Step{-59.666668f, -59}, Step{-58.333336f, -58}, Step{-57.000004f, -57}}) {
        RunFrames(1);
        EXPECT_EQ(Units[5].X, step.x);
        EXPECT_EQ(DrawnSpriteX(0, 19 + 20), step.drawnAt);
        EXPECT_TRUE(Units[5].Active);
    }
}

TEST_F(Sprites, ExactlyOnTheBandEdgeStaysActive)
{
    CreateForm();
    RunFrames(35);
    EXPECT_EQ(Units[0].Speed, 1.5f);
    EXPECT_EQ(Units[0].X, -61.0f);
    EXPECT_EQ(Units[0].Y, 216.0f);
    RunFrames(1);
    EXPECT_EQ(Units[0].X, -60.0f);
    EXPECT_TRUE(Units[0].Active);
    EXPECT_EQ(DrawnSpriteX(0, 216 + 10), -60);

    // The right edge likewise: 810 stays, anything past it retires, whatever the direction.
    for (const float start : {812.0f, 812.25f}) {
        Units[0] = {start, 7.0f, -1.5f, Units[0].Picture, true};
        StepUnit(Units[0]);
        EXPECT_EQ(Units[0].Active, Units[0].X == 810.0f) << "from " << start;
    }
}

TEST_F(Sprites, AFailingSpriteFileEndsTheFrameAndSpawnsAgainNextFrame)
{
    std::filesystem::remove("UnitL.bmp");
    CreateForm();
    bool done = true;
    try {
        Form1->ApplicationEvents1Idle(Application, done);
        FAIL() << "the frame should raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open file UnitL.bmp");
    }
    EXPECT_FALSE(done) << "Done is cleared before anything can fail";
    EXPECT_EQ(ScrollPos, 0.0f);
    // Slot 0 moves left, so it needed UnitL.bmp: it keeps its new draws and an empty picture.
    EXPECT_FALSE(Units[0].Active);
    EXPECT_EQ(Units[0].Speed, -2.1666667f);
    EXPECT_EQ(Units[0].X, 886.0f);
    ASSERT_NE(Units[0].Picture, nullptr);
    EXPECT_EQ(Units[0].Picture->Graphic(), nullptr);
    for (int i = 1; i < UnitCount; ++i) {
        EXPECT_FALSE(Units[i].Active) << "slot " << i << " must not be stepped";
        EXPECT_EQ(Units[i].Picture, nullptr) << "slot " << i;
    }

    // The next frame draws again: slot 0 takes the draws slot 1 had in a run without failures,
    // so it moves right now. (A later slot that moves left fails this frame in its turn.)
    EXPECT_THROW(Form1->ApplicationEvents1Idle(Application, done), EFOpenError);
    EXPECT_EQ(Units[0].Speed, 2.0f);
    EXPECT_EQ(Units[0].X, -116.0f);
    EXPECT_EQ(Units[0].Y, 159.0f);
    EXPECT_TRUE(Units[0].Active);
}

TEST_F(Sprites, ZeroLengthSpriteFilesMoveAndRetireButDrawNothing)
{
    WriteEmptyFile("UnitR.bmp");
    WriteEmptyFile("UnitL.bmp");
    CreateForm();
    RunFrames(3);
    EXPECT_EQ(Units[4].X, 799.33337f);
    EXPECT_TRUE(Units[4].Active);
    EXPECT_TRUE(Units[4].Picture->Graphic()->Empty());
    // Only background 1 is on the page (ScrollPos was 1 for this frame: it sits at x -1).
    const TPixels& page = Form1->DrawImage.Canvas()->Pixels();
    EXPECT_EQ(BackgroundSource(page.Row(185)[798]).tag, BackTag1);
    EXPECT_EQ(BackgroundSource(page.Row(185)[798]).x, 799);
    EXPECT_EQ(BackgroundSource(page.Row(185)[799]).tag, BackTag2);
}
