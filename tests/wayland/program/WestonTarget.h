// The Linux program natively on Wayland, as the end-to-end tests reach it: one weston on an X
// server of the binary's own, where its output window is read back exactly and XTest plays the
// user. A window is a toplevel of weston's scene graph; its own coordinates start at the top-left
// corner of libdecor's title bar, which the client area lies under.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ProgramTarget.h"
#include "WaylandDesktop.h"

// The weston every test of the binary runs on, started before the first, and its protocol dump,
// subscribed to before any program starts.
TWaylandDesktop& TestWeston();
const std::filesystem::path& TestProtocolDump();

class TWestonConnection : public TDesktopConnection {
public:
    TWestonConnection(const TWaylandDesktop& desktop, std::filesystem::path protocolDump);

    std::vector<TProgramWindow> ShownWindows(const std::string& caption) override;
    TRect Bounds(TProgramWindow window) override;
    TRect Screen() override;
    std::optional<TRect> ClientArea(TProgramWindow window, int width, int height) override;
    TColor WindowColour(TProgramWindow window, const TRect& clientArea) override;
    TBitmap Screenshot(TProgramWindow window, const TRect& rect) override;
    void Click(TProgramWindow window, int x, int y) override;
    void MovePointer(TProgramWindow window, int x, int y) override;
    void Key(TProgramWindow window, TKey key) override;
    void RequestClose(TProgramWindow window) override;
    std::vector<TNameReading> Captions(TProgramWindow window) override;
    std::vector<TNameReading> IconTitles(TProgramWindow window) override;
    std::optional<TWindowHints> Hints(TProgramWindow window) override;
    TBitmap Icon(TProgramWindow window, int size) override;
    TProgramWindow TaskbarWindow(TProgramWindow mainWindow) override;
    bool OffTheTaskbar(TProgramWindow window) override;

    // A key by its X keysym, for the keys the shared tests do not press.
    void Key(TProgramWindow window, const std::string& keysym);
    // Where weston shows the window now, once it stays there: its surface in the output's pixels,
    // without the title bar. Raises std::runtime_error when it is not shown.
    TRect Surface(TProgramWindow window);

    // weston puts a new window where it likes, over another one too: any window of ours over that
    // rectangle of the window is dragged off it, as a user would to see or click there.
    void Reveal(TProgramWindow window, const TRect& rect);

private:
    std::optional<TRect> Find(TProgramWindow window);
    // Reveal's work, the rectangle in the output's pixels.
    void Uncover(TProgramWindow window, const TRect& rect);

    const TWaylandDesktop& desktop_;
    std::filesystem::path protocolDump_;
    TXClient client_;
    // Where the pointer was last put beside a window, off what a screenshot reads.
    std::optional<TRect> pointerBeside_;
};
