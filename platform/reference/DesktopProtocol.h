// The reference desktop's channel: how a process other than the program plays the user of the
// program's reference desktop. The program connects to the Unix-domain socket that
// TORVANI_REFERENCE_DESKTOP names, where the other side listens, as a client connects to the
// display DISPLAY names; each end first checks that the other runs as the same user. Then the
// listener asks and the program answers, one message at a time: a 4-byte little-endian length,
// then that many bytes, the first of a request naming what it asks. Every length is bounded, and a
// message past its bound, or one that does not hold exactly what its request needs, ends the
// channel.
//
// What the screen shows is read without a round trip: the program keeps a copy of each window it
// is asked for in memory shared with the listener (its file descriptor passed with the answer),
// renewed sixty times a second, so that a program held still (SIGSTOP) still shows its last
// picture, as a display's screen does. POSIX only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ReferenceChannel {

inline constexpr const char* SocketVariable = "TORVANI_REFERENCE_DESKTOP";

enum class TRequest : std::uint8_t {
    // caption → u8 shown
    Shown = 1,
    // caption → u8 known; then caption, i32 left, top, width, height, u32 colour erased to,
    // u32 icon width, height, and the icon's 0x00RRGGBB pixels row by row (none: 0 x 0)
    Window,
    // → the exception box's text, empty while none is shown
    BoxText,
    // caption, i32 x, y → nothing
    Click,
    // caption, u8 key (ReferenceDesktop::TKey: 0 Return, 1 Escape, 2 Space, 3 Tab) → nothing
    Key,
    // caption → nothing
    Close,
    // caption, u8 minimised → nothing
    Minimise,
    // caption → u8 made; then u32 width, height, with the copy's file descriptor passed along
    Mirror,
};

inline constexpr std::size_t MaxRequest = 4096;
inline constexpr std::size_t MaxAnswer = 1 << 20;
inline constexpr std::size_t MaxCaption = 1024;
inline constexpr std::size_t MaxText = 64 * 1024;
inline constexpr std::uint32_t MaxIconSide = 256;
inline constexpr std::uint32_t MaxMirrorSide = 8192;
// A message begun must be whole by then: a peer that stops halfway does not hold the other up.
inline constexpr std::chrono::milliseconds MessageTimeout{2000};

// A message being put together, in the wire's order and byte order.
class TWriter {
public:
    explicit TWriter(TRequest request) { U8(static_cast<std::uint8_t>(request)); }
    TWriter() = default;
    TWriter& U8(std::uint8_t value);
    TWriter& U32(std::uint32_t value);
    TWriter& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    // Its length as a u32, then its bytes.
    TWriter& String(const std::string& value);
    TWriter& Bytes(const void* data, std::size_t size);
    const std::string& Message() const { return bytes_; }

private:
    std::string bytes_;
};

// A message taken apart. Reading past its end, or a string longer than allowed, fails the reader
// for good: every read after gives zero, and Ok() false.
class TReader {
public:
    explicit TReader(const std::string& message) : data_(message.data()), left_(message.size()) {}
    std::uint8_t U8();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::string String(std::size_t max);
    // Points at size bytes of the message and moves past them; null when there are fewer.
    const char* Bytes(std::size_t size);
    bool Ok() const { return ok_; }
    // All of it read, and nothing wrong on the way.
    bool Done() const { return ok_ && left_ == 0; }

private:
    const char* data_;
    std::size_t left_;
    bool ok_ = true;
};

// Both false with the reason in `why` when the peer is gone or breaks the rules. Send passes
// `descriptor` along when it is not -1; Receive waits up to `wait` for a message to begin, and
// where the message brings a descriptor, keeps it in `*descriptor` (or closes it where that is null).
bool Send(int socket, const std::string& message, std::string& why, int descriptor = -1);
bool Receive(int socket, std::string& message, std::size_t max, std::chrono::milliseconds wait, std::string& why,
             int* descriptor = nullptr);

// The peer's process runs as this process's user: the standard check of a local socket's peer.
// Its process id goes to *pid where that is not null.
bool PeerIsOurUser(int socket, std::string& why, pid_t* pid = nullptr);

// The shared copy of a window's screen: this header, then two pictures of width × height
// 0x00RRGGBB pixels. The program writes the one not published and then publishes it; a
// generation that is odd, or changed while it was read, means the copy was being written.
struct TMirrorHeader {
    std::uint32_t Published;
    std::uint32_t Generation[2];
    // 0 once the window is no longer shown.
    std::uint32_t Shown;
    std::uint32_t Width, Height;
};

std::size_t MirrorBytes(std::uint32_t width, std::uint32_t height);
inline std::size_t MirrorPicture(std::uint32_t width, std::uint32_t height, std::uint32_t slot)
{
    return sizeof(TMirrorHeader) + static_cast<std::size_t>(slot) * width * height * 4;
}

} // namespace ReferenceChannel
