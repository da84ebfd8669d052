// torvani.exe under Wine, looked at from outside as the X11 build is: its window's caption,
// place and client size, the page on screen exactly a page the frame step composes, the check box,
// the exception box, how it ends, and the layout on a desktop with larger text.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "WineE2e.h"
#include "ui/TorvaniIcon.h"

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The 32 x 32 image in _NET_WM_ICON (width, height, then ARGB pixels, for each size given), or
// an empty bitmap.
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

TEST_F(WineProgramTest, WindowAsDesignedShowingComposedFrames)
{
    UseAssets();
    std::unique_ptr<TProcess> program = StartExe("torvani.exe");
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u) << "no window captioned exactly \"" << MainCaption << '"';
    const TXGeometry geometry = client.Geometry(window);
    EXPECT_EQ(geometry.Left, 358) << "the outer corner is the designed place";
    EXPECT_EQ(geometry.Top, 272);
    // Borders of one width and a caption bar above: the rest is the 801 x 509 client area.
    ASSERT_EQ((geometry.Width - 801) % 2, 0) << geometry.Width;
    const TRect clientArea = ClientIn(geometry, 801, 509);
    ASSERT_GT(clientArea.Left, 0) << "no border";
    ASSERT_GT(clientArea.Top, clientArea.Left) << "no caption bar";

    // The column right of the page and the band below it are the window colour; so is the whole
    // page area until the first frame is presented.
    const TColor face = WindowColour(client, window, clientArea);
    const TBitmap first = PausedPage(*program, client, window, Offset(PageRect, clientArea), face);
    const TBitmap column = client.Screenshot(window, Offset({800, 0, 801, 509}, clientArea));
    const TBitmap band = client.Screenshot(window, Offset({0, 475, 170, 509}, clientArea));
    EXPECT_EQ(std::count(column.Row(0), column.Row(0) + column.Height(), face), 509) << "the column right of the page";
    for (int y = 0; y < band.Height(); ++y)
        EXPECT_EQ(std::count(band.Row(y), band.Row(y) + 170, face), 170) << "the band below the page, row " << y;
    EXPECT_GT(FindFrame(first), 0) << "the page area is not a page the frame step composed";

    // The taskbar's window: our title and icon; the main window stays off the taskbar.
    EXPECT_TRUE(Contains(client.AtomProperty(window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    const std::vector<unsigned long> owner = client.CardinalProperty(window, "WM_TRANSIENT_FOR");
    ASSERT_EQ(owner.size(), 1u) << "the main window has no owner";
    EXPECT_EQ(client.Name(owner[0]), Title);
    EXPECT_FALSE(Contains(client.AtomProperty(owner[0], "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    const TBitmap expectedIcon = TorvaniIcon();
    for (TXWindow carrier : {window, static_cast<TXWindow>(owner[0])}) {
        const TBitmap icon = IconImage(client.CardinalProperty(carrier, "_NET_WM_ICON"), 32);
        ASSERT_EQ(icon.Width(), 32) << "no 32 x 32 icon";
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                wrong += icon.Row(y)[x] != (0xFF000000u | expectedIcon.Row(y)[x]);
        EXPECT_EQ(wrong, 0) << "icon pixels that are not ours";
    }

    program->Resume();
    EXPECT_TRUE(WaitForChange(client, window, Offset(PageRect, clientArea), first)) << "the animation stands still";
    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

TEST_F(WineProgramTest, CheckBoxSwitchesFlickerModeOnAndOffWhileTheAnimationGoesOn)
{
    UseAssets();
    std::unique_ptr<TProcess> program = StartExe("torvani.exe");
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    const TXGeometry geometry = client.Geometry(window);
    const TRect clientArea = ClientIn(geometry, 801, 509);
    const TRect page = Offset(PageRect, clientArea);
    const TRect box = Offset({176, 488, 176 + 217, 488 + 17}, clientArea);
    const int clickX = geometry.Left + (box.Left + box.Right) / 2;
    const int clickY = geometry.Top + (box.Top + box.Bottom) / 2;
    const TColor face = WindowColour(client, window, clientArea);

    const TBitmap before = PausedPage(*program, client, window, page, face);
    const TBitmap unchecked = client.Screenshot(window, box);
    const long frameBefore = FindFrame(before);
    ASSERT_GT(frameBefore, 0);
    program->Resume();

    client.Click(clickX, clickY);
    ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "the box did not take the click";
    const TBitmap flickering = client.Screenshot(window, page);
    EXPECT_TRUE(WaitForChange(client, window, page, flickering)) << "no frames in flicker mode";
    client.Click(clickX, clickY);
    ASSERT_TRUE(WaitForSame(client, window, box, unchecked)) << "the second click did not clear the box";

    // The pointer still over the box, so the keys go to the window: Escape closes nothing, Space
    // toggles the focused box.
    client.Key("Escape");
    client.Key("space");
    ASSERT_TRUE(WaitForChange(client, window, box, unchecked)) << "Space did not toggle the box";
    EXPECT_TRUE(program->Running()) << "Escape closed the main window";
    client.Key("space");
    ASSERT_TRUE(WaitForSame(client, window, box, unchecked));

    TBitmap now = client.Screenshot(window, page);
    ASSERT_TRUE(WaitForChange(client, window, page, now));
    program->Pause();
    const TBitmap after = client.Screenshot(window, page);
    EXPECT_GT(FindFrame(after), frameBefore) << "the frames did not go on from " << frameBefore;
    program->Resume();

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

TEST_F(WineProgramTest, StartUpFailureShowsOneBoxAndNoMainWindow)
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
        {"BG2.bmp not a bitmap, Escape", "BG2.bmp", false, Dismiss::Escape},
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
        std::unique_ptr<TProcess> program = StartExe("torvani.exe");
        const TXWindow box = WaitForBox(client, StartTimeout);
        ASSERT_NE(box, 0u) << "no exception box";
        EXPECT_EQ(ViewableWindowsNamed(client, MainCaption), 0);
        EXPECT_TRUE(program->Running()) << "the box must wait for the user";

        switch (row.dismiss) {
        case Dismiss::Return:
        case Dismiss::Escape:
            KeyTo(client, box, row.dismiss == Dismiss::Return ? "Return" : "Escape");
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
TEST_F(WineProgramTest, MainWindowCloseEndsTheProgramDespiteMissingSprites)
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
        std::unique_ptr<TProcess> program = StartExe("torvani.exe");
        const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
        ASSERT_NE(window, 0u) << "the window opens although the sprites are missing";
        const TXWindow box = WaitForBox(client, StartTimeout);
        ASSERT_NE(box, 0u) << "the first frame's failure is not reported";
        if (row.dismissFirst)
            KeyTo(client, box, "Return");
        client.SendDeleteWindow(window);
        EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
        EXPECT_TRUE(WaitForNoBox(client, 1s));
    }
}

// A desktop set for 120 pixels per inch, where the form's font is 16 pixels high instead of 13:
// the window and the check box grow by 16/13, the place and the page stay as designed.
class LargeTextTest : public WineProgramTest {
protected:
    void SetUp() override
    {
        WineProgramTest::SetUp();
        ASSERT_EQ(SetLogPixels(120), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(SetLogPixels(96), 0);
        WineProgramTest::TearDown();
    }
};

TEST_F(LargeTextTest, WindowAndCheckBoxGrowWithTheTextWhileThePageStaysAsDrawn)
{
    UseAssets();
    std::unique_ptr<TProcess> program = StartExe("torvani.exe");
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);
    const TXGeometry geometry = client.Geometry(window);
    EXPECT_EQ(geometry.Left, 358);
    EXPECT_EQ(geometry.Top, 272);
    ASSERT_EQ((geometry.Width - 986) % 2, 0) << "client width 986 expected in window width " << geometry.Width;
    const TRect clientArea = ClientIn(geometry, 986, 626);
    ASSERT_GT(clientArea.Left, 0);
    ASSERT_GT(clientArea.Top, clientArea.Left);
    const TColor face = WindowColour(client, window, clientArea);
    const TBitmap first = PausedPage(*program, client, window, Offset(PageRect, clientArea), face);
    EXPECT_GT(FindFrame(first), 0) << "the page at the client origin is not a page the frame step composed";

    // Only the box where the scaled layout puts it takes a click at its centre.
    const TRect box = Offset({217, 601, 217 + 267, 601 + 21}, clientArea);
    const TBitmap unchecked = client.Screenshot(window, box);
    program->Resume();
    client.Click(geometry.Left + (box.Left + box.Right) / 2, geometry.Top + (box.Top + box.Bottom) / 2);
    EXPECT_TRUE(WaitForChange(client, window, box, unchecked)) << "no box took a click at its scaled centre";

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

// The same frames of the same pictures, composed by both builds, are the same files.
TEST_F(WineProgramTest, DumpedPagesAreByteIdenticalToTheLinuxBuilds)
{
    UseAssets();
    const std::string args = " --frames 3200 --dump 1,2,3,36,801,1601,3200 --out ";
    const std::string linuxRun = "cd '" + dir_.string() + "' && '" + ProgramPath("torvani-frames") + "'" + args +
                              "linux > linux.txt";
    const std::string windowsRun = "cd '" + dir_.string() + "' && " + TORVANI_WINE_RUN + " '" +
                                WindowsProgramPath("torvani-frames.exe") + "'" + args + "windows > windows.txt";
    ASSERT_EQ(std::system(linuxRun.c_str()), 0);
    ASSERT_EQ(std::system(windowsRun.c_str()), 0);
    float seconds = 0, fps = 0;
    EXPECT_EQ(std::sscanf(Slurp(dir_ / "windows.txt").c_str(), "frames 3200 seconds %f fps %f", &seconds, &fps), 2)
        << Slurp(dir_ / "windows.txt");
    for (int frame : {1, 2, 3, 36, 801, 1601, 3200}) {
        SCOPED_TRACE(frame);
        const std::string name = "frame-" + std::to_string(frame) + ".bmp";
        const std::string fromLinux = Slurp(dir_ / "linux" / name);
        ASSERT_EQ(fromLinux.size(), 14u + 40u + 800u * 3u * 475u);
        EXPECT_TRUE(Slurp(dir_ / "windows" / name) == fromLinux) << name << " differs";
    }
}

} // namespace
