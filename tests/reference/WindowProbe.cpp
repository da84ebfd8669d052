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

// Space goes to the window, as a key does, and the window gives it to its focused check box.
void InputOn(const std::string& caption, const TRect& box, TBoxInput input)
{
    const TRect at = CentreOf(box);
    if (input == TBoxInput::Click)
        ReferenceDesktop::Click(caption, at.Left, at.Top);
    else
        ReferenceDesktop::Key(caption, TKey::Space);
}

} // namespace

void ClickCheckBoxAsTheUser(TBoxInput input)
{
    InputOn(Form1->Caption(), Form1->CheckBox1.BoundsRect(), input);
}

// A window just shown is on the screen from the next refresh on; one never shown reads as black,
// so that the test fails on its pixels rather than on a picture of no size.
TBitmap ShownClientArea(const TRect& rect)
{
    TBitmap shot;
    WaitUntil([&] { return !(shot = ReferenceDesktop::Screen(Form1->Caption(), rect)).Empty(); });
    return shot.Empty() ? TBitmap(rect.Width(), rect.Height()) : shot;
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

// Nothing but the box's filter keeps either from the check box.
void UserInputOnCheckBox(TBoxInput input)
{
    InputOn(FrameFormCaption, FrameFormCheckBox, input);
}

std::string WhyNoKeyReachesTheFormUnderTheBox()
{
    return "";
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

std::string WhyScreenKeepsNoRecord()
{
    return {};
}

std::uint64_t RefreshesSoFar()
{
    return ReferenceDesktop::Refreshes();
}

std::vector<TBitmap> RefreshesSince(std::uint64_t since, const TRect& rect)
{
    std::vector<TBitmap> shown;
    for (ReferenceDesktop::TShownRefresh& refresh : ReferenceDesktop::RefreshesSince(Form1->Caption(), since, rect))
        shown.push_back(std::move(refresh.Shown));
    return shown;
}
