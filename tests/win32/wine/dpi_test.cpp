// Only the Windows build can show these. Desktops set for larger text on the test's 1280 x 1024
// screen: the form's font is 16, 20 and 26 pixels high instead of 13 at 120, 144 and 192 pixels
// per inch, and the window and the check box grow by that ratio while the page stays as drawn.
// The window keeps its designed place where it fits and otherwise moves just enough to be on the
// screen, or to its corner when it is larger. And the tools take their arguments in UTF-8.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "WineE2e.h"

namespace {

struct DpiCase {
    int dpi;
    int clientWidth, clientHeight;
    TRect box; // the scaled check box, as far as its designed width goes
};

class DpiTest : public ProgramTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(DpiTest, WindowGrowsWithTheTextOnTheScreenWhileThePageStaysAsDrawn)
{
    const DpiCase& c = GetParam();
    const TTestDesktop large = Target().LargeText(c.dpi);
    UseAssets();
    std::unique_ptr<TProcess> program = Start(large.Name());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(large.Name());
    const TRect screen = desktop->Screen();
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    const TRect bounds = desktop->Bounds(window);
    const std::optional<TRect> clientArea = desktop->ClientArea(window, c.clientWidth, c.clientHeight);
    ASSERT_TRUE(clientArea.has_value()) << "client area " << c.clientWidth << " x " << c.clientHeight
                                        << " expected in a window of " << bounds.Width() << " x " << bounds.Height();
    if (bounds.Width() <= screen.Width() && bounds.Height() <= screen.Height()) {
        EXPECT_EQ(bounds.Left, std::min(358, screen.Width() - bounds.Width()));
        EXPECT_EQ(bounds.Top, std::min(272, screen.Height() - bounds.Height()));
    } else {
        EXPECT_EQ(bounds.Left, 0) << "larger than the screen: at its corner";
        EXPECT_EQ(bounds.Top, 0);
    }
    const TColor face = desktop->WindowColour(window, *clientArea);
    const TBitmap first = PausedPage(*program, *desktop, window, Offset(PageRect, *clientArea), face);
    EXPECT_GT(FindFrame(first), 0) << "the page at the client origin is not a page the frame step composed";

    // Only the box where the scaled layout puts it takes a click at its centre, where the screen
    // shows it.
    const TRect box = Offset(c.box, *clientArea);
    program->Resume();
    if (bounds.Top + box.Bottom <= screen.Height()) {
        const TBitmap unchecked = desktop->Screenshot(window, box);
        ClickInside(*desktop, window, box);
        EXPECT_TRUE(WaitForChange(*desktop, window, box, unchecked)) << "no box took a click at its scaled centre";
    }
    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

INSTANTIATE_TEST_SUITE_P(LargerText, DpiTest,
                         ::testing::Values(DpiCase{120, 986, 626, {217, 601, 217 + 267, 601 + 21}},
                                           DpiCase{144, 1232, 783, {271, 751, 271 + 334, 751 + 26}},
                                           DpiCase{192, 1602, 1018, {352, 976, 352 + 434, 976 + 34}}),
                         [](const auto& info) { return std::to_string(info.param.dpi) + "dpi"; });

// The manifest makes UTF-8 the code page the tools' arguments arrive in: a Cyrillic name names
// the file, in and out, and the picture converts as the Linux build converts it.
TEST_F(ProgramTest, ToolsTakeTheirArgumentsInUtf8)
{
    std::filesystem::copy_file(AssetPath("UnitR.bmp"), dir_ / u8"Торвани.bmp");
    const std::string windowsRun = "cd '" + dir_.string() + "' && " + TORVANI_WINE_RUN + " '" +
                                   WindowsProgramPath("torvani-bmp.exe") + "' Торвани.bmp Рисунок.ppm";
    const std::string linuxRun = "cd '" + dir_.string() + "' && '" + ProgramPath("torvani-bmp") +
                                 "' Торвани.bmp linux.ppm";
    ASSERT_EQ(std::system(windowsRun.c_str()), 0);
    ASSERT_EQ(std::system(linuxRun.c_str()), 0);
    ASSERT_FALSE(Slurp(dir_ / "linux.ppm").empty());
    EXPECT_TRUE(Slurp(dir_ / u8"Рисунок.ppm") == Slurp(dir_ / "linux.ppm"));
}

} // namespace
