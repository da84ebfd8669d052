// The FLTK window's part in the window tests of tests/window/: the check box toggled as FLTK does
// on the user's click, the client area read back from the X server, and the form and the
// exception box found and driven from a connection of the calling thread's own, as a user and a
// window manager would.
#include <string>

#include <gtest/gtest.h>

#include "E2e.h"
#include "FailingFramesFixture.h"
#include "WindowDrawingFixture.h"
#include "XServer.h"

using namespace std::chrono_literals;

namespace {

const std::string& CaptionOf(TTopWindow window)
{
    return window == TTopWindow::Form ? FrameFormCaption : Title;
}

} // namespace

void ClickCheckBoxAsTheUser()
{
    Form1->CheckBox1.Toggle();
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

// A click at the check box's centre; the keyboard is not tried, as under X it goes to the window
// with the focus, which the box takes.
void UserInputOnCheckBox()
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
    client.Click(x, y);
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
