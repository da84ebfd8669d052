// The exception box on Win32: no frame runs while it waits for the user, the main window takes no
// input, Return and Escape dismiss it, and the main window's close request still ends the loop.
// The program's own loop runs here while a second thread plays the user and the system.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "Win32Windows.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "ui/Unit2.h"

namespace {

constexpr int FailingFrame = 5;
const std::wstring FormCaption = L"Кадры под окном ошибки";

class TFrameForm : public TForm {
public:
    explicit TFrameForm(TComponent* owner) : TForm(owner), Events(this), Box(this)
    {
        SetCaption("Кадры под окном ошибки");
        SetClientWidth(320);
        SetClientHeight(200);
        Box.SetBounds(10, 170, 150, 17);
        Box.SetCaption("box");
    }

    TApplicationEvents Events;
    TCheckBox Box;
};

// The box: the visible window captioned with the title that has an OK button.
HWND FindBox()
{
    HWND window = FindShownWindow(Title);
    return window != nullptr && FindChild(window, L"Button", L"OK") != nullptr ? window : nullptr;
}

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

struct Sighting {
    HWND mainWindow = nullptr;
    HWND box = nullptr;
    HWND boxOwner = nullptr;
    std::wstring text;
    bool stopIcon = false;
    int atBox = -1;
    int highestWhileOpen = -1;
};

class ExceptionBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTitle_ = Application->Title();
        Application->SetTitle("Торвани");
        Application->CreateForm(form_);
        form_->Events.OnIdle = [this](TObject*, bool& done) {
            if (giveUp_)
                Application->Terminate();
            done = false;
            if (++frames_ == FailingFrame)
                throw Exception("Frame failed");
        };
    }

    void TearDown() override
    {
        Application->ReleaseForms();
        Application->ProcessMessages();
        Application->SetTitle(previousTitle_);
        EXPECT_EQ(FindBox(), nullptr) << "the box outlived its test";
    }

    // Application->Run() here, watch() on a thread of its own, which ends with the main window's
    // close request; should Run() not return from it, the process stops rather than hang.
    Sighting RunWatched(const std::function<void(Sighting&)>& watch)
    {
        Sighting sighting;
        std::atomic<bool> returned{false};
        std::thread watcher([&] {
            WaitUntil([&] { return (sighting.mainWindow = FindShownWindow(FormCaption)) != nullptr; });
            if (sighting.mainWindow == nullptr) {
                giveUp_ = true;
                return;
            }
            watch(sighting);
            PostMessageW(sighting.mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (!WaitUntil([&] { return returned.load(); })) {
                std::fprintf(stderr, "Application->Run() did not return after the main window's close request\n");
                std::abort();
            }
        });
        Application->Run();
        returned = true;
        watcher.join();
        return sighting;
    }

    // Waits for the box, and watches the frame count stand still under it.
    HWND WatchBox(Sighting& sighting)
    {
        WaitUntil([&] { return (sighting.box = FindBox()) != nullptr; });
        if (sighting.box == nullptr)
            return nullptr;
        sighting.atBox = frames_;
        sighting.boxOwner = GetWindow(sighting.box, GW_OWNER);
        sighting.text = BoxText(sighting.box);
        sighting.stopIcon = ShowsStopIcon(sighting.box);
        const auto end = std::chrono::steady_clock::now() + 300ms;
        sighting.highestWhileOpen = sighting.atBox;
        while (std::chrono::steady_clock::now() < end) {
            sighting.highestWhileOpen = std::max(sighting.highestWhileOpen, frames_.load());
            std::this_thread::sleep_for(1ms);
        }
        return sighting.box;
    }

    TFrameForm* form_ = nullptr;
    std::atomic<int> frames_{0};
    std::atomic<bool> giveUp_{false};

private:
    std::string previousTitle_;
};

