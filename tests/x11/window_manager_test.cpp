// The program as a new user meets it: under a real window manager (openbox), which reparents the
// window into a frame of its own and decides from the window's hints what the user may do to it.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "XTarget.h"

namespace {

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Polls a 32-bit property until it has at least `count` items.
std::vector<unsigned long> WaitForProperty(TXClient& client, TXWindow window, const std::string& name,
                                           std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<unsigned long> values = client.CardinalProperty(window, name);
    while (values.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        values = client.CardinalProperty(window, name);
    }
    return values;
}

class WindowManagerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        server_ = std::make_unique<TXServer>();
        client_ = std::make_unique<TXClient>(server_->Display());
        wm_ = std::make_unique<TProcess>("openbox", std::vector<std::string>{"--sm-disable"}, dir_.string(),
                                         server_->Display());
        ASSERT_TRUE(client_->WaitForWindowManager(10s)) << "openbox did not start (Debian package: openbox)";
    }

    std::unique_ptr<TXServer> server_;
    std::unique_ptr<TXClient> client_;
    std::unique_ptr<TProcess> wm_;
};

TEST_F(WindowManagerTest, FramedAtItsPlaceAllowingCloseAndMinimizeButNotMaximize)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(server_->Display());
    TXClient& client = *client_;
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);

    // left, right, top, bottom: what the frame adds around the client area.
    const std::vector<unsigned long> extents = WaitForProperty(client, window, "_NET_FRAME_EXTENTS", 4, 5s);
    ASSERT_EQ(extents.size(), 4u) << "openbox did not frame the window";
    EXPECT_GT(extents[2], extents[3]) << "no title bar above the window";
    ASSERT_FALSE(WaitForProperty(client, window, "_NET_WM_ALLOWED_ACTIONS", 1, 5s).empty());

    // What openbox offers is read from its own list, not from the frame's pixels: in its default
    // title layout (icon, caption, minimize, maximize, close) it keeps the maximize button's place
    // while the minimize button stands between it and the caption, and draws it as disabled,
    // which some themes (Debian's default, Clearlooks, among them) draw as they draw a live one.
    const std::vector<std::string> actions = client.AtomProperty(window, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* allowed : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MOVE"})
        EXPECT_TRUE(Has(actions, allowed)) << allowed;
    for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(Has(actions, refused)) << refused;

    // The layout places the frame's outer corner, so the client area sits inside it.
    const TXGeometry geometry = client.Geometry(window);
    EXPECT_EQ(geometry.Left, 358 + static_cast<int>(extents[0]));
    EXPECT_EQ(geometry.Top, 272 + static_cast<int>(extents[2]));
    EXPECT_EQ(geometry.Width, 801);
    EXPECT_EQ(geometry.Height, 509);
    EXPECT_EQ(client.TextProperty(window, "_NET_WM_VISIBLE_NAME"), MainCaption);
    EXPECT_EQ(client.TextProperty(window, "_NET_WM_VISIBLE_ICON_NAME"), Title);
    ExpectCaptionInsideBox(*Connect(server_->Display()), ProgramWindowOf(window),
                           TRect{176, 488, 176 + 217, 488 + 17}, TRect{0, 0, 801, 509}, clBtnFace);

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

} // namespace
