// The Wayland window system's part in the window tests of tests/window/, under weston's X11
// output: where weston shows each window is read from its scene graph, the screen from its output
// window on the X server, and the user's clicks and keys are played into that X server with XTest,
// which weston hands on to the window with the pointer or the keyboard focus as a user's. Nothing
// here speaks to the program's own Wayland connection but the minimise below, so the box tests'
// watching thread may call all of it. Under mutter (the minimised tests only) there is neither a
// screen to read nor a user's input to play.
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FailingFramesFixture.h"
#include "WaitUntil.h"
#include "WaylandDesktop.h"
#include "WestonForTheWindowTests.h"
#include "WestonUser.h"
#include "WindowDrawingFixture.h"
#include "platform/wayland/Window.h"

namespace {

const std::string MainCaption = "Перерисовка с невидимой страницы на видимую форму без мелькания ";
const std::string BoxCaption = "Торвани";
const std::string& CaptionOf(TTopWindow window)
{
    return window == TTopWindow::Form ? FrameFormCaption : BoxCaption;
}

std::optional<TRect> WaitForToplevel(const std::string& caption)
{
    std::optional<TRect> area;
    WaitUntil([&] { return (area = TestDesktop().Toplevel(caption)).has_value(); }, 5s);
    if (!area)
        ADD_FAILURE() << "weston shows no window titled \"" << caption << "\"";
    return area;
}

// weston's own animation of a window coming up moves nothing, but a window's place may be
// settled only a moment after it is first shown.
std::optional<TRect> SettledToplevel(const std::string& caption)
{
    const std::optional<TRect> area = SettledArea([&] { return TestDesktop().Toplevel(caption); });
    if (!area)
        ADD_FAILURE() << "weston shows no window titled \"" << caption << "\"";
    return area;
}

void PumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(1ms);
    }
}

} // namespace

// The press and then the release, with the loop pumped between them as the program's own would
// be, and pumped after until the click has reached the box.
void ClickCheckBoxAsTheUser(TBoxInput input)
{
    const bool before = Form1->CheckBox1.Checked();
    const std::optional<TRect> window = SettledToplevel(MainCaption);
    if (!window)
        return;
    const TRect box = Form1->CheckBox1.BoundsRect();
    if (input == TBoxInput::Space) {
        const int x = window->Left + box.Left, y = window->Top + box.Top;
        KeyTo(TestDesktop(), {x, y, x + box.Width(), y + box.Height()}, "space");
        EXPECT_TRUE(PumpUntil([&] { return Form1->CheckBox1.Checked() != before; }))
            << "Space on the check box was not handled";
        return;
    }
    TXClient client(TestDesktop().XDisplay());
    TestDesktop().WakePointer(client);
    client.MovePointer(window->Left + (box.Left + box.Right) / 2, window->Top + (box.Top + box.Bottom) / 2);
    PumpFor(30ms);
    client.PressButton();
    PumpFor(30ms);
    client.ReleaseButton();
    const bool handled = PumpUntil([&] { return Form1->CheckBox1.Checked() != before; });
    EXPECT_TRUE(handled) << "the click on the check box was not handled";
}

// A Wayland window commits its newest page when the frame callback for the last commit comes, and
// that is an event of the loop's: the loop's events are handled (no frame runs) before the screen
// is read.
TBitmap ShownClientArea(const TRect& rect)
{
    const std::optional<TRect> window = WaitForToplevel(MainCaption);
    if (!window)
        return TBitmap(rect.Width(), rect.Height());
    PointerBeside(TestDesktop(), *window);
    TXClient client(TestDesktop().XDisplay());
    PumpFor(50ms);
    return client.Screenshot(client.Root(), {window->Left + rect.Left, window->Top + rect.Top,
                                             window->Left + rect.Right, window->Top + rect.Bottom});
}

TWaylandWindow* MainWaylandWindow()
{
    for (TWaylandToplevel* toplevel : Wayland().Toplevels)
        if (auto* window = dynamic_cast<TWaylandWindow*>(toplevel); window != nullptr && &window->Form() == Form1)
            return window;
    return nullptr;
}

// The window learns it is out of view only from the frame callbacks that stop coming (xdg-shell
// tells a client nothing of a minimise), and that needs commits: frames run meanwhile.
bool FramesUntil(TWaylandWindow& window, bool inView)
{
    return PumpUntil([&] {
        bool done = true;
        Application->Idle(done);
        return window.InView() == inView;
    });
}

// weston 10's desktop shell brings a minimised window back through its window switcher, the
// modifier (Super) held with Tab, as a user would. mutter's headless session has no shell to do
// it, its seat no keyboard or pointer, and an xdg-activation token asked for without a user's
// input serial (there is none to give) leaves the window minimised.
std::string WhyScreenKeepsNoRecord()
{
    return "a compositor's screenshot is a round trip: it shows the output as it is when asked, and keeps no "
           "record of what each refresh showed";
}

