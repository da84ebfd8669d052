// The real program of every build and window system, started in a folder of its own on a desktop of its target and
// looked at from outside: its window, what the screen shows, its check box, the exception box,
// how it ends, and the layout on a desktop with larger text.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "ui/TorvaniIcon.h"

namespace {

const TRect CheckBoxRect{176, 488, 176 + 217, 488 + 17};

int CountPixels(const TBitmap& bitmap, TColor color)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        count += static_cast<int>(std::count(bitmap.Row(y), bitmap.Row(y) + bitmap.Width(), color));
    return count;
}

// The name every reader of the window's desktop finds.
void ExpectReadAs(const std::vector<TNameReading>& readings, const std::string& text)
{
    ASSERT_FALSE(readings.empty()) << "no reader finds a name";
    for (const TNameReading& reading : readings) {
        ASSERT_TRUE(reading.Text.has_value()) << reading.Reader << " finds nothing it can decode";
        EXPECT_EQ(*reading.Text, text) << reading.Reader;
    }
}

void ExpectOurIcon(TDesktopConnection& desktop, TProgramWindow window)
{
    const TBitmap icon = desktop.Icon(window, 32);
    ASSERT_EQ(icon.Width(), 32) << "no 32 x 32 icon";
    const TBitmap expected = TorvaniIcon();
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            wrong += icon.Row(y)[x] != (0xFF000000u | expected.Row(y)[x]);
    EXPECT_EQ(wrong, 0) << "icon pixels that are not ours";
}

// The column right of the page and the band below it, left of the check box, which nothing but
// the erase paints.
void ExpectWindowColourAroundThePage(TDesktopConnection& desktop, TProgramWindow window, const TRect& clientArea,
                                     TColor face)
{
    const TBitmap column = desktop.Screenshot(window, Offset({800, 0, 801, 509}, clientArea));
    const TBitmap band = desktop.Screenshot(window, Offset({0, 475, 170, 509}, clientArea));
    int wrong = 0;
    for (int y = 0; y < column.Height(); ++y)
        wrong += column.Row(y)[0] != face;
    EXPECT_EQ(wrong, 0) << "pixels of the column right of the page";
    wrong = 0;
    for (int y = 0; y < band.Height(); ++y)
        wrong += band.Width() - static_cast<int>(std::count(band.Row(y), band.Row(y) + band.Width(), face));
    EXPECT_EQ(wrong, 0) << "pixels of the band below the page";
}

class PresentedPage : public ProgramTest, public ::testing::WithParamInterface<TPresentationDesktop> {};

TEST_P(PresentedPage, WindowAsDesignedShowingComposedFrames)
{
    if (!Can(TCapability::ScreenSampling))
        return;
    const TTestDesktop testDesktop = GetParam().open();
    UseAssets();
    std::unique_ptr<TProcess> program = Start(testDesktop.Name());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(testDesktop.Name());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window) << "no window captioned exactly \"" << MainCaption << '"';
    const std::optional<TRect> clientArea = ExpectFixedWindow(*desktop, window, 801, 509);
    ASSERT_TRUE(clientArea.has_value());
    const TRect page = Offset(PageRect, *clientArea);

    // The whole page area shows the window colour until the first frame is presented.
    const TColor face = desktop->WindowColour(window, *clientArea);
    const TBitmap first = PausedPage(*program, *desktop, window, page, face);
    ExpectWindowColourAroundThePage(*desktop, window, *clientArea, face);
    EXPECT_EQ(CountPixels(first, clFuchsia), 0) << "a colour key reached the screen";
    EXPECT_GT(FindFrame(first), 0) << "the page area is not a page the frame step composed";

    // The taskbar's window carries our title and icon; a main window that is not it stays off
    // the taskbar.
    if (Can(TCapability::TaskbarEntry)) {
        const TProgramWindow taskbar = desktop->TaskbarWindow(window);
        ASSERT_TRUE(taskbar) << "nothing for the taskbar to show";
        ExpectReadAs(desktop->IconTitles(taskbar), Title);
        EXPECT_FALSE(desktop->OffTheTaskbar(taskbar));
        if (taskbar != window) {
            EXPECT_TRUE(desktop->OffTheTaskbar(window));
        }
        if (Can(TCapability::WindowIcon))
            ExpectOurIcon(*desktop, taskbar);
    }
    if (Can(TCapability::WindowIcon))
        ExpectOurIcon(*desktop, window);

    program->Resume();
    EXPECT_TRUE(WaitForChange(*desktop, window, page, first)) << "the animation stands still";

    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

