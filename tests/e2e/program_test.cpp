// The real program, started in a folder of its own on the virtual X server and looked at from
// outside: its window, what the screen shows, its check box, the exception box and how it ends.
#include <algorithm>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace {

int CountPixels(const TBitmap& bitmap, TColor color)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        count += static_cast<int>(std::count(bitmap.Row(y), bitmap.Row(y) + bitmap.Width(), color));
    return count;
}

// With shared memory the page goes out with XShmPutImage; on a server without the extension,
// as on a remote display, through fl_draw_image. The screen must show the same either way.
using PresentedPage = SharedMemoryOrNot;

TEST_P(PresentedPage, WindowAsDesignedShowingComposedFrames)
{
    const std::string display = Display();
    UseAssets();
    std::unique_ptr<TProcess> program = Start(display);
    TXClient client(display);
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u) << "no window captioned exactly \"" << MainCaption << '"';
    const TBitmap first = PausedPage(*program, client, window);

    ExpectFixedWindow(client, window, 801, 509);

    const std::vector<unsigned long> icon = client.CardinalProperty(window, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    EXPECT_EQ(client.TextProperty(window, "_NET_WM_ICON_NAME"), Title);

    EXPECT_EQ(CountPixels(first, clFuchsia), 0) << "a colour key reached the screen";
    const long frame = FindFrame(first);
    EXPECT_GT(frame, 0) << "the page area is not a page the frame step composed";

    program->Resume();
    EXPECT_TRUE(WaitForChange(client, window, PageRect, first)) << "the animation stands still";

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Presentation, PresentedPage, ::testing::Values(true, false), SharedMemoryOrNotName);

TEST_F(ProgramTest, CheckBoxSwitchesFlickerModeOnAndOffWhileTheAnimationGoesOn)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    const TXGeometry geometry = client.Geometry(window);
    const TRect box{176, 488, 176 + 217, 488 + 17};
    const int clickX = geometry.Left + (box.Left + box.Right) / 2;
    const int clickY = geometry.Top + (box.Top + box.Bottom) / 2;

    const TBitmap before = PausedPage(*program, client, window);
    const TBitmap unchecked = client.Screenshot(window, box);
    const long frameBefore = FindFrame(before);
    ASSERT_GT(frameBefore, 0);
    program->Resume();

    client.Click(clickX, clickY);
    ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "the box did not take the click";
    const TBitmap flickering = client.Screenshot(window, PageRect);
    EXPECT_TRUE(WaitForChange(client, window, PageRect, flickering)) << "no frames in flicker mode";

    client.Click(clickX, clickY);
    ASSERT_TRUE(WaitForSame(client, window, box, unchecked)) << "the second click did not clear the box";

    // Space toggles the focused box too; the Escape before it must not close the main window.
    client.Focus(window);
    client.Key("Escape");
    client.Key("space");
    ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "Space did not toggle the box";
    EXPECT_TRUE(program->Running()) << "Escape closed the main window";
    client.Key("space");
    ASSERT_TRUE(WaitForSame(client, window, box, unchecked));
    // After the erase that hiding the page makes, block copies again: two changes in a row.
    TBitmap now = client.Screenshot(window, PageRect);
    ASSERT_TRUE(WaitForChange(client, window, PageRect, now));
    now = client.Screenshot(window, PageRect);
    ASSERT_TRUE(WaitForChange(client, window, PageRect, now));

    program->Pause();
    const TBitmap after = client.Screenshot(window, PageRect);
    const long frameAfter = FindFrame(after);
    EXPECT_GT(frameAfter, frameBefore) << "the frames did not go on from " << frameBefore;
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
        const TXWindow box = client.WaitForWindow(Title, StartTimeout);
        ASSERT_NE(box, 0u) << "no exception box";
        EXPECT_EQ(ViewableWindowsNamed(client, Title), 1);
        EXPECT_EQ(ViewableWindowsNamed(client, MainCaption), 0);
        EXPECT_TRUE(program->Running()) << "the box must wait for the user";

        switch (row.dismiss) {
        case Dismiss::Return:
        case Dismiss::Escape:
            client.Focus(box);
            client.Key(row.dismiss == Dismiss::Return ? "Return" : "Escape");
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
        const TXWindow box = client.WaitForWindow(Title, StartTimeout);
        ASSERT_NE(box, 0u) << "the first frame's failure is not reported";
        if (row.dismissFirst) {
            client.Focus(box);
            client.Key("Return");
        }
        client.SendDeleteWindow(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_TRUE(client.WaitForNoWindow(Title, 1s));
    }
}

} // namespace
