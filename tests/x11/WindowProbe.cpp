// The FLTK window's part in the window tests of tests/window/: the check box clicked through the
// X server as a user clicks it, the client area read back from the X server, and the form and the
// exception box found and driven from a connection of the calling thread's own, as a user and a
// window manager would.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "E2e.h"
#include "FailingFramesFixture.h"
#include "WindowDrawingFixture.h"
#include "XServer.h"

// After the tests' own headers: Xlib's macros (None) would clash with theirs.
#include <X11/Xlib.h>

using namespace std::chrono_literals;

namespace {

const std::string& CaptionOf(TTopWindow window)
{
    return window == TTopWindow::Form ? FrameFormCaption : Title;
}

} // namespace

// A press at the check box's centre and then the release, through the X server, as a user's
// hand makes them: the press handled, and shown, before the release comes. The main window runs
// in this process, so nothing but this thread's own pumping of the loop reads either from FLTK's
// connection; it pumps until FLTK has handed the click to the box.
void ClickCheckBoxAsTheUser(TBoxInput input)
{
    const bool before = Form1->CheckBox1.Checked();
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, 5s);
    if (window == 0) {
        ADD_FAILURE() << "no window captioned exactly as designed";
        return;
    }
    const TXGeometry form = client.Geometry(window);
    const TRect box = Form1->CheckBox1.BoundsRect();
    const auto face = [&] {
        const TBitmap shot = client.Screenshot(window, box);
        return std::vector<std::uint32_t>(shot.Row(0), shot.Row(0) + shot.Width() * shot.Height());
    };
    const std::vector<std::uint32_t> released = face();
    client.MovePointer(form.Left + (box.Left + box.Right) / 2, form.Top + (box.Top + box.Bottom) / 2);
    if (input == TBoxInput::Space) {
        // With no window manager the keyboard goes to the window under the pointer.
        client.Key("space");
        EXPECT_TRUE(PumpUntil([&] { return Form1->CheckBox1.Checked() != before; }))
            << "Space on the check box was not handled";
        return;
    }
    client.PressButton();
    const bool pressed = PumpUntil([&] { return face() != released; });
    client.ReleaseButton();
    const bool handled = PumpUntil([&] { return Form1->CheckBox1.Checked() != before; });
    EXPECT_TRUE(pressed) << "the check box never showed the press";
    EXPECT_TRUE(handled) << "the click on the check box was not handled";
}

TBitmap ShownClientArea(const TRect& rect)
{
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, 5s);
    if (window == 0) {
        ADD_FAILURE() << "no window captioned exactly as designed";
        return TBitmap(rect.Width(), rect.Height());
    }
    return client.Screenshot(window, rect);
}

bool WaitForShown(TTopWindow window, bool shown, std::chrono::milliseconds timeout)
{
    TXClient client(TestDisplay());
    return shown ? client.WaitForWindow(CaptionOf(window), timeout) != 0
                 : client.WaitForNoWindow(CaptionOf(window), timeout);
}

// A click at the check box's centre, or Space with the pointer there: with no window manager the
// keyboard goes to the window under the pointer, unless the box has taken the focus.
void UserInputOnCheckBox(TBoxInput input)
{
    TXClient client(TestDisplay());
    const TXGeometry form = client.Geometry(client.WaitForWindow(FrameFormCaption, 5s));
    const int x = form.Left + (FrameFormCheckBox.Left + FrameFormCheckBox.Right) / 2;
    const int y = form.Top + (FrameFormCheckBox.Top + FrameFormCheckBox.Bottom) / 2;
    if (const TXWindow box = client.WaitForWindow(Title, 0ms); box != 0) {
        const TXGeometry over = client.Geometry(box);
        EXPECT_FALSE(x >= over.Left && x < over.Left + over.Width && y >= over.Top && y < over.Top + over.Height)
            << "the exception box covers the form's check box, so the click would go to the box";
    }
    if (input == TBoxInput::Click) {
        client.Click(x, y);
        return;
    }
    // The keyboard on the form, as a user puts it there: the box, or its going, may have had it.
    client.Focus(client.WaitForWindow(FrameFormCaption, 5s));
    client.MovePointer(x, y);
    client.Key("space");
}

std::string WhyNoKeyReachesTheFormUnderTheBox()
{
    return "";
}

void DismissBox(TDismiss how)
{
    TXClient client(TestDisplay());
    const TXWindow box = client.WaitForWindow(Title, 5s);
    if (how == TDismiss::CloseBox) {
        client.SendDeleteWindow(box);
        return;
    }
    client.Focus(box);
    client.Key(how == TDismiss::Return ? "Return" : "Escape");
}

void RequestFormClose()
{
    TXClient client(TestDisplay());
    client.SendDeleteWindow(client.WaitForWindow(FrameFormCaption, 5s));
}

// Unmapped and mapped again, as a window manager minimises a window and brings it back.
void HideMainWindowAsTheUser(bool hidden)
{
    static TXWindow window = 0;
    if (hidden) {
        TXClient client(TestDisplay());
        window = client.WaitForWindow(MainCaption, 5s);
    }
    Display* display = XOpenDisplay(TestDisplay().c_str());
    ASSERT_NE(display, nullptr);
    if (hidden)
        XUnmapWindow(display, window);
    else
        XMapWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    const auto end = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(1ms);
    }
}

std::string WhyMainWindowCannotBeHidden()
{
    return {};
}

std::string WhyScreenKeepsNoRecord()
{
    return "an X server's screenshot is a round trip: it shows the window as it is when asked, and keeps no "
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
