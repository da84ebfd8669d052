// The exception box on Win32, where the test can read it from its controls: the message and the
// stop icon it shows, over the main window that owns it, both for a failing frame and for the
// start-up failure of a missing background. How it stops the frames and goes is in tests/window/.
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FailingFramesFixture.h"
#include "SceneFixture.h"
#include "Win32Windows.h"
#include "ui/Unit2.h"

namespace {

// The text the box shows: its static control that holds text rather than the icon.
std::wstring BoxText(HWND box)
{
    for (HWND child = FindChild(box, L"Static"); child != nullptr;
         child = FindWindowExW(box, child, L"Static", nullptr))
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            return Text(child);
    return L"<none>";
}

bool ShowsStopIcon(HWND box)
{
    for (HWND child = FindChild(box, L"Static"); child != nullptr;
         child = FindWindowExW(box, child, L"Static", nullptr))
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == LoadIconW(nullptr, IDI_HAND);
    return false;
}

TEST_F(ExceptionBoxTest, ShowsTheMessageAndTheStopIconOverTheFormThatFailed)
{
    HWND form = nullptr, box = nullptr, owner = nullptr;
    std::wstring text;
    bool stopIcon = false;
    RunWatched([&](Sighting& sighting) {
        if (!WatchBox(sighting))
            return;
        form = FindShownWindow(FrameFormCaptionW);
        box = FindBox();
        owner = GetWindow(box, GW_OWNER);
        text = BoxText(box);
        stopIcon = ShowsStopIcon(box);
    });
    ASSERT_NE(box, nullptr) << "the failing frame raised no box";
    EXPECT_EQ(owner, form) << "the box is not over the main window";
    EXPECT_EQ(text, L"Frame failed.");
    EXPECT_TRUE(stopIcon);
}

using StartUp = SceneTest;

// What the entry point does when the first background is missing: one box over no window.
TEST_F(StartUp, MissingBackgroundShowsTheBoxWithItsMessageAndNoMainWindow)
{
    std::filesystem::remove("BG1.bmp");
    const std::string previousTitle = Application->Title();
    Application->SetTitle("Торвани");
    HWND box = nullptr;
    std::wstring text;
    bool stopIcon = false;
    bool mainWindowSeen = false;
    std::thread user([&] {
        WaitUntil([&] { return (box = FindBox()) != nullptr; });
        if (box == nullptr)
            return;
        text = BoxText(box);
        stopIcon = ShowsStopIcon(box);
        mainWindowSeen = FindShownWindow(MainCaption) != nullptr;
        PostKey(FindChild(box, L"Button", L"OK"), VK_RETURN);
    });
    try {
        CreateForm();
        ADD_FAILURE() << "the form was built without BG1.bmp";
    } catch (const Exception& e) {
        Application->ShowException(&e);
    }
    user.join();
    Application->SetTitle(previousTitle);
    ASSERT_NE(box, nullptr) << "no box";
    EXPECT_EQ(text, L"Cannot open file BG1.bmp.");
    EXPECT_TRUE(stopIcon);
    EXPECT_FALSE(mainWindowSeen);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(FindBox(), nullptr) << "Return did not dismiss it";
}

} // namespace
