// What a window manager and the tools on a desktop read from the main window, and what a user
// sees of its check box: names every reader can decode, decorations without a maximize box, and
// a caption that fits its box.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "XServer.h"

namespace {

// The Motif window manager hints, as window managers read them: flags, functions, decorations.
enum : unsigned long { HasFunctions = 1, HasDecorations = 2 };
enum : unsigned long { FuncAll = 1, FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32 };
enum : unsigned long {
    DecorAll = 1,
    DecorBorder = 2,
    DecorResizeHandle = 4,
    DecorTitle = 8,
    DecorMenu = 16,
    DecorMinimize = 32,
    DecorMaximize = 64
};

TEST_F(ProgramTest, NamesAndDecorationsAreStoredForEveryReader)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, StartTimeout);
    ASSERT_NE(window, 0u);

    // Tools that read only the ICCCM names decode them by their encoding; Latin-1 cannot hold
    // Cyrillic, so the encoding must be one that can.
    struct Name {
        const char* property;
        const std::string& text;
    };
    for (const Name& name : {Name{"WM_NAME", MainCaption}, Name{"WM_ICON_NAME", Title}}) {
        SCOPED_TRACE(name.property);
        const std::optional<TXText> text = client.WmText(window, name.property);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->Encoding, "COMPOUND_TEXT");
        EXPECT_EQ(text->Text, name.text);
    }
    EXPECT_EQ(client.TextProperty(window, "_NET_WM_NAME"), MainCaption);
    EXPECT_EQ(client.TextProperty(window, "_NET_WM_ICON_NAME"), Title);

    const std::vector<unsigned long> motif = client.CardinalProperty(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    const unsigned long flags = motif[0], functions = motif[1], decorations = motif[2];
    EXPECT_EQ(flags & (HasFunctions | HasDecorations), HasFunctions | HasDecorations);
    // With the "all" bit set the others would be taken away instead of given.
    EXPECT_EQ(functions & FuncAll, 0u);
    EXPECT_EQ(functions & (FuncMove | FuncMinimize | FuncClose), FuncMove | FuncMinimize | FuncClose);
    EXPECT_EQ(functions & (FuncResize | FuncMaximize), 0u);
    EXPECT_EQ(decorations & DecorAll, 0u);
    EXPECT_EQ(decorations & (DecorBorder | DecorTitle | DecorMenu | DecorMinimize),
              DecorBorder | DecorTitle | DecorMenu | DecorMinimize);
    EXPECT_EQ(decorations & (DecorResizeHandle | DecorMaximize), 0u);

    client.SendDeleteWindow(window);
    EXPECT_EQ(program->WaitForExit(EndTimeout), std::optional<int>(0));
}

TEST_F(ProgramTest, CheckBoxCaptionFitsInsideItsBox)
{
    UseAssets();
    std::unique_ptr<TProcess> program = Start(TestDisplay());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    ExpectCaptionInsideBox(*desktop, window, TRect{176, 488, 176 + 217, 488 + 17}, TRect{0, 0, 801, 509}, clBtnFace);
    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

} // namespace
