// The reference window system's part in the window tests of tests/window/: the user's clicks,
// keys and close requests posted as its events, and its screen read back from memory.
#include "FailingFramesFixture.h"
#include "WindowDrawingFixture.h"
#include "platform/reference/ReferenceWindowSystem.h"

using ReferenceDesktop::TKey;

namespace {

const std::string& CaptionOf(TTopWindow window)
{
    static const std::string title = "Торвани";
    return window == TTopWindow::Form ? FrameFormCaption : title;
}

TRect CentreOf(const TRect& rect)
{
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2, 0, 0};
}

} // namespace

void ClickCheckBoxAsTheUser()
{
    const TRect at = CentreOf(Form1->CheckBox1.BoundsRect());
    ReferenceDesktop::Click(Form1->Caption(), at.Left, at.Top);
}

TBitmap ShownClientArea(const TRect& rect)
{
    return ReferenceDesktop::Screen(Form1->Caption(), rect);
}

void HideMainWindowAsTheUser(bool hidden)
{
    ReferenceDesktop::Minimise(Form1->Caption(), hidden);
    Application->ProcessMessages();
}

bool WaitForShown(TTopWindow window, bool shown, std::chrono::milliseconds timeout)
{
    return WaitUntil([&] { return ReferenceDesktop::Shown(CaptionOf(window)) == shown; }, timeout);
}

// A click and Space: nothing but the box's filter keeps them from the check box.
void UserInputOnCheckBox()
{
    const TRect at = CentreOf(FrameFormCheckBox);
    ReferenceDesktop::Click(FrameFormCaption, at.Left, at.Top);
    ReferenceDesktop::Key(FrameFormCaption, TKey::Space);
}

void DismissBox(TDismiss how)
{
    const std::string& box = CaptionOf(TTopWindow::Box);
    if (how == TDismiss::CloseBox)
        ReferenceDesktop::RequestClose(box);
    else
        ReferenceDesktop::Key(box, how == TDismiss::Return ? TKey::Return : TKey::Escape);
}

void RequestFormClose()
{
    ReferenceDesktop::RequestClose(FrameFormCaption);
}

std::string WhyMainWindowCannotBeHidden()
{
    return {};
}
