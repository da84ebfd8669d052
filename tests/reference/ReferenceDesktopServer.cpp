#include "ReferenceDesktopServer.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/reference/DesktopProtocol.h"

using namespace ReferenceChannel;

namespace {

// Long enough for a program on a machine whose every CPU is busy.
constexpr auto AnswerTimeout = std::chrono::milliseconds(10000);

} // namespace

// A program's shared copy of a window's screen, mapped read-only.
struct TReferenceDesktopServer::TMirrorView {
    TMirrorView(void* memory, std::size_t size, std::uint32_t width, std::uint32_t height)
        : Memory(memory), Size(size), Width(width), Height(height)
    {
    }
    ~TMirrorView() { munmap(Memory, Size); }
    TMirrorView(const TMirrorView&) = delete;
    TMirrorView& operator=(const TMirrorView&) = delete;

    TMirrorHeader* Header() const { return static_cast<TMirrorHeader*>(Memory); }

    void* Memory;
    std::size_t Size;
    std::uint32_t Width, Height;
};

struct TReferenceDesktopServer::TPeer {
    ~TPeer()
    {
        if (Socket >= 0)
            close(Socket);
    }
    int Socket = -1;
    pid_t Pid = 0;
    std::uint64_t Serial = 0;
    std::map<std::string, std::unique_ptr<TMirrorView>> Mirrors;
    std::map<std::string, std::optional<TReferenceWindowRecord>> Records;
};

TReferenceDesktopServer::TReferenceDesktopServer(std::filesystem::path socket)
    : socket_(std::move(socket)), name_(socket_.string())
{
    struct stat folder{};
    if (stat(socket_.parent_path().c_str(), &folder) != 0 || folder.st_uid != geteuid() ||
        (folder.st_mode & 077) != 0)
        throw std::runtime_error(socket_.parent_path().string() + " is not a folder of this user's alone");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name_.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket's path is too long: " + name_);
    std::strcpy(address.sun_path, name_.c_str());
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening_ < 0 || bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening_, 16) != 0)
        throw std::runtime_error("cannot listen at " + name_ + ": " + std::strerror(errno));
}

TReferenceDesktopServer::~TReferenceDesktopServer()
{
    peers_.clear();
    close(listening_);
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
}

void TReferenceDesktopServer::AcceptPending()
{
    while (true) {
        const int socket = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            return;
        auto peer = std::make_unique<TPeer>();
        peer->Socket = socket;
        std::string why;
        if (!PeerIsOurUser(socket, why, &peer->Pid)) {
            std::fprintf(stderr, "the reference desktop refuses a program: %s\n", why.c_str());
            continue; // closed as the peer goes
        }
        peer->Serial = nextSerial_++;
        ++connected_;
        peers_.push_back(std::move(peer));
    }
}

std::string TReferenceDesktopServer::Ask(TPeer& peer, const std::string& request, int* descriptor)
{
    std::string why, answer;
    if (peer.Socket >= 0 && Send(peer.Socket, request, why) &&
        Receive(peer.Socket, answer, MaxAnswer, AnswerTimeout, why, descriptor))
        return answer;
    if (peer.Socket >= 0)
        close(peer.Socket);
    peer.Socket = -1;
    throw std::runtime_error("the program " + std::to_string(peer.Pid) + " on the reference desktop: " + why);
}

std::vector<TProgramWindow> TReferenceDesktopServer::ShownWindows(const std::string& caption)
{
    AcceptPending();
    std::vector<TProgramWindow> shown;
    for (const std::unique_ptr<TPeer>& peer : peers_) {
        if (peer->Socket < 0)
            continue;
        std::string answer;
        try {
            answer = Ask(*peer, TWriter(TRequest::Shown).String(caption).Message());
        } catch (const std::runtime_error&) {
            continue; // a program that has ended shows nothing
        }
        TReader in(answer);
        const std::uint8_t isShown = in.U8();
        if (!in.Done() || isShown > 1)
            throw std::runtime_error("a malformed answer to Shown");
        if (isShown == 0)
            continue;
        const std::pair<std::uint64_t, std::string> key{peer->Serial, caption};
        std::size_t index = 0;
        while (index < windows_.size() && windows_[index] != key)
            ++index;
        if (index == windows_.size()) {
            windows_.push_back(key);
            // At once, while the program answers: a look at the window may come while it is held
            // still, and what was asked for it does not change.
            peer->Records[caption] = Asked(*peer, caption);
            OfferedMirror(*peer, caption);
        }
        shown.emplace_back(index + 1);
    }
    return shown;
}

