// The Linux program as the end-to-end tests reach it: started directly, its X window exactly the
// client area (FLTK leaves the frame to the window manager), keys to the window that has the
// input focus, and larger text as xrdb would set it.
#include <stdexcept>

#include "E2e.h"
#include "XTarget.h"
#include "platform/Graphics.h"

namespace {

class TX11Target : public TXProgramTarget {
public:
    const char* WindowSystem() const override { return "x11"; }

    std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& display,
                                    const std::vector<std::string>& args,
                                    const TEnvironment& environment) const override
    {
        return std::make_unique<TProcess>(ProgramPath("torvani"), args, dir.string(),
                                          OnDisplay(display, environment));
    }

    std::optional<TRect> ClientArea(const TXGeometry& window, int width, int height) const override
    {
        if (window.Width != width || window.Height != height)
            return std::nullopt;
        return TRect{0, 0, width, height};
    }

    TColor WindowColour(TXClient&, TXWindow, const TRect&) const override { return clBtnFace; }

    void Key(TXClient& client, TXWindow window, const std::string& keysym) const override
    {
        client.Focus(window);
        client.Key(keysym);
    }

    // FLTK draws a label where it is told, past its widget's edge too.
    bool CaptionCanRunPastItsBox() const override { return true; }

    TXWindow TaskbarWindow(TXClient&, TXWindow mainWindow) const override { return mainWindow; }

    // Xvfb of its own, whose root window carries the resources xrdb would load for that many dots
    // per inch; the program reads them when it opens the display. The screen is as large as such
    // desktops have: on the usual 1280 one the grown window would not fit at its place, and FLTK
    // would move it left to keep it on the screen.
    TTestDesktop LargeText(int dpi) const override
    {
        auto server = std::make_shared<TXServer>(std::vector<std::string>{"-screen", "0", "1920x1200x24"});
        const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        TXClient client(server->Display());
        client.SetTextProperty(client.Root(), "RESOURCE_MANAGER", resources);
        if (client.TextProperty(client.Root(), "RESOURCE_MANAGER") != resources)
            throw std::runtime_error("the resources did not reach the root window");
        return TTestDesktop(server->Display(), server);
    }

    // With shared memory the page goes out with XShmPutImage; on a server without the extension,
    // as on a remote display, through fl_draw_image. The screen must show the same either way.
    std::vector<TPresentationDesktop> PresentationDesktops() const override
    {
        return {{"SharedMemory", [] { return TTestDesktop(TestDisplay()); }},
                {"WithoutSharedMemory", [] {
                     auto server = std::make_shared<TXServer>(std::vector<std::string>{"-extension", "MIT-SHM"});
                     return TTestDesktop(server->Display(), server);
                 }}};
    }
};

} // namespace

const TProgramTarget& Target()
{
    static const TX11Target target;
    return target;
}
