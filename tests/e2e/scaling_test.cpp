// The program on a desktop that asks for larger text: the window and its check box grow with the
// text height, while the window's place and the page stay as designed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace {

// Xvfb of its own, whose root window carries the resources xrdb would load for a 120 dpi desktop.
// The program reads them when it opens the display, so they are in place before it starts. The
// screen is as large as such desktops have: on the usual 1280 one the grown window would not fit
// at its place, and FLTK would move it left to keep it on the screen.
class LargeTextTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        server_ = std::make_unique<TXServer>(std::vector<std::string>{"-screen", "0", "1920x1200x24"});
        client_ = std::make_unique<TXClient>(server_->Display());
        client_->SetTextProperty(client_->Root(), "RESOURCE_MANAGER", "Xft.dpi:\t120\n");
        ASSERT_EQ(client_->TextProperty(client_->Root(), "RESOURCE_MANAGER"), "Xft.dpi:\t120\n");
    }

    std::unique_ptr<TXServer> server_;
    std::unique_ptr<TXClient> client_;
};

// At 120 dpi the text is 16 pixels high where the layout has 13 (13 * 120 / 96 = 16.25), so every
// size and place inside the window is 16/13 of the designed one, rounded half away from zero:
// the client area 801 x 509 becomes 986 x 626, the check box (176, 488, 217 x 17) becomes
// (217, 601, 267 x 21).
TEST_F(LargeTextTest, WindowAndCheckBoxGrowWithTheTextWhileThePageStaysAsDrawn)
{
    const TRect scaledBox{217, 601, 217 + 267, 601 + 21};
    UseAssets();
    std::unique_ptr<TProcess> program = Start(server_->Display());
    TXClient& client = *client_;
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u) << "no window captioned exactly \"" << MainCaption << '"';
    const TBitmap first = PausedPage(*program, client, window);

    ExpectFixedWindow(client, window, 986, 626);
    // The screenshots below must lie inside the window.
    const TXGeometry geometry = client.Geometry(window);
    ASSERT_EQ(geometry.Width, 986);
    ASSERT_EQ(geometry.Height, 626);

    EXPECT_GT(FindFrame(first), 0) << "the page area at the client origin is not a page the frame step composed";
    ExpectCaptionInsideBox(client, window, scaledBox);

    // The designed box's centre (284, 496) lies outside the scaled box: only the box where the
    // scaled layout puts it takes this click.
    const int clickX = geometry.Left + (scaledBox.Left + scaledBox.Right) / 2;
    const int clickY = geometry.Top + (scaledBox.Top + scaledBox.Bottom) / 2;
    const TBitmap unchecked = client.Screenshot(window, scaledBox);
    program->Resume();
    client.Click(clickX, clickY);
    EXPECT_TRUE(WaitForChange(client, window, scaledBox, unchecked)) << "no box took a click at its scaled centre";
    const TBitmap flickering = client.Screenshot(window, PageRect);
    EXPECT_TRUE(WaitForChange(client, window, PageRect, flickering)) << "no frames in flicker mode";
    client.Click(clickX, clickY);
    EXPECT_TRUE(WaitForSame(client, window, scaledBox, unchecked)) << "the second click did not clear the box";

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

} // namespace
