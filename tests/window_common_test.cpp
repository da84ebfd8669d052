// What every window system takes from the toolkit-free half of the seam: the scaled layout's
// rounding, the check boxes' tab order and the Tab walk, the rectangles' union, the close request,
// the block copy and its report, the exception box's layout, and the hand-over of an exception out
// of a window system's dispatch.
#include <climits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "platform/ExceptionBoxLayout.h"
#include "platform/KeptException.h"
#include "platform/Scaling.h"
#include "platform/TabOrder.h"
#include "platform/WindowCommon.h"

namespace {

TEST(WindowCommon, ScaleRoundedRoundsHalfAwayFromZeroWithoutOverflow)
{
    struct Case {
        int value, numerator, denominator, expected;
    };
    const Case cases[] = {
        {11, 13, 13, 11},  {1, 3, 2, 2},     {-1, 3, 2, -2},           {11, 16, 13, 14}, // 13.54
        {13, 19, 13, 19},  {7, 1, 2, 4},     {-7, 1, 2, -4},           {6, 1, 4, 2},     // 1.5
        {0, 20, 13, 0},    {INT_MAX / 2, 4, 4, INT_MAX / 2},           {420, 144, 96, 630},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleRounded(c.value, c.numerator, c.denominator), c.expected)
            << c.value << " * " << c.numerator << " / " << c.denominator;
    EXPECT_EQ(ScaledToText(200, 26), 400);
}

// A form that is never shown: nothing here opens a display.
class HiddenForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->CreateForm(mainForm);
        Application->CreateForm(otherForm);
    }
    void TearDown() override { Application->ReleaseForms(); }

    TForm* mainForm = nullptr;
    TForm* otherForm = nullptr;
};

TEST_F(HiddenForms, CheckBoxesComeInTabOrderTiesKeptAsMade)
{
    TCheckBox late(mainForm), firstTie(mainForm), secondTie(mainForm);
    late.SetTabOrder(2);
    firstTie.SetTabOrder(0);
    secondTie.SetTabOrder(0);
    TImage notABox(mainForm);
    const std::vector<TCheckBox*> expected{&firstTie, &secondTie, &late};
    EXPECT_EQ(CheckBoxesInTabOrder(*mainForm), expected);
    EXPECT_TRUE(CheckBoxesInTabOrder(*otherForm).empty());
}

// Tab and Shift+Tab walk round past either end, over the hidden boxes, and come back to the
// focused box when it is the only one shown.
TEST(WindowCommon, TabWalksTheVisibleBoxesRound)
{
    struct Row {
        std::vector<bool> visible;
        int focus, step, next;
    };
    const Row rows[] = {
        {{true, true, true}, 0, 1, 1},   {{true, true, true}, 2, 1, 0},   {{true, true, true}, 0, -1, 2},
        {{true, false, true}, 0, 1, 2},  {{true, false, true}, 2, -1, 0}, {{false, true, false}, 1, 1, 1},
        {{false, false, false}, 0, 1, -1}, {{true, true}, -1, 1, 0},      {{}, -1, 1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "focus " << row.focus << ", step " << row.step);
        EXPECT_EQ(NextInTabOrder(static_cast<int>(row.visible.size()), row.focus, row.step,
                                 [&](int i) { return static_cast<bool>(row.visible.at(i)); }),
                  row.next);
    }
}

TEST(WindowCommon, UnionLeavesOutEmptyRectangles)
{
    const TRect a{10, 20, 30, 40}, b{25, 5, 50, 35}, empty{100, 100, 100, 200};
    EXPECT_EQ(Union(a, b), (TRect{10, 5, 50, 40}));
    EXPECT_EQ(Union(a, empty), a);
    EXPECT_EQ(Union(empty, b), b);
    EXPECT_TRUE(Union(TRect{}, empty).IsEmpty());
}

