#include "XTarget.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// WM_NAME or WM_ICON_NAME as a reader that knows only the encodings ICCCM defines decodes it:
// STRING (Latin-1, which cannot hold Cyrillic) and COMPOUND_TEXT. UTF8_STRING, the later
// extension, it cannot decode.
TNameReading IcccmReading(TXClient& client, TXWindow window, const std::string& property)
{
    const std::optional<TXText> text = client.WmText(window, property);
    if (!text.has_value())
        return {"ICCCM readers of " + property + " (no such property)", std::nullopt};
    TNameReading reading{"ICCCM readers of " + property + " (" + text->Encoding + ")", std::nullopt};
    if (text->Encoding == "STRING" || text->Encoding == "COMPOUND_TEXT")
        reading.Text = text->Text;
    return reading;
}

// The image of that size in _NET_WM_ICON (width, height, then ARGB pixels, for each size given),
// or an empty bitmap.
TBitmap IconImage(const std::vector<unsigned long>& property, int size)
{
    for (std::size_t at = 0; at + 2 <= property.size();) {
        const unsigned long width = property[at], height = property[at + 1];
        const std::size_t pixels = width * height;
        if (at + 2 + pixels > property.size())
            break;
        if (width == static_cast<unsigned long>(size) && height == static_cast<unsigned long>(size)) {
            TBitmap image(size, size);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    image.Row(y)[x] = static_cast<std::uint32_t>(property[at + 2 + y * size + x]);
            return image;
        }
        at += 2 + pixels;
    }
    return {};
}

TRect BoundsOf(const TXGeometry& geometry)
{
    return {geometry.Left, geometry.Top, geometry.Left + geometry.Width, geometry.Top + geometry.Height};
}

class TXDesktopConnection : public TDesktopConnection {
public:
    TXDesktopConnection(const std::string& display, const TXProgramTarget& target) : client_(display), target_(target)
    {
    }

    // 1 x 1 windows, which only stand for the program on a taskbar, do not count. The name is
    // asked first: most windows have none, and it takes one request where the geometry takes two.
    std::vector<TProgramWindow> ShownWindows(const std::string& caption) override
    {
        std::vector<TProgramWindow> shown;
        for (TXWindow window : client_.AllWindows()) {
            if (client_.Name(window) != caption)
                continue;
            const TXGeometry geometry = client_.Geometry(window);
            if (geometry.Viewable && geometry.Width > 1)
                shown.push_back(ProgramWindowOf(window));
        }
        return shown;
    }

    TRect Bounds(TProgramWindow window) override { return BoundsOf(client_.Geometry(XWindowOf(window))); }

    TRect Screen() override { return BoundsOf(client_.Geometry(client_.Root())); }

    std::optional<TRect> ClientArea(TProgramWindow window, int width, int height) override
    {
        return target_.ClientArea(client_.Geometry(XWindowOf(window)), width, height);
    }

    TColor WindowColour(TProgramWindow window, const TRect& clientArea) override
    {
        return target_.WindowColour(client_, XWindowOf(window), clientArea);
    }

    TBitmap Screenshot(TProgramWindow window, const TRect& rect) override
    {
        return client_.Screenshot(XWindowOf(window), rect);
    }

    void Click(TProgramWindow window, int x, int y) override
    {
        const TXGeometry geometry = client_.Geometry(XWindowOf(window));
        client_.Click(geometry.Left + x, geometry.Top + y);
    }

    void MovePointer(TProgramWindow window, int x, int y) override
    {
        const TXGeometry geometry = client_.Geometry(XWindowOf(window));
        client_.MovePointer(geometry.Left + x, geometry.Top + y);
    }

    void Key(TProgramWindow window, TKey key) override { target_.Key(client_, XWindowOf(window), Keysym(key)); }

    void RequestClose(TProgramWindow window) override { client_.SendDeleteWindow(XWindowOf(window)); }

    // EWMH readers take _NET_WM_NAME, in UTF-8; older window managers and xprop only WM_NAME.
    std::vector<TNameReading> Captions(TProgramWindow window) override
    {
        const std::string name = client_.Name(XWindowOf(window));
        return {IcccmReading(client_, XWindowOf(window), "WM_NAME"),
                {"EWMH readers of _NET_WM_NAME", name.empty() ? std::nullopt : std::optional<std::string>(name)}};
    }

    std::vector<TNameReading> IconTitles(TProgramWindow window) override
    {
        return {IcccmReading(client_, XWindowOf(window), "WM_ICON_NAME")};
    }

    std::optional<TWindowHints> Hints(TProgramWindow window) override
    {
        const std::optional<TXSizeHints> hints = client_.NormalHints(XWindowOf(window));
        if (!hints.has_value())
            return std::nullopt;
        TWindowHints result;
        result.Position = hints->ProgramPosition;
        result.X = hints->X;
        result.Y = hints->Y;
        result.MinSize = hints->MinSize;
        result.MaxSize = hints->MaxSize;
        result.MinWidth = hints->MinWidth;
        result.MinHeight = hints->MinHeight;
        result.MaxWidth = hints->MaxWidth;
        result.MaxHeight = hints->MaxHeight;
        return result;
    }

    TBitmap Icon(TProgramWindow window, int size) override
    {
        return IconImage(client_.CardinalProperty(XWindowOf(window), "_NET_WM_ICON"), size);
    }

    TProgramWindow TaskbarWindow(TProgramWindow mainWindow) override
    {
        return ProgramWindowOf(target_.TaskbarWindow(client_, XWindowOf(mainWindow)));
    }

    bool OffTheTaskbar(TProgramWindow window) override
    {
        const std::vector<std::string> state = client_.AtomProperty(XWindowOf(window), "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR") != state.end();
    }

private:
    TXClient client_;
    const TXProgramTarget& target_;
};

} // namespace

std::unique_ptr<TDesktopConnection> TXProgramTarget::Connect(const std::string& display) const
{
    return std::make_unique<TXDesktopConnection>(display, *this);
}

TEnvironment TXProgramTarget::OnDisplay(const std::string& display, TEnvironment environment)
{
    environment.emplace_back("DISPLAY", display);
    return environment;
}
