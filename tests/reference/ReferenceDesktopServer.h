// The listening end of the reference desktop's channel (platform/reference/DesktopProtocol.h): a
// socket the programs started with TORVANI_REFERENCE_DESKTOP connect to, as clients to a display,
// and the user's side of their desktops played through it. A window is a program's window of one
// caption; the programs are asked in the order they connected.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramTarget.h"
#include "platform/Bitmap.h"
#include "platform/reference/ReferenceWindowSystem.h"

// What the desktop holds of a window, as its program asked for it. The box has no place or size.
struct TReferenceWindowRecord {
    std::string Caption;
    bool Placed = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TColor Colour = 0;
    TBitmap Icon;
};

class TReferenceDesktopServer {
public:
    // Listens at `socket`, whose folder must be this user's alone. Raises std::runtime_error when
    // it cannot.
    explicit TReferenceDesktopServer(std::filesystem::path socket);
    ~TReferenceDesktopServer();
    TReferenceDesktopServer(const TReferenceDesktopServer&) = delete;
    TReferenceDesktopServer& operator=(const TReferenceDesktopServer&) = delete;

    const std::string& Name() const { return name_; }

    // Every call below raises std::runtime_error where the window's program does not answer as
    // the channel's rules say; its channel is closed then.
    std::vector<TProgramWindow> ShownWindows(const std::string& caption);
    // Read when the window was first found shown.
    std::optional<TReferenceWindowRecord> Record(TProgramWindow window);
    // Read from the program's shared copy of its screen, without a round trip. Outside the
    // client area, black.
    TBitmap Screenshot(TProgramWindow window, const TRect& rect);
    std::string BoxText(TProgramWindow window);
    void Click(TProgramWindow window, int x, int y);
    void Key(TProgramWindow window, ReferenceDesktop::TKey key);
    void RequestClose(TProgramWindow window);
    void Minimise(TProgramWindow window, bool minimised);

    // The channel of the program with that process id, once it has connected (waiting up to
    // `timeout`), or -1: for the tests of the channel itself.
    int ChannelOf(pid_t program, std::chrono::milliseconds timeout);
    // Whether any program has connected (and not been refused) since the server started.
    bool AnyConnected() const { return connected_ > 0; }

private:
    struct TMirrorView;
    struct TPeer;

    void AcceptPending();
    // The answer to a request; raises, and closes the channel, where there is none by the rules.
    std::string Ask(TPeer& peer, const std::string& request, int* descriptor = nullptr);
    TPeer& PeerOf(TProgramWindow window, std::string& caption);
    std::optional<TReferenceWindowRecord> Asked(TPeer& peer, const std::string& caption);
    // The program's copy of the window's screen; null where it keeps none (the box).
    const TMirrorView* OfferedMirror(TPeer& peer, const std::string& caption);
    std::string AskFor(TProgramWindow window, const std::string& request);

    std::filesystem::path socket_;
    std::string name_;
    int listening_ = -1;
    int connected_ = 0;
    std::uint64_t nextSerial_ = 1;
    std::vector<std::unique_ptr<TPeer>> peers_;
    // The window whose id is the index + 1: its program's serial and its caption.
    std::vector<std::pair<std::uint64_t, std::string>> windows_;
};