TReferenceDesktopServer::TPeer& TReferenceDesktopServer::PeerOf(TProgramWindow window, std::string& caption)
{
    if (window.Id() == 0 || window.Id() > windows_.size())
        throw std::logic_error("no such window on the reference desktop");
    const auto& [serial, named] = windows_[window.Id() - 1];
    caption = named;
    for (const std::unique_ptr<TPeer>& peer : peers_)
        if (peer->Serial == serial)
            return *peer;
    throw std::logic_error("no such window on the reference desktop");
}

std::string TReferenceDesktopServer::AskFor(TProgramWindow window, const std::string& request)
{
    std::string caption;
    return Ask(PeerOf(window, caption), request);
}

std::optional<TReferenceWindowRecord> TReferenceDesktopServer::Record(TProgramWindow window)
{
    std::string caption;
    TPeer& peer = PeerOf(window, caption);
    const auto known = peer.Records.find(caption);
    if (known != peer.Records.end() && known->second)
        return known->second;
    return peer.Records[caption] = Asked(peer, caption);
}

std::optional<TReferenceWindowRecord> TReferenceDesktopServer::Asked(TPeer& peer, const std::string& caption)
{
    const std::string answer = Ask(peer, TWriter(TRequest::Window).String(caption).Message());
    TReader in(answer);
    const std::uint8_t known = in.U8();
    if (known == 0 && in.Done())
        return std::nullopt;
    if (known != 1)
        throw std::runtime_error("a malformed answer to Window");
    TReferenceWindowRecord record;
    record.Caption = in.String(MaxCaption);
    record.Placed = in.U8() == 1;
    record.Left = in.I32();
    record.Top = in.I32();
    record.Width = in.I32();
    record.Height = in.I32();
    record.Colour = in.U32();
    const std::uint32_t iconWidth = in.U32(), iconHeight = in.U32();
    if (!in.Ok() || iconWidth > MaxIconSide || iconHeight > MaxIconSide)
        throw std::runtime_error("a malformed answer to Window");
    if (iconWidth > 0 && iconHeight > 0) {
        record.Icon = TBitmap(static_cast<int>(iconWidth), static_cast<int>(iconHeight));
        for (int y = 0; y < record.Icon.Height(); ++y) {
            const char* row = in.Bytes(std::size_t{iconWidth} * 4);
            if (row != nullptr)
                std::memcpy(record.Icon.Row(y), row, std::size_t{iconWidth} * 4);
        }
    }
    if (!in.Done())
        throw std::runtime_error("a malformed answer to Window");
    return record;
}

const TReferenceDesktopServer::TMirrorView* TReferenceDesktopServer::OfferedMirror(TPeer& peer,
                                                                                 const std::string& caption)
{
    const auto known = peer.Mirrors.find(caption);
    if (known != peer.Mirrors.end() && known->second != nullptr)
        return known->second.get();
    int descriptor = -1;
    const std::string answer = Ask(peer, TWriter(TRequest::Mirror).String(caption).Message(), &descriptor);
    TReader in(answer);
    const std::uint8_t made = in.U8();
    if (made == 0 && in.Done()) {
        if (descriptor >= 0)
            close(descriptor);
        peer.Mirrors[caption] = nullptr;
        return nullptr;
    }
    const std::uint32_t width = in.U32(), height = in.U32();
    struct stat file{};
    const bool whole = in.Done() && made == 1 && width > 0 && height > 0 && width <= MaxMirrorSide &&
                       height <= MaxMirrorSide && descriptor >= 0 && fstat(descriptor, &file) == 0 &&
                       static_cast<std::size_t>(file.st_size) == MirrorBytes(width, height);
    void* memory = whole ? mmap(nullptr, MirrorBytes(width, height), PROT_READ, MAP_SHARED, descriptor, 0) : MAP_FAILED;
    if (descriptor >= 0)
        close(descriptor);
    if (memory == MAP_FAILED)
        throw std::runtime_error("a malformed answer to Mirror for \"" + caption + "\"");
    auto view = std::make_unique<TMirrorView>(memory, MirrorBytes(width, height), width, height);
    if (view->Header()->Width != width || view->Header()->Height != height)
        throw std::runtime_error("the copy of the screen of \"" + caption + "\" is not of the size answered");
    return (peer.Mirrors[caption] = std::move(view)).get();
}

