#include "platform/reference/DesktopProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ReferenceChannel {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool WaitReadable(int socket, Clock::time_point deadline)
{
    while (true) {
        pollfd watched{socket, POLLIN, 0};
        const int ready = poll(&watched, 1, MillisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The next bytes of the stream, with any descriptor that comes along them.
bool ReadExactly(int socket, char* to, std::size_t size, Clock::time_point deadline, std::string& why,
                 int* descriptor)
{
    while (size > 0) {
        if (!WaitReadable(socket, deadline)) {
            why = "a message cut short";
            return false;
        }
        iovec part{to, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            why = got == 0 ? "the peer closed the channel" : std::string("reading: ") + std::strerror(errno);
            return false;
        }
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr; item = CMSG_NXTHDR(&header, item)) {
            if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int passed = -1;
                std::memcpy(&passed, CMSG_DATA(item) + i * sizeof(int), sizeof(int));
                if (descriptor != nullptr && *descriptor < 0)
                    *descriptor = passed;
                else
                    close(passed);
            }
        }
        if ((header.msg_flags & MSG_CTRUNC) != 0) {
            why = "more descriptors than a message carries";
            return false;
        }
        to += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

TWriter& TWriter::U8(std::uint8_t value)
{
    bytes_.push_back(static_cast<char>(value));
    return *this;
}

TWriter& TWriter::U32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
    return *this;
}

TWriter& TWriter::String(const std::string& value)
{
    U32(static_cast<std::uint32_t>(value.size()));
    bytes_ += value;
    return *this;
}

TWriter& TWriter::Bytes(const void* data, std::size_t size)
{
    bytes_.append(static_cast<const char*>(data), size);
    return *this;
}

const char* TReader::Bytes(std::size_t size)
{
    if (!ok_ || size > left_) {
        ok_ = false;
        return nullptr;
    }
    const char* at = data_;
    data_ += size;
    left_ -= size;
    return at;
}

std::uint8_t TReader::U8()
{
    const char* at = Bytes(1);
    return at == nullptr ? 0 : static_cast<std::uint8_t>(*at);
}

std::uint32_t TReader::U32()
{
    const char* at = Bytes(4);
    if (at == nullptr)
        return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(at[i]);
    return value;
}

std::string TReader::String(std::size_t max)
{
    const std::uint32_t size = U32();
    if (size > max) {
        ok_ = false;
        return {};
    }
    const char* at = Bytes(size);
    return at == nullptr ? std::string() : std::string(at, size);
}

bool Send(int socket, const std::string& message, std::string& why, int descriptor)
{
    const std::string framed = TWriter().U32(static_cast<std::uint32_t>(message.size())).Message() + message;
    std::size_t sent = 0;
    while (sent < framed.size()) {
        iovec part{const_cast<char*>(framed.data() + sent), framed.size() - sent};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        // The descriptor goes with the first byte.
        if (descriptor >= 0 && sent == 0) {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* item = CMSG_FIRSTHDR(&header);
            item->cmsg_level = SOL_SOCKET;
            item->cmsg_type = SCM_RIGHTS;
            item->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(item), &descriptor, sizeof(int));
        }
        const ssize_t done = sendmsg(socket, &header, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            why = std::string("writing: ") + std::strerror(errno);
            return false;
        }
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

bool Receive(int socket, std::string& message, std::size_t max, std::chrono::milliseconds wait, std::string& why,
             int* descriptor)
{
    if (descriptor != nullptr)
        *descriptor = -1;
    if (!WaitReadable(socket, Clock::now() + wait)) {
        why = "no answer in time";
        return false;
    }
    const Clock::time_point deadline = Clock::now() + MessageTimeout;
    char length[4];
    if (!ReadExactly(socket, length, sizeof length, deadline, why, descriptor))
        return false;
    const std::uint32_t size = TReader(std::string(length, sizeof length)).U32();
    if (size == 0 || size > max) {
        why = "a message of " + std::to_string(size) + " bytes, where 1 to " + std::to_string(max) + " are allowed";
        return false;
    }
    message.resize(size);
    return ReadExactly(socket, message.data(), size, deadline, why, descriptor);
}

bool PeerIsOurUser(int socket, std::string& why, pid_t* pid)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        why = std::string("the peer's credentials cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (peer.uid != geteuid()) {
        why = "the peer runs as user " + std::to_string(peer.uid) + ", not as this process's " +
              std::to_string(geteuid());
        return false;
    }
    if (pid != nullptr)
        *pid = peer.pid;
    return true;
}

std::size_t MirrorBytes(std::uint32_t width, std::uint32_t height)
{
    return MirrorPicture(width, height, 2);
}

} // namespace ReferenceChannel