std::uint64_t RefreshesSoFar()
{
    return 0;
}

std::vector<TBitmap> RefreshesSince(std::uint64_t, const TRect&)
{
    return {};
}

std::string WhyMainWindowCannotBeHidden()
{
    if (TestDesktop().Kind() == TCompositor::Mutter)
        return "under mutter's headless session nothing brings a minimised window back: no shell, a seat "
               "without keyboard or pointer, and xdg-activation without a user's input serial leaves it minimised";
    return "";
}

// The minimise is what libdecor's button asks of the compositor.
void HideMainWindowAsTheUser(bool hidden)
{
    TWaylandWindow* window = MainWaylandWindow();
    ASSERT_NE(window, nullptr) << "no Wayland window of the main form";
    const bool weston = TestDesktop().Kind() != TCompositor::Mutter;
    if (hidden) {
        ASSERT_TRUE(window->Minimise()) << "the window is not mapped";
        if (weston) {
            ASSERT_TRUE(WaitUntil([] { return !TestDesktop().Toplevel(MainCaption).has_value(); }, 5s))
                << "weston did not minimise the window";
        }
        ASSERT_TRUE(FramesUntil(*window, false)) << "the window minimised still counts as in view";
        // mutter takes a few refreshes over the minimise, and answers callbacks at their pace
        // meanwhile: the window is minimised once it has stayed out of view a while.
        const auto settled = std::chrono::steady_clock::now() + 300ms;
        ASSERT_TRUE(PumpUntil([&] {
            bool done = true;
            Application->Idle(done);
            return std::chrono::steady_clock::now() >= settled && !window->InView();
        }));
        return;
    }
    ASSERT_TRUE(weston) << WhyMainWindowCannotBeHidden();
    TXClient client(TestDesktop().XDisplay());
    TestDesktop().WakePointer(client);
    client.Key("Tab", "Super_L");
    ASSERT_TRUE(WaitUntil([] { return TestDesktop().Toplevel(MainCaption).has_value(); }, 5s))
        << "weston's switcher did not bring the window back";
    ASSERT_TRUE(FramesUntil(*window, true)) << "the window back on the screen still counts as out of view";
}

bool WaitForShown(TTopWindow window, bool shown, std::chrono::milliseconds timeout)
{
    return WaitUntil([&] { return TestDesktop().Toplevel(CaptionOf(window)).has_value() == shown; }, timeout);
}

// weston's desktop shell activates a window's newest child in its place, so while the box, the
// form's child, is up every click on the form hands the keyboard to the box, whose OK button takes
// Space.
std::string WhyNoKeyReachesTheFormUnderTheBox()
{
    return "weston gives the keyboard to the exception box, the form's child, whatever part of the form is "
           "clicked";
}

// A click at the check box's centre, or Space with the pointer there once the keyboard is on the
// form: a click on the form's empty top-right corner puts it there, as a user does, where the box
// or its going may have left it elsewhere.
void UserInputOnCheckBox(TBoxInput input)
{
    const std::optional<TRect> form = WaitForToplevel(FrameFormCaption);
    if (!form)
        return;
    const int x = form->Left + (FrameFormCheckBox.Left + FrameFormCheckBox.Right) / 2;
    const int y = form->Top + (FrameFormCheckBox.Top + FrameFormCheckBox.Bottom) / 2;
    if (const std::optional<TRect> box = TestDesktop().Toplevel(BoxCaption)) {
        if (input == TBoxInput::Space) {
            ADD_FAILURE() << "Space under the box cannot reach the form: " << WhyNoKeyReachesTheFormUnderTheBox();
            return;
        }
        EXPECT_FALSE(x >= box->Left - ShadowMargin && x < box->Right + ShadowMargin &&
                     y >= box->Top - TitleBarHeight - ShadowMargin && y < box->Bottom + ShadowMargin)
            << "the exception box or its shadow covers the form's check box, so the click would go to the box";
    }
    if (input == TBoxInput::Click) {
        ClickAt(TestDesktop(), x, y);
        return;
    }
    ClickAt(TestDesktop(), form->Right - 20, form->Top + 20);
    KeyTo(TestDesktop(), {x, y, x + 1, y + 1}, "space");
}

void DismissBox(TDismiss how)
{
    const std::optional<TRect> box = SettledToplevel(BoxCaption);
    if (!box)
        return;
    if (how == TDismiss::CloseBox)
        ClickCloseBox(TestDesktop(), *box);
    else
        KeyTo(TestDesktop(), *box, how == TDismiss::Return ? "Return" : "Escape");
}

void RequestFormClose()
{
    const std::optional<TRect> form = SettledToplevel(FrameFormCaption);
    if (!form)
        return;
    const auto where = [] { return TestDesktop().Toplevel(FrameFormCaption); };
    if (const std::optional<TRect> shown = TitleBarShown(TestDesktop(), *form, where))
        ClickCloseBox(TestDesktop(), *shown);
}