TBitmap TReferenceDesktopServer::Screenshot(TProgramWindow window, const TRect& rect)
{
    std::string caption;
    TPeer& peer = PeerOf(window, caption);
    const TMirrorView* offered = OfferedMirror(peer, caption);
    if (offered == nullptr)
        throw std::runtime_error("the reference desktop keeps no copy of the screen of \"" + caption + "\"");
    const TMirrorView& mirror = *offered;
    TMirrorHeader* header = mirror.Header();
    const TRect inside = Intersect(rect, {0, 0, static_cast<int>(mirror.Width), static_cast<int>(mirror.Height)});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        if (std::atomic_ref<std::uint32_t>(header->Shown).load(std::memory_order_acquire) == 0)
            throw std::runtime_error("the reference desktop does not show \"" + caption + "\"");
        const std::uint32_t slot = std::atomic_ref<std::uint32_t>(header->Published).load(std::memory_order_acquire);
        if (slot > 1)
            throw std::runtime_error("the copy of the screen of \"" + caption + "\" is broken");
        std::atomic_ref<std::uint32_t> generation(header->Generation[slot]);
        const std::uint32_t before = generation.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        TBitmap shot(rect.Width(), rect.Height());
        const char* picture = static_cast<const char*>(mirror.Memory) + MirrorPicture(mirror.Width, mirror.Height, slot);
        for (int y = inside.Top; y < inside.Bottom; ++y)
            std::memcpy(shot.Row(y - rect.Top) + (inside.Left - rect.Left),
                        picture + (static_cast<std::size_t>(y) * mirror.Width + inside.Left) * 4,
                        static_cast<std::size_t>(inside.Width()) * 4);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (generation.load(std::memory_order_relaxed) == before)
            return shot;
    } while (std::chrono::steady_clock::now() < deadline);
    throw std::runtime_error("the copy of the screen of \"" + caption + "\" never holds still");
}

std::string TReferenceDesktopServer::BoxText(TProgramWindow window)
{
    const std::string answer = AskFor(window, TWriter(TRequest::BoxText).Message());
    TReader in(answer);
    std::string text = in.String(MaxAnswer);
    if (!in.Done())
        throw std::runtime_error("a malformed answer to BoxText");
    return text;
}

namespace {

void ExpectDone(const std::string& answer, const char* request)
{
    TReader in(answer);
    if (in.U8() != 1 || !in.Done())
        throw std::runtime_error(std::string("a malformed answer to ") + request);
}

} // namespace

void TReferenceDesktopServer::Click(TProgramWindow window, int x, int y)
{
    std::string caption;
    TPeer& peer = PeerOf(window, caption);
    ExpectDone(Ask(peer, TWriter(TRequest::Click).String(caption).I32(x).I32(y).Message()), "Click");
}

void TReferenceDesktopServer::Key(TProgramWindow window, ReferenceDesktop::TKey key)
{
    std::string caption;
    TPeer& peer = PeerOf(window, caption);
    ExpectDone(Ask(peer, TWriter(TRequest::Key).String(caption).U8(static_cast<std::uint8_t>(key)).Message()), "Key");
}

void TReferenceDesktopServer::RequestClose(TProgramWindow window)
{
    std::string caption;
    TPeer& peer = PeerOf(window, caption);
    ExpectDone(Ask(peer, TWriter(TRequest::Close).String(caption).Message()), "Close");
}

void TReferenceDesktopServer::Minimise(TProgramWindow window, bool minimised)
{
    std::string caption;
    TPeer& peer = PeerOf(window, caption);
    ExpectDone(Ask(peer, TWriter(TRequest::Minimise).String(caption).U8(minimised ? 1 : 0).Message()), "Minimise");
}

int TReferenceDesktopServer::ChannelOf(pid_t program, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        AcceptPending();
        for (const std::unique_ptr<TPeer>& peer : peers_)
            if (peer->Pid == program && peer->Socket >= 0)
                return peer->Socket;
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
