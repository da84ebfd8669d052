// The Linux program on the reference window system as the end-to-end tests reach it: started with
// no display at all, its desktop the socket this binary listens on, its windows exactly their
// client areas where the program put them, its screen read from the copy it shares.
#include "ReferenceTarget.h"

#include <stdexcept>

#include "E2e.h"
#include "platform/reference/DesktopProtocol.h"

namespace {

ReferenceDesktop::TKey ReferenceKey(TKey key)
{
    switch (key) {
    case TKey::Return:
        return ReferenceDesktop::TKey::Return;
    case TKey::Escape:
        return ReferenceDesktop::TKey::Escape;
    case TKey::Space:
        return ReferenceDesktop::TKey::Space;
    }
    throw std::logic_error("a key the reference desktop has no name for");
}

class TReferenceConnection : public TDesktopConnection {
public:
    explicit TReferenceConnection(TReferenceDesktopServer& desktop) : desktop_(desktop) {}

    std::vector<TProgramWindow> ShownWindows(const std::string& caption) override
    {
        return desktop_.ShownWindows(caption);
    }

    TRect Bounds(TProgramWindow window) override
    {
        const TReferenceWindowRecord record = Placed(window);
        return {record.Left, record.Top, record.Left + record.Width, record.Top + record.Height};
    }

    // The reference screen has no edge: as large as X's coordinates reach, so that every window
    // is where its program put it.
    TRect Screen() override { return {0, 0, 32767, 32767}; }

    std::optional<TRect> ClientArea(TProgramWindow window, int width, int height) override
    {
        const TReferenceWindowRecord record = Placed(window);
        if (record.Width != width || record.Height != height)
            return std::nullopt;
        return TRect{0, 0, width, height};
    }

    TColor WindowColour(TProgramWindow window, const TRect&) override { return Placed(window).Colour; }

    TBitmap Screenshot(TProgramWindow window, const TRect& rect) override { return desktop_.Screenshot(window, rect); }
    void Click(TProgramWindow window, int x, int y) override { desktop_.Click(window, x, y); }
    // The reference desktop has no pointer, so nothing shows where one is.
    void MovePointer(TProgramWindow, int, int) override {}
    void Key(TProgramWindow window, TKey key) override { desktop_.Key(window, ReferenceKey(key)); }
    void RequestClose(TProgramWindow window) override { desktop_.RequestClose(window); }

    // The desktop's record is the one reader: the caption as the program gave it.
    std::vector<TNameReading> Captions(TProgramWindow window) override
    {
        const std::optional<TReferenceWindowRecord> record = desktop_.Record(window);
        return {{"the reference desktop's record", record ? std::optional(record->Caption) : std::nullopt}};
    }
    std::vector<TNameReading> IconTitles(TProgramWindow) override { return {}; }

    // The place and size the program made the window with: the reference desktop keeps both, and
    // no one resizes a window there.
    std::optional<TWindowHints> Hints(TProgramWindow window) override
    {
        const std::optional<TReferenceWindowRecord> record = desktop_.Record(window);
        if (!record || !record->Placed)
            return std::nullopt;
        TWindowHints hints;
        hints.Position = true;
        hints.X = record->Left;
        hints.Y = record->Top;
        hints.MinSize = hints.MaxSize = true;
        hints.MinWidth = hints.MaxWidth = record->Width;
        hints.MinHeight = hints.MaxHeight = record->Height;
        return hints;
    }

    // The one icon the window carries, opaque, at its own size only.
    TBitmap Icon(TProgramWindow window, int size) override
    {
        TBitmap icon = Placed(window).Icon;
        if (icon.Width() != size || icon.Height() != size)
            return {};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                icon.Row(y)[x] |= 0xFF000000u;
        return icon;
    }
    TProgramWindow TaskbarWindow(TProgramWindow) override { return {}; }
    bool OffTheTaskbar(TProgramWindow) override { return true; }

private:
    TReferenceWindowRecord Placed(TProgramWindow window)
    {
        std::optional<TReferenceWindowRecord> record = desktop_.Record(window);
        if (!record || !record->Placed)
            throw std::runtime_error("the reference desktop knows no place or size of the window");
        return std::move(*record);
    }

    TReferenceDesktopServer& desktop_;
};

class TReferenceTarget : public TProgramTarget {
public:
    const char* WindowSystem() const override { return "reference"; }

    std::unique_ptr<TProcess> Start(const std::filesystem::path& dir, const std::string& desktop,
                                    const std::vector<std::string>& args,
                                    const TEnvironment& environment) const override
    {
        if (desktop != TestDisplay())
            throw std::logic_error("the reference target has one desktop, " + TestDisplay() + ", not " + desktop);
        TEnvironment all{{"TORVANI_WINDOW_SYSTEM", "reference"}, {ReferenceChannel::SocketVariable, desktop}};
        all.insert(all.end(), environment.begin(), environment.end());
        return std::make_unique<TProcess>(ProgramPath("torvani"), args, dir.string(), all);
    }

    std::unique_ptr<TDesktopConnection> Connect(const std::string& desktop) const override
    {
        if (desktop != TestDisplay())
            throw std::logic_error("the reference target has one desktop, " + TestDisplay() + ", not " + desktop);
        return std::make_unique<TReferenceConnection>(TestReferenceDesktop());
    }

    // The reference desktop draws no caption at all: its check box is a square.
    bool CaptionCanRunPastItsBox() const override { return false; }

    std::string CannotOnDesktop(TCapability what) const override
    {
        return what == TCapability::TaskbarEntry ? "the reference desktop has no taskbar" : "";
    }

    TTestDesktop LargeText(int) const override { throw std::logic_error(Cannot(TCapability::LargeText)); }

    std::vector<TPresentationDesktop> PresentationDesktops() const override
    {
        return {{"ReferenceMemory", [] { return TTestDesktop(TestDisplay()); }}};
    }
};

} // namespace

const TProgramTarget& Target()
{
    static const TReferenceTarget target;
    return target;
}