INSTANTIATE_TEST_SUITE_P(Presentation, PresentedPage, ::testing::ValuesIn(Target().PresentationDesktops()),
                         [](const ::testing::TestParamInfo<TPresentationDesktop>& info) { return info.param.name; });

TEST_F(ProgramTest, CheckBoxSwitchesFlickerModeOnAndOffWhileTheAnimationGoesOn)
{
    if (!Can(TCapability::ScreenSampling) || !Can(TCapability::SyntheticInput))
        return;
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    const std::optional<TRect> clientArea = desktop->ClientArea(window, 801, 509);
    ASSERT_TRUE(clientArea.has_value());
    const TRect page = Offset(PageRect, *clientArea);
    const TRect box = Offset(CheckBoxRect, *clientArea);
    const TColor face = desktop->WindowColour(window, *clientArea);

    const TBitmap before = PausedPage(*program, *desktop, window, page, face);
    const TBitmap unchecked = desktop->Screenshot(window, box);
    const long frameBefore = FindFrame(before);
    ASSERT_GT(frameBefore, 0);
    program->Resume();
    ExpectClicksToggleFlickerMode(*desktop, window, box, page, unchecked);
    if (HasFatalFailure())
        return;

    // Space toggles the focused box too; the Escape before it must not close the main window.
    desktop->Key(window, TKey::Escape);
    desktop->Key(window, TKey::Space);
    ASSERT_TRUE(WaitForChange(*desktop, window, box, unchecked)) << "Space did not toggle the box";
    EXPECT_TRUE(program->Running()) << "Escape closed the main window";
    desktop->Key(window, TKey::Space);
    ASSERT_TRUE(WaitForSame(*desktop, window, box, unchecked));
    // After the erase that hiding the page makes, block copies again: two changes in a row.
    TBitmap now = desktop->Screenshot(window, page);
    ASSERT_TRUE(WaitForChange(*desktop, window, page, now));
    now = desktop->Screenshot(window, page);
    ASSERT_TRUE(WaitForChange(*desktop, window, page, now));

    program->Pause();
    const TBitmap after = desktop->Screenshot(window, page);
    EXPECT_GT(FindFrame(after), frameBefore) << "the frames did not go on from " << frameBefore;
    program->Resume();

    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

TEST_F(ProgramTest, StartUpFailureShowsOneBoxAndNoMainWindow)
{
    enum class Dismiss { Return, Escape, CloseBox };
    struct Row {
        const char* what;
        const char* file;
        bool missing; // otherwise there, but not a bitmap
        Dismiss dismiss;
    };
    const Row rows[] = {
        {"BG1.bmp missing, Return", "BG1.bmp", true, Dismiss::Return},
        {"BG2.bmp not a bitmap, Return", "BG2.bmp", false, Dismiss::Return},
        {"BG2.bmp not a bitmap, Escape", "BG2.bmp", false, Dismiss::Escape},
        {"BG1.bmp missing, Escape", "BG1.bmp", true, Dismiss::Escape},
        {"BG1.bmp missing, close box", "BG1.bmp", true, Dismiss::CloseBox},
    };
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!Can(row.dismiss == Dismiss::CloseBox ? TCapability::CloseRequest : TCapability::SyntheticInput))
            continue;
        UseAssets();
        if (row.missing)
            Remove(row.file);
        else
            WriteText(row.file);
        std::unique_ptr<TProcess> program = Start(TestDisplay());
        const TProgramWindow box = WaitForBox(*desktop, StartTimeout);
        ASSERT_TRUE(box) << "no exception box";
        EXPECT_EQ(ViewableWindowsNamed(*desktop, Title), 1);
        EXPECT_EQ(ViewableWindowsNamed(*desktop, MainCaption), 0);
        EXPECT_TRUE(program->Running()) << "the box must wait for the user";
        // As every reader of the desktop decodes them, older ones too.
        ExpectReadAs(desktop->Captions(box), Title);
        if (Can(TCapability::TaskbarEntry))
            ExpectReadAs(desktop->IconTitles(box), Title);

        switch (row.dismiss) {
        case Dismiss::Return:
        case Dismiss::Escape:
            desktop->Key(box, row.dismiss == Dismiss::Return ? TKey::Return : TKey::Escape);
            break;
        case Dismiss::CloseBox:
            desktop->RequestClose(box);
            break;
        }
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_EQ(ViewableWindowsNamed(*desktop, MainCaption), 0) << "the main window was never to be shown";
    }
}

