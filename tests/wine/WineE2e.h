// What the Wine tests add to the X11 end-to-end fixture: the Windows programs, started through
// scripts/wine-run, and the window as Wine shows it when it draws the frame itself (the X window
// is the whole window, caption bar and borders included, so the client area sits inside it).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFixture.h"

std::string WindowsProgramPath(const std::string& name);

// A whole file's bytes; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The desktop's pixels per inch, for the programs started from then on; the exit code of reg.
int SetLogPixels(int dpi);

class WineProgramTest : public ProgramTest {
protected:
    std::unique_ptr<TProcess> StartExe(const std::string& exe, std::vector<std::string> args = {},
                                       const std::string& display = TestDisplay())
    {
        args.insert(args.begin(), WindowsProgramPath(exe));
        return std::make_unique<TProcess>(TORVANI_WINE_RUN, args, dir_.string(), display);
    }

    // The client area's place in the X window: borders of one width left, right and below, the
    // caption bar above.
    static TRect ClientIn(const TXGeometry& window, int clientWidth, int clientHeight)
    {
        const int border = (window.Width - clientWidth) / 2;
        const int top = window.Height - clientHeight - border;
        return {border, top, border + clientWidth, top + clientHeight};
    }

    static TRect Offset(const TRect& rect, const TRect& client)
    {
        return {rect.Left + client.Left, rect.Top + client.Top, rect.Right + client.Left, rect.Bottom + client.Top};
    }

    // The window colour, once the window is painted (Wine shows a new window black until then):
    // the column right of the page and the band below it, which nothing but the erase paints.
    static TColor WindowColour(TXClient& client, TXWindow window, const TRect& clientArea)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (true) {
            const TColor column = client.Screenshot(window, Offset({800, 0, 801, 1}, clientArea)).Row(0)[0];
            const TColor band = client.Screenshot(window, Offset({5, 480, 6, 481}, clientArea)).Row(0)[0];
            if ((column == band && column != clBlack) || std::chrono::steady_clock::now() >= deadline)
                return column;
            std::this_thread::sleep_for(5ms);
        }
    }

    // The exception box: captioned with the title like the taskbar's window, but not 1 x 1.
    static TXWindow WaitForBox(TXClient& client, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            for (TXWindow window : client.AllWindows()) {
                const TXGeometry geometry = client.Geometry(window);
                if (geometry.Viewable && geometry.Width > 1 && client.Name(window) == Title)
                    return window;
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }

    static bool WaitForNoBox(TXClient& client, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (WaitForBox(client, 0ms) == 0)
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // The keyboard goes to the window under the pointer: over a window's middle, then the key.
    static void KeyTo(TXClient& client, TXWindow window, const std::string& keysym)
    {
        const TXGeometry geometry = client.Geometry(window);
        client.MovePointer(geometry.Left + geometry.Width / 2, geometry.Top + geometry.Height / 3);
        client.Key(keysym);
    }
};
