// A main form whose idle step counts the frames and fails the fifth, run by the program's own loop
// while a second thread plays the user and the window system: the fixture of the exception box
// tests in tests/window/, which run on every window system. What differs between them is what
// each window system's folder defines below; all of it is safe to call from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Drawings.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

constexpr int FailingFrame = 5;
inline const std::string FrameFormCaption = "Кадры под окном ошибки";
// The form's check box, in its client area.
inline const TRect FrameFormCheckBox{10, 170, 160, 187};

enum class TTopWindow { Form, Box };
enum class TDismiss { Return, Escape, CloseBox };

// True once the form's window or the exception box is shown (or, shown false, is not), polling
// until the timeout.
bool WaitForShown(TTopWindow window, bool shown, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The user's input to the form's check box, a click or Space, as the window system delivers it.
void UserInputOnCheckBox(TBoxInput input);
// Why no key the user types can reach the form while the box is up, where the desktop itself
// gives the keyboard to the box whatever part of the form is clicked; empty where the user can
// put the keyboard on the form under the box.
std::string WhyNoKeyReachesTheFormUnderTheBox();
// The user dismissing the exception box: a key on it, or its close box.
void DismissBox(TDismiss how);
// The form's close request, from its close box.
void RequestFormClose();

class TFrameForm : public TForm {
public:
    explicit TFrameForm(TComponent* owner) : TForm(owner), Events(this), Box(this)
    {
        SetCaption(FrameFormCaption);
        SetClientWidth(320);
        SetClientHeight(200);
        Box.SetBounds(FrameFormCheckBox.Left, FrameFormCheckBox.Top, FrameFormCheckBox.Width(),
                      FrameFormCheckBox.Height());
        Box.SetCaption("box");
    }

    TApplicationEvents Events;
    TCheckBox Box;
};

// What the watching thread saw; read by the test only after the thread has been joined.
struct Sighting {
    bool mainWindow = false;
    bool box = false;
    int atBox = -1;
    int highestWhileOpen = -1;
};

class ExceptionBoxTest : public ::testing::Test {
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
        form_->Box.OnClick = [this](TObject*) { ++clicks_; };
    }

    // The windows' end must reach the window system before the next test looks for windows of
    // the same names, or its watcher could find these.
    void TearDown() override
    {
        Application->ReleaseForms();
        Application->ProcessMessages();
        Application->SetTitle(previousTitle_);
        EXPECT_TRUE(WaitForShown(TTopWindow::Form, false)) << "the form outlived its test";
        EXPECT_TRUE(WaitForShown(TTopWindow::Box, false)) << "the box outlived its test";
    }

    // Application->Run() here, watch() on a thread of its own, which ends with the form's close
    // request; should Run() not return from it, the test cannot go on, and the process stops
    // rather than hang.
    Sighting RunWatched(const std::function<void(Sighting&)>& watch)
    {
        Sighting sighting;
        std::atomic<bool> returned{false};
        std::thread watcher([&] {
            sighting.mainWindow = WaitForShown(TTopWindow::Form, true);
            if (!sighting.mainWindow) {
                giveUp_ = true;
                return;
            }
            watch(sighting);
            RequestFormClose();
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

    // Waits for the box, then watches the frame count stand still under it; false if no box.
    bool WatchBox(Sighting& sighting)
    {
        sighting.box = WaitForShown(TTopWindow::Box, true);
        if (!sighting.box)
            return false;
        sighting.atBox = frames_;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        sighting.highestWhileOpen = sighting.atBox;
        while (std::chrono::steady_clock::now() < end) {
            sighting.highestWhileOpen = std::max(sighting.highestWhileOpen, frames_.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TFrameForm* form_ = nullptr;
    std::atomic<int> frames_{0};
    std::atomic<int> clicks_{0};
    std::atomic<bool> giveUp_{false};

private:
    std::string previousTitle_;
};