TEST_F(HiddenForms, OnlyTheMainFormsCloseEndsTheProgram)
{
    int hidden = 0;
    CloseForm(*otherForm, [&] { ++hidden; });
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(Application->Terminated());
    CloseForm(*mainForm, [&] { ++hidden; });
    EXPECT_EQ(hidden, 1) << "the main form is not hidden, the program ends";
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(HiddenForms, BlockCopyReportsExactlyTheBlockItReturns)
{
    std::vector<std::pair<TWindowDrawing, TRect>> seen;
    mainForm->SetDrawingObserver([&](TWindowDrawing drawing, const TRect& rect) { seen.emplace_back(drawing, rect); });
    TBitmap page(50, 40);
    const TPixels pixels{page.Row(0), page.Width(), page.Height(), page.Width()};

    // Clipped by the page on the left, by the 30 x 30 client area on the right and bottom.
    const TPageBlock copy = BlockToCopy(*mainForm, {10, 5, 60, 45}, pixels, {-5, 0, 45, 40}, 30, 30);
    EXPECT_EQ(copy.Block, (TRect{15, 5, 30, 30}));
    EXPECT_EQ(copy.SourceLeft, 0);
    EXPECT_EQ(copy.SourceTop, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, TWindowDrawing::BlockCopy);
    EXPECT_EQ(seen[0].second, copy.Block);

    // Nothing reaches the client area, or there are no pixels yet: nothing drawn, nothing reported.
    EXPECT_TRUE(BlockToCopy(*mainForm, {40, 40, 90, 80}, pixels, {0, 0, 50, 40}, 30, 30).Block.IsEmpty());
    EXPECT_TRUE(BlockToCopy(*mainForm, {0, 0, 50, 40}, TPixels{nullptr, 50, 40, 50}, {0, 0, 50, 40}, 30, 30)
                    .Block.IsEmpty());
    EXPECT_EQ(seen.size(), 1u);
}

TEST(WindowCommon, ExceptionBoxLayout)
{
    struct Case {
        const char* what;
        int textWidth, textHeight, iconSize, dpi;
        int width, height;
        TRect icon, text, button;
    };
    const Case cases[] = {
        {"one short line: the icon sets the height, the text its least width", 100, 14, 32, 96, 228, 93,
         {12, 12, 44, 44}, {56, 21, 216, 35}, {74, 56, 154, 81}},
        {"three long lines: the icon centred on the text", 300, 60, 32, 96, 368, 121, {12, 26, 44, 58},
         {56, 12, 356, 72}, {144, 84, 224, 109}},
        {"at twice the DPI margins, least width and button grow", 100, 28, 64, 192, 456, 186,
         {24, 24, 88, 88}, {112, 42, 432, 70}, {148, 112, 308, 162}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TExceptionBoxLayout layout = LayOutExceptionBox(c.textWidth, c.textHeight, c.iconSize, c.dpi);
        EXPECT_EQ(layout.Width, c.width);
        EXPECT_EQ(layout.Height, c.height);
        EXPECT_EQ(layout.Icon, c.icon);
        EXPECT_EQ(layout.Text, c.text);
        EXPECT_EQ(layout.Button, c.button);
    }
    EXPECT_EQ(ExceptionBoxTextWidthLimit(96), 420);
    EXPECT_EQ(ExceptionBoxTextWidthLimit(144), 630);
    EXPECT_EQ(CentredAt(100, 640, 228), 306);
    EXPECT_EQ(CentredAt(0, 100, 229), -64) << "a box larger than its owner overhangs both sides";
}

TEST(WindowCommon, TheFirstKeptExceptionIsRethrownOnce)
{
    EXPECT_NO_THROW(RethrowKeptException());
    for (const char* message : {"first", "second"}) {
        try {
            throw std::runtime_error(message);
        } catch (...) {
            KeepException();
        }
    }
    try {
        RethrowKeptException();
        ADD_FAILURE() << "nothing rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_NO_THROW(RethrowKeptException()) << "rethrown once, then forgotten";
}

} // namespace
