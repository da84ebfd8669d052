// What Wayland leaves to the program itself: it has no modal dialogs, so while the exception box
// is up the program keeps the main window's input from it; and the keyboard's focus, which the
// program keeps for its own check boxes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "WaitUntil.h"
#include "WestonTarget.h"
#include "WestonUser.h"

namespace {

const TRect CheckBoxRect{176, 488, 176 + 217, 488 + 17};

using WestonProgramTest = ProgramTest;

// The same click on the check box toggles it with no box up, and does nothing while the box that
// every frame's missing sprites bring up is there; the main window's close still ends the program.
TEST_F(WestonProgramTest, WhileTheBoxIsUpTheMainWindowTakesNoClick)
{
    struct Row {
        const char* what;
        bool spritesMissing;
    };
    for (const Row& row : {Row{"no box", false}, Row{"box up", true}}) {
        SCOPED_TRACE(row.what);
        UseAssets();
        if (row.spritesMissing) {
            Remove("UnitR.bmp");
            Remove("UnitL.bmp");
        }
        std::unique_ptr<TProcess> program = Start(TestDisplay());
        TWestonConnection desktop(TestWeston(), TestProtocolDump());
        const TProgramWindow window = desktop.WaitForWindow(MainCaption, StartTimeout);
        ASSERT_TRUE(window);
        const std::optional<TRect> clientArea = desktop.ClientArea(window, 801, 509);
        ASSERT_TRUE(clientArea.has_value());
        const TRect box = Offset(CheckBoxRect, *clientArea);
        if (row.spritesMissing) {
            ASSERT_TRUE(WaitForBox(desktop, StartTimeout)) << "the first frame's failure is not reported";
            desktop.Reveal(window, box);
        }
        const TBitmap unchecked = desktop.Screenshot(window, box);

        ClickInside(desktop, window, box);
        if (row.spritesMissing) {
            EXPECT_FALSE(WaitForChange(desktop, window, box, unchecked, 1s)) << "the click under the box toggled it";
            EXPECT_EQ(ViewableWindowsNamed(desktop, Title), 1) << "the box is to stay up";
        } else {
            EXPECT_TRUE(WaitForChange(desktop, window, box, unchecked)) << "the click did not toggle the box";
        }
        ExpectCloseEndsTheProgram(desktop, window, *program);
        EXPECT_TRUE(WaitForNoBox(desktop, 1s));
    }
}

// Tab moves the focus to the next visible check box, which is the same one where it is the only
// one: Space after each Tab still toggles it.
TEST_F(WestonProgramTest, TabKeepsTheFocusOnTheOnlyCheckBox)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    TWestonConnection desktop(TestWeston(), TestProtocolDump());
    const TProgramWindow window = desktop.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    const std::optional<TRect> clientArea = desktop.ClientArea(window, 801, 509);
    ASSERT_TRUE(clientArea.has_value());
    const TRect box = Offset(CheckBoxRect, *clientArea);
    const TBitmap unchecked = desktop.Screenshot(window, box);

    desktop.Key(window, "Tab");
    desktop.Key(window, "space");
    ASSERT_TRUE(WaitForChange(desktop, window, box, unchecked)) << "Space after Tab did not toggle the box";
    desktop.Key(window, "Tab");
    desktop.Key(window, "Tab");
    desktop.Key(window, "space");
    EXPECT_TRUE(WaitForSame(desktop, window, box, unchecked)) << "Space after two Tabs did not clear the box";
    ExpectCloseEndsTheProgram(desktop, window, *program);
}

// The box is the main window's child, so weston keeps it over its parent: a click on the main
// window, below another program's window, brings the box up over that window too, where it would
// otherwise raise the main window alone.
TEST_F(WestonProgramTest, TheBoxIsTheMainWindowsChild)
{
    UseAssets();
    Remove("UnitR.bmp");
    Remove("UnitL.bmp");
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    TWestonConnection desktop(TestWeston(), TestProtocolDump());
    const TProgramWindow window = desktop.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    const TProgramWindow box = WaitForBox(desktop, StartTimeout);
    ASSERT_TRUE(box) << "the first frame's failure is not reported";
    std::unique_ptr<TProcess> other =
        Target().Start(std::filesystem::path(AssetPath("BG1.bmp")).parent_path(), TestDisplay(), {}, {});
    ASSERT_TRUE(WaitUntil([&] { return desktop.ShownWindows(MainCaption).size() == 2; }, StartTimeout));
    const std::vector<TProgramWindow> mains = desktop.ShownWindows(MainCaption);
    const TProgramWindow otherWindow = mains.front() == window ? mains.back() : mains.front();

    const std::optional<TRect> clientArea = desktop.ClientArea(window, 801, 509);
    ASSERT_TRUE(clientArea.has_value());
    // Where weston put the windows, a point of the page that neither the box nor the other window
    // covers, shadows and title bars too; where there is none, the click drags them off first.
    const TRect page = Offset(PageRect, *clientArea);
    const TRect outer = desktop.Bounds(window);
    const std::vector<TToplevelView> views = TestWeston().Toplevels();
    int x = page.Left + 20, y = page.Top + 20;
    bool found = false;
    for (int py = page.Top + 10; py < page.Bottom - 10 && !found; py += 20)
        for (int px = page.Left + 10; px < page.Right - 10 && !found; px += 20) {
            found = true;
            for (const TToplevelView& view : views) {
                if (view.Id == window.Id())
                    break;
                const TRect over{view.Area.Left - ShadowMargin, view.Area.Top - TitleBarHeight - ShadowMargin,
                                 view.Area.Right + ShadowMargin, view.Area.Bottom + ShadowMargin};
                found = found && !(outer.Left + px >= over.Left && outer.Left + px < over.Right &&
                                   outer.Top + py >= over.Top && outer.Top + py < over.Bottom);
            }
            if (found)
                x = px, y = py;
        }
    desktop.Click(window, x, y);
    const auto order = [&] {
        std::vector<std::uint64_t> ids;
        for (const TToplevelView& view : TestWeston().Toplevels())
            ids.push_back(view.Id);
        return ids;
    };
    std::vector<std::uint64_t> stacked;
    const bool boxOnTop = WaitUntil(
        [&] {
            stacked = order();
            return !stacked.empty() && stacked.front() == box.Id();
        },
        2s);
    EXPECT_TRUE(boxOnTop) << "the click on the main window did not bring its box up first";
    const auto at = [&](TProgramWindow w) { return std::find(stacked.begin(), stacked.end(), w.Id()) - stacked.begin(); };
    EXPECT_LT(at(box), at(otherWindow)) << "the box stayed under the other program's window";
    ExpectCloseEndsTheProgram(desktop, window, *program);
    ExpectCloseEndsTheProgram(desktop, otherWindow, *other);
}

} // namespace