TEST_F(ExceptionBox, NoFrameRunsAndTheFormTakesNoInputWhileItIsOpen)
{
    struct Row {
        const char* what;
        WPARAM key; // 0: the box's own close box
    };
    for (const Row row : {Row{"Return", VK_RETURN}, Row{"Escape", VK_ESCAPE}, Row{"close box", 0}}) {
        SCOPED_TRACE(row.what);
        frames_ = 0;
        bool boxWent = false;
        int afterDismiss = -1;
        const Sighting seen = RunWatched([&](Sighting& sighting) {
            HWND box = WatchBox(sighting);
            if (box == nullptr)
                return;
            // A click and Space on the form's check box: both must be lost.
            HWND check = FindChild(sighting.mainWindow, L"Button");
            PostMessageW(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(check, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            PostKey(check, VK_SPACE);
            if (row.key != 0)
                PostKey(FindChild(box, L"Button", L"OK"), row.key);
            else
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            boxWent = WaitUntil([] { return FindBox() == nullptr; });
            const int before = sighting.highestWhileOpen;
            WaitUntil([&] { return frames_ > before; });
            afterDismiss = frames_;
        });

        ASSERT_NE(seen.mainWindow, nullptr) << "the main window was never shown";
        ASSERT_NE(seen.box, nullptr) << "the failing frame raised no box";
        EXPECT_EQ(seen.boxOwner, seen.mainWindow) << "the box is not over the main window";
        EXPECT_EQ(seen.text, L"Frame failed.");
        EXPECT_TRUE(seen.stopIcon);
        EXPECT_EQ(seen.atBox, FailingFrame) << "frames counted when the box appeared";
        EXPECT_EQ(seen.highestWhileOpen, FailingFrame) << "frames ran while the box was open";
        EXPECT_TRUE(boxWent) << "the box did not go";
        EXPECT_GT(afterDismiss, FailingFrame) << "frames did not resume";
        EXPECT_FALSE(form_->Box.Checked()) << "the form took input under the box";
        TearDown();
        SetUp();
    }
}

TEST_F(ExceptionBox, MainWindowCloseWhileItIsOpenEndsTheLoop)
{
    const Sighting seen = RunWatched([&](Sighting& sighting) { WatchBox(sighting); });
    ASSERT_NE(seen.box, nullptr) << "the failing frame raised no box";
    EXPECT_EQ(seen.highestWhileOpen, FailingFrame) << "frames ran while the box was open";
    EXPECT_EQ(frames_.load(), FailingFrame) << "a frame ran between the close request and the end of the loop";
    EXPECT_EQ(FindBox(), nullptr) << "the box outlived the loop";
}

using StartUp = SceneTest;

// What the entry point does when the first background is missing: one box over no window.
TEST_F(StartUp, MissingBackgroundShowsTheBoxWithItsMessageAndNoMainWindow)
{
    std::filesystem::remove("BG1.bmp");
    const std::string previousTitle = Application->Title();
    Application->SetTitle("Торвани");
    Sighting seen;
    bool mainWindowSeen = false;
    std::thread user([&] {
        WaitUntil([&] { return (seen.box = FindBox()) != nullptr; });
        if (seen.box == nullptr)
            return;
        seen.text = BoxText(seen.box);
        seen.stopIcon = ShowsStopIcon(seen.box);
        mainWindowSeen = FindShownWindow(MainCaption) != nullptr;
        PostKey(FindChild(seen.box, L"Button", L"OK"), VK_RETURN);
    });
    try {
        CreateForm();
        ADD_FAILURE() << "the form was built without BG1.bmp";
    } catch (const Exception& e) {
        Application->ShowException(&e);
    }
    user.join();
    Application->SetTitle(previousTitle);
    ASSERT_NE(seen.box, nullptr) << "no box";
    EXPECT_EQ(seen.text, L"Cannot open file BG1.bmp.");
    EXPECT_TRUE(seen.stopIcon);
    EXPECT_FALSE(mainWindowSeen);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(FindBox(), nullptr) << "Return did not dismiss it";
}

} // namespace
