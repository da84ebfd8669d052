// The real program of either build, started in a folder of its own on a virtual X server and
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

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The image of that size in _NET_WM_ICON (width, height, then ARGB pixels, for each size given),
// or an empty bitmap.
TBitmap IconImage(const std::vector<unsigned long>& property, int size)
{
    for (std::size_t at = 0; at + 2 <= property.size();) {
        const unsigned long width = property[at], height = property[at + 1];
        const std::size_t pixels = width * height;
        if (at + 2 + pixels > property.size())
            break;
        if (width == static_cast<unsigned long>(size) && height == static_cast<unsigned long>(size)) {
            TBitmap image(size, size);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    image.Row(y)[x] = static_cast<std::uint32_t>(property[at + 2 + y * size + x]);
            return image;
        }
        at += 2 + pixels;
    }
    return {};
}

void ExpectOurIcon(TXClient& client, TXWindow window)
{
    const TBitmap icon = IconImage(client.CardinalProperty(window, "_NET_WM_ICON"), 32);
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
void ExpectWindowColourAroundThePage(TXClient& client, TXWindow window, const TRect& clientArea, TColor face)
{
    const TBitmap column = client.Screenshot(window, Offset({800, 0, 801, 509}, clientArea));
    const TBitmap band = client.Screenshot(window, Offset({0, 475, 170, 509}, clientArea));
    int wrong = 0;
    for (int y = 0; y < column.Height(); ++y)
        wrong += column.Row(y)[0] != face;
    EXPECT_EQ(wrong, 0) << "pixels of the column right of the page";
    wrong = 0;
    for (int y = 0; y < band.Height(); ++y)
        wrong += band.Width() - static_cast<int>(std::count(band.Row(y), band.Row(y) + band.Width(), face));
    EXPECT_EQ(wrong, 0) << "pixels of the band below the page";
}

class PresentedPage : public ProgramTest, public ::testing::WithParamInterface<TServerKind> {};

TEST_P(PresentedPage, WindowAsDesignedShowingComposedFrames)
{
    std::unique_ptr<TXServer> ownServer;
    std::string display = TestDisplay();
    if (!GetParam().args.empty()) {
        ownServer = std::make_unique<TXServer>(GetParam().args);
        display = ownServer->Display();
    }
    UseAssets();
    std::unique_ptr<TProcess> program = Start(display);
    TXClient client(display);
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u) << "no window captioned exactly \"" << MainCaption << '"';
    const std::optional<TRect> clientArea = ExpectFixedWindow(client, window, 801, 509);
    ASSERT_TRUE(clientArea.has_value());
    const TRect page = Offset(PageRect, *clientArea);

    // The whole page area shows the window colour until the first frame is presented.
    const TColor face = Target().WindowColour(client, window, *clientArea);
    const TBitmap first = PausedPage(*program, client, window, page, face);
    ExpectWindowColourAroundThePage(client, window, *clientArea, face);
    EXPECT_EQ(CountPixels(first, clFuchsia), 0) << "a colour key reached the screen";
    EXPECT_GT(FindFrame(first), 0) << "the page area is not a page the frame step composed";

    // The taskbar's window carries our title and icon; a main window that is not it stays off
    // the taskbar.
    const TXWindow taskbar = Target().TaskbarWindow(client, window);
    ASSERT_NE(taskbar, 0u) << "nothing for the taskbar to show";
    const std::optional<TXText> iconName = client.WmText(taskbar, "WM_ICON_NAME");
    ASSERT_TRUE(iconName.has_value());
    EXPECT_EQ(iconName->Text, Title);
    EXPECT_FALSE(Contains(client.AtomProperty(taskbar, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    if (taskbar != window) {
        EXPECT_TRUE(Contains(client.AtomProperty(window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    }
    ExpectOurIcon(client, window);
    ExpectOurIcon(client, taskbar);

    program->Resume();
    EXPECT_TRUE(WaitForChange(client, window, page, first)) << "the animation stands still";

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Presentation, PresentedPage, ::testing::ValuesIn(Target().PresentationServers()),
                         [](const ::testing::TestParamInfo<TServerKind>& info) { return info.param.name; });

TEST_F(ProgramTest, CheckBoxSwitchesFlickerModeOnAndOffWhileTheAnimationGoesOn)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    const std::optional<TRect> clientArea = Target().ClientArea(client.Geometry(window), 801, 509);
    ASSERT_TRUE(clientArea.has_value());
    const TRect page = Offset(PageRect, *clientArea);
    const TRect box = Offset(CheckBoxRect, *clientArea);
    const TColor face = Target().WindowColour(client, window, *clientArea);

    const TBitmap before = PausedPage(*program, client, window, page, face);
    const TBitmap unchecked = client.Screenshot(window, box);
    const long frameBefore = FindFrame(before);
    ASSERT_GT(frameBefore, 0);
    program->Resume();
    ExpectClicksToggleFlickerMode(client, window, box, page, unchecked);
    if (HasFatalFailure())
        return;

    // Space toggles the focused box too; the Escape before it must not close the main window.
    Target().Key(client, window, "Escape");
    Target().Key(client, window, "space");
    ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "Space did not toggle the box";
    EXPECT_TRUE(program->Running()) << "Escape closed the main window";
    Target().Key(client, window, "space");
    ASSERT_TRUE(WaitForSame(client, window, box, unchecked));
    // After the erase that hiding the page makes, block copies again: two changes in a row.
    TBitmap now = client.Screenshot(window, page);
    ASSERT_TRUE(WaitForChange(client, window, page, now));
    now = client.Screenshot(window, page);
    ASSERT_TRUE(WaitForChange(client, window, page, now));

    program->Pause();
    const TBitmap after = client.Screenshot(window, page);
    EXPECT_GT(FindFrame(after), frameBefore) << "the frames did not go on from " << frameBefore;
    program->Resume();

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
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
    TXClient client(TestDisplay());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UseAssets();
        if (row.missing)
            Remove(row.file);
        else
            WriteText(row.file);
        std::unique_ptr<TProcess> program = Start(TestDisplay());
        const TXWindow box = WaitForBox(client, StartTimeout);
        ASSERT_NE(box, 0u) << "no exception box";
        EXPECT_EQ(ViewableWindowsNamed(client, Title), 1);
        EXPECT_EQ(ViewableWindowsNamed(client, MainCaption), 0);
        EXPECT_TRUE(program->Running()) << "the box must wait for the user";
        // As xprop and window managers that read only the ICCCM names decode them.
        for (const char* property : {"WM_NAME", "WM_ICON_NAME"}) {
            const std::optional<TXText> name = client.WmText(box, property);
            ASSERT_TRUE(name.has_value()) << property;
            EXPECT_EQ(name->Encoding, "COMPOUND_TEXT") << property;
            EXPECT_EQ(name->Text, Title) << property;
        }

        switch (row.dismiss) {
        case Dismiss::Return:
        case Dismiss::Escape:
            Target().Key(client, box, row.dismiss == Dismiss::Return ? "Return" : "Escape");
            break;
        case Dismiss::CloseBox:
            client.SendDeleteWindow(box);
            break;
        }
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_EQ(ViewableWindowsNamed(client, MainCaption), 0) << "the main window was never to be shown";
    }
}

// Every frame fails at its first sprite spawn, so the box is back as soon as it is dismissed:
// the main window's close must end the program whether a box is open at that moment or not.
TEST_F(ProgramTest, MainWindowCloseEndsTheProgramDespiteMissingSprites)
{
    struct Row {
        const char* what;
        bool dismissFirst;
    };
    const Row rows[] = {{"box open", false}, {"box just dismissed", true}};
    TXClient client(TestDisplay());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UseAssets();
        Remove("UnitR.bmp");
        Remove("UnitL.bmp");
        std::unique_ptr<TProcess> program = Start(TestDisplay());
        const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
        ASSERT_NE(window, 0u) << "the window opens although the sprites are missing";
        const TXWindow box = WaitForBox(client, StartTimeout);
        ASSERT_NE(box, 0u) << "the first frame's failure is not reported";
        if (row.dismissFirst)
            Target().Key(client, box, "Return");
        client.SendDeleteWindow(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_TRUE(WaitForNoBox(client, 1s));
    }
}

// At 120 dpi the text is 16 pixels high where the layout has 13 (13 * 120 / 96 = 16.25), so every
// size and place inside the window is 16/13 of the designed one, rounded half away from zero:
// the client area 801 x 509 becomes 986 x 626, the check box (176, 488, 217 x 17) becomes
// (217, 601, 267 x 21). The window's place and the page stay as designed.
using LargeTextTest = ProgramTest;

TEST_F(LargeTextTest, WindowAndCheckBoxGrowWithTheTextWhileThePageStaysAsDrawn)
{
    const TLargeTextDesktop desktop = Target().LargeText(120);
    UseAssets();
    std::unique_ptr<TProcess> program = Start(desktop.Display());
    TXClient client(desktop.Display());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u) << "no window captioned exactly \"" << MainCaption << '"';
    const std::optional<TRect> clientArea = ExpectFixedWindow(client, window, 986, 626);
    ASSERT_TRUE(clientArea.has_value());
    const TRect page = Offset(PageRect, *clientArea);
    const TRect box = Offset({217, 601, 217 + 267, 601 + 21}, *clientArea);
    const TColor face = Target().WindowColour(client, window, *clientArea);
    const TBitmap first = PausedPage(*program, client, window, page, face);
    EXPECT_GT(FindFrame(first), 0) << "the page at the client origin is not a page the frame step composed";
    ExpectCaptionInsideBox(client, window, box, *clientArea, face);

    // The designed box's centre (284, 496) lies outside the scaled box: only the box where the
    // scaled layout puts it takes a click at its centre.
    const TBitmap unchecked = client.Screenshot(window, box);
    program->Resume();
    ExpectClicksToggleFlickerMode(client, window, box, page, unchecked);

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

} // namespace
