// torvani.exe as the end-to-end tests reach it under Wine: started through scripts/wine-run, in
// an X window that is the whole window, caption bar and borders that Wine draws included, keys to
// the window under the pointer, a taskbar window of its own that owns the main window, and
// larger text as the desktop's pixels per inch in the registry.
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "E2e.h"
#include "WineE2e.h"
#include "XTarget.h"
#include "platform/Graphics.h"

using namespace std::chrono_literals;

namespace {

class TWineTarget : public TXProgramTarget {
public:
    const char* WindowSystem() const override { return "win32"; }

    std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& display,
                                    const std::vector<std::string>& args,
                                    const TEnvironment& environment) const override
    {
        std::vector<std::string> command{WindowsProgramPath("torvani.exe")};
        command.insert(command.end(), args.begin(), args.end());
        return std::make_unique<TProcess>(TORVANI_WINE_RUN, command, dir.string(), OnDisplay(display, environment));
    }

    // Borders of one width left, right and below, the caption bar above.
    std::optional<TRect> ClientArea(const TXGeometry& window, int width, int height) const override
    {
        const int border = (window.Width - width) / 2;
        const int top = window.Height - height - border;
        if ((window.Width - width) % 2 != 0 || border <= 0 || top <= border)
            return std::nullopt;
        return TRect{border, top, border + width, top + height};
    }

    // Wine shows a new window black until it is painted: the colour is read from a pixel right of
    // the page and one below it, which nothing but the erase paints, once they agree.
    TColor WindowColour(TXClient& client, TXWindow window, const TRect& clientArea) const override
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (true) {
            const auto pixel = [&](int x, int y) {
                return client.Screenshot(window, {clientArea.Left + x, clientArea.Top + y, clientArea.Left + x + 1,
                                                  clientArea.Top + y + 1})
                    .Row(0)[0];
            };
            const TColor column = pixel(800, 0);
            if ((column == pixel(5, 480) && column != clBlack) || std::chrono::steady_clock::now() >= deadline)
                return column;
            std::this_thread::sleep_for(5ms);
        }
    }

    // Over the window's upper part, where no control is, then the key.
    void Key(TXClient& client, TXWindow window, const std::string& keysym) const override
    {
        const TXGeometry geometry = client.Geometry(window);
        client.MovePointer(geometry.Left + geometry.Width / 2, geometry.Top + geometry.Height / 3);
        client.Key(keysym);
    }

    // A BUTTON clips its text; the program widens the box to its caption instead.
    bool CaptionCanRunPastItsBox() const override { return false; }

    TXWindow TaskbarWindow(TXClient& client, TXWindow mainWindow) const override
    {
        const std::vector<unsigned long> owner = client.CardinalProperty(mainWindow, "WM_TRANSIENT_FOR");
        return owner.size() == 1 ? static_cast<TXWindow>(owner[0]) : 0;
    }

    TTestDesktop LargeText(int dpi) const override
    {
        if (SetLogPixels(dpi) != 0)
            throw std::runtime_error("cannot set the Wine prefix's pixels per inch");
        return TTestDesktop(TestDisplay(), nullptr, [] { EXPECT_EQ(SetLogPixels(96), 0); });
    }

    // Only the test environment's server: a second one would need a Wine prefix of its own, since
    // Wine's desktop process stays on the display of the program that started it.
    std::vector<TPresentationDesktop> PresentationDesktops() const override
    {
        return {{"SharedMemory", [] { return TTestDesktop(TestDisplay()); }}};
    }
};

} // namespace

const TProgramTarget& Target()
{
    static const TWineTarget target;
    return target;
}
