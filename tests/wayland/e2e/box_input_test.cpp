// What Wayland leaves to the program itself: it has no modal dialogs, so while the exception box
// is up the program keeps the main window's input from it; and the keyboard's focus, which the
// program keeps for its own check boxes.
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "WestonTarget.h"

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

} // namespace