// Every frame fails at its first sprite spawn, so the box is back as soon as it is dismissed:
// the main window's close must end the program whether a box is open at that moment or not.
TEST_F(ProgramTest, MainWindowCloseEndsTheProgramDespiteMissingSprites)
{
    if (!Can(TCapability::CloseRequest))
        return;
    struct Row {
        const char* what;
        bool dismissFirst;
    };
    const Row rows[] = {{"box open", false}, {"box just dismissed", true}};
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.dismissFirst && !Can(TCapability::SyntheticInput))
            continue;
        UseAssets();
        Remove("UnitR.bmp");
        Remove("UnitL.bmp");
        std::unique_ptr<TProcess> program = Start(TestDisplay());
        const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
        ASSERT_TRUE(window) << "the window opens although the sprites are missing";
        const TProgramWindow box = WaitForBox(*desktop, StartTimeout);
        ASSERT_TRUE(box) << "the first frame's failure is not reported";
        if (row.dismissFirst)
            desktop->Key(box, TKey::Return);
        desktop->RequestClose(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_TRUE(WaitForNoBox(*desktop, 1s));
    }
}

// At 120 dpi the text is 16 pixels high where the layout has 13 (13 * 120 / 96 = 16.25), so every
// size and place inside the window is 16/13 of the designed one, rounded half away from zero:
// the client area 801 x 509 becomes 986 x 626, the check box (176, 488, 217 x 17) becomes
// (217, 601, 267 x 21). The window's place and the page stay as designed.
using LargeTextTest = ProgramTest;

TEST_F(LargeTextTest, WindowAndCheckBoxGrowWithTheTextWhileThePageStaysAsDrawn)
{
    if (!Can(TCapability::LargeText) || !Can(TCapability::ScreenSampling))
        return;
    const TTestDesktop large = Target().LargeText(120);
    UseAssets();
    std::unique_ptr<TProcess> program = Start(large.Name());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(large.Name());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window) << "no window captioned exactly \"" << MainCaption << '"';
    const std::optional<TRect> clientArea = ExpectFixedWindow(*desktop, window, 986, 626);
    ASSERT_TRUE(clientArea.has_value());
    const TRect page = Offset(PageRect, *clientArea);
    const TRect box = Offset({217, 601, 217 + 267, 601 + 21}, *clientArea);
    const TColor face = desktop->WindowColour(window, *clientArea);
    const TBitmap first = PausedPage(*program, *desktop, window, page, face);
    EXPECT_GT(FindFrame(first), 0) << "the page at the client origin is not a page the frame step composed";
    ExpectCaptionInsideBox(*desktop, window, box, *clientArea, face);

    // The designed box's centre (284, 496) lies outside the scaled box: only the box where the
    // scaled layout puts it takes a click at its centre.
    const TBitmap unchecked = desktop->Screenshot(window, box);
    program->Resume();
    if (Can(TCapability::SyntheticInput))
        ExpectClicksToggleFlickerMode(*desktop, window, box, page, unchecked);

    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

} // namespace
