// The Win32 window's part in the window tests of tests/window/: the check box clicked as the
// system clicks it, the client area read back from the window, and the form and the exception box
// found among this process's windows and driven with the messages the system would post.
#include "FailingFramesFixture.h"
#include "Win32Windows.h"
#include "WindowDrawingFixture.h"

void ClickCheckBoxAsTheUser(TBoxInput input)
{
    HWND check = FindChild(FindShownWindow(MainCaption), L"Button");
    if (input == TBoxInput::Click)
        SendMessageW(check, BM_CLICK, 0, 0);
    else
        PostKey(check, VK_SPACE);
}

TBitmap ShownClientArea(const TRect& rect)
{
    return ClientPixels(FindShownWindow(MainCaption), rect);
}

bool WaitForShown(TTopWindow window, bool shown, std::chrono::milliseconds timeout)
{
    return WaitUntil(
        [&] { return ((window == TTopWindow::Form ? FindShownWindow(FrameFormCaptionW) : FindBox()) != nullptr) == shown; },
        timeout);
}

// A click and Space, posted straight to the check box as the system queues a user's input. The
// form stays enabled under the exception box: what keeps them from the check box is the box's own
// loop, which drops input meant for any window but its own.
void UserInputOnCheckBox(TBoxInput input)
{
    HWND check = FindChild(FindShownWindow(FrameFormCaptionW), L"Button");
    if (input == TBoxInput::Space) {
        PostKey(check, VK_SPACE);
        return;
    }
    PostMessageW(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(check, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

std::string WhyNoKeyReachesTheFormUnderTheBox()
{
    return "";
}

void DismissBox(TDismiss how)
{
    HWND box = FindBox();
    if (how == TDismiss::CloseBox)
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        PostKey(FindChild(box, L"Button", L"OK"), how == TDismiss::Return ? VK_RETURN : VK_ESCAPE);
}

void RequestFormClose()
{
    PostMessageW(FindShownWindow(FrameFormCaptionW), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Minimised from its system menu, and restored from the taskbar, as the user would.
void HideMainWindowAsTheUser(bool hidden)
{
    static HWND main = nullptr;
    if (hidden) {
        main = FindShownWindow(MainCaption);
        SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else {
        ShowWindow(GetWindow(main, GW_OWNER), SW_RESTORE);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        Sleep(1);
    }
}

std::string WhyMainWindowCannotBeHidden()
{
    return {};
}

std::string WhyScreenKeepsNoRecord()
{
    return "a window's pixels read back from Windows are a round trip: they show the window as it is when asked, "
           "and keep no record of what each refresh showed";
}

std::uint64_t RefreshesSoFar()
{
    return 0;
}

std::vector<TBitmap> RefreshesSince(std::uint64_t, const TRect&)
{
    return {};
}
