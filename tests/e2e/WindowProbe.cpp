// The main window's part in the window tests of tests/window/ on FLTK under X: the check box
// toggled as FLTK does on the user's click, and the client area read back from the X server.
#include <gtest/gtest.h>

#include "E2e.h"
#include "WindowDrawingFixture.h"

void ClickCheckBoxAsTheUser()
{
    Form1->CheckBox1.Toggle();
}

TBitmap ShownClientArea(const TRect& rect)
{
    TXClient client(TestDisplay());
    const TXWindow window = client.WaitForWindow(MainCaption, std::chrono::seconds(5));
    if (window == 0) {
        ADD_FAILURE() << "no window captioned exactly as designed";
        return TBitmap(rect.Width(), rect.Height());
    }
    return client.Screenshot(window, rect);
}
