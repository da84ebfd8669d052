#include "platform/reference/DesktopChannel.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Forms.h"
#include "platform/WindowSystem.h"
#include "platform/reference/DesktopProtocol.h"
#include "platform/reference/ReferenceWindowSystem.h"

using namespace ReferenceChannel;

namespace {

// How often the shared copies of the screen are renewed: a display's refresh.
constexpr std::chrono::microseconds MirrorInterval{16667};

// What the desktop knows of a window beside its pixels, as the program asked for it. The
// exception box is known by its caption alone.
struct TWindowRecord {
    std::string Caption;
    bool Placed = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TColor Colour = 0;
    TBitmap Icon;
};

// One window's screen, copied where the listener reads it.
class TMirror {
public:
    TMirror(std::string caption, std::uint32_t width, std::uint32_t height, int descriptor, void* memory)
        : caption_(std::move(caption)), width_(width), height_(height), descriptor_(descriptor), memory_(memory)
    {
    }
    ~TMirror()
    {
        munmap(memory_, MirrorBytes(width_, height_));
        close(descriptor_);
    }
    TMirror(const TMirror&) = delete;
    TMirror& operator=(const TMirror&) = delete;

    static std::unique_ptr<TMirror> Make(const std::string& caption, std::uint32_t width, std::uint32_t height)
    {
        const int descriptor = memfd_create("torvani-reference-screen", MFD_CLOEXEC);
        if (descriptor < 0)
            return nullptr;
        const std::size_t size = MirrorBytes(width, height);
        void* memory = MAP_FAILED;
        if (ftruncate(descriptor, static_cast<off_t>(size)) == 0)
            memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
        if (memory == MAP_FAILED) {
            close(descriptor);
            return nullptr;
        }
        auto* header = static_cast<TMirrorHeader*>(memory);
        header->Width = width;
        header->Height = height;
        auto mirror = std::make_unique<TMirror>(caption, width, height, descriptor, memory);
        mirror->Renew();
        return mirror;
    }

    const std::string& Caption() const { return caption_; }
    int Descriptor() const { return descriptor_; }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

    // The picture not published is written, then published.
    void Renew()
    {
        auto* header = static_cast<TMirrorHeader*>(memory_);
        const TBitmap shot = ReferenceDesktop::Screen(
            caption_, {0, 0, static_cast<int>(width_), static_cast<int>(height_)});
        if (shot.Empty()) {
            std::atomic_ref<std::uint32_t>(header->Shown).store(0, std::memory_order_release);
            return;
        }
        const std::uint32_t slot = 1 - std::atomic_ref<std::uint32_t>(header->Published).load();
        std::atomic_ref<std::uint32_t> generation(header->Generation[slot]);
        generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        char* to = static_cast<char*>(memory_) + MirrorPicture(width_, height_, slot);
        for (int y = 0; y < shot.Height(); ++y)
            std::memcpy(to + static_cast<std::size_t>(y) * width_ * 4, shot.Row(y), std::size_t{width_} * 4);
        generation.store(generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        std::atomic_ref<std::uint32_t>(header->Shown).store(1, std::memory_order_release);
        std::atomic_ref<std::uint32_t>(header->Published).store(slot, std::memory_order_release);
    }

private:
    std::string caption_;
    std::uint32_t width_, height_;
    int descriptor_;
    void* memory_;
};

class TDesktopChannel {
public:
    explicit TDesktopChannel(int socket) : socket_(socket) {}
    TDesktopChannel(const TDesktopChannel&) = delete;
    TDesktopChannel& operator=(const TDesktopChannel&) = delete;

    void Start()
    {
        thread_ = std::thread([this] { Serve(); });
    }
    // Before the process's statics go: the thread looks at the desktop they hold.
    void Stop()
    {
        stopping_ = true;
        shutdown(socket_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(socket_);
    }

    // On the program's thread, as windows are made.
    void Record(TWindowRecord record)
    {
        const std::lock_guard<std::mutex> held(lock_);
        std::erase_if(windows_, [&](const TWindowRecord& known) { return known.Caption == record.Caption; });
        windows_.push_back(std::move(record));
    }

private:
    std::optional<TWindowRecord> Find(const std::string& caption)
    {
        const std::lock_guard<std::mutex> held(lock_);
        for (const TWindowRecord& record : windows_)
            if (record.Caption == caption)
                return record;
        return std::nullopt;
    }

    void Serve()
    {
        std::string why;
        auto nextRenewal = std::chrono::steady_clock::now();
        while (!stopping_) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextRenewal) {
                for (const std::unique_ptr<TMirror>& mirror : mirrors_)
                    mirror->Renew();
                nextRenewal = now + MirrorInterval;
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextRenewal - now).count();
            pollfd watched{socket_, POLLIN, 0};
            const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(wait, 1)));
            if (ready < 0 && errno != EINTR) {
                why = std::string("waiting: ") + std::strerror(errno);
                break;
            }
            if (ready <= 0)
                continue;
            char first = 0;
            if (recv(socket_, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                break; // closed between two requests: the listener is done with us
            std::string request;
            if (!Receive(socket_, request, MaxRequest, std::chrono::milliseconds(0), why) || !Answer(request, why))
                break;
            why.clear();
        }
        if (!why.empty() && !stopping_)
            std::fprintf(stderr, "torvani: the reference desktop's channel ends: %s\n", why.c_str());
        mirrors_.clear();
        shutdown(socket_, SHUT_RDWR);
    }

    bool Answer(const std::string& request, std::string& why)
    {
        TReader in(request);
        const std::uint8_t kind = in.U8();
        const auto malformed = [&] {
            why = "a malformed request of kind " + std::to_string(kind);
            return false;
        };
        const auto done = [&](const TWriter& answer, int descriptor = -1) {
            return Send(socket_, answer.Message(), why, descriptor);
        };
        // What the user does is answered before it is done: it may end the program, and with it
        // the channel.
        switch (static_cast<TRequest>(kind)) {
        case TRequest::Shown: {
            const std::string caption = in.String(MaxCaption);
            if (!in.Done())
                return malformed();
            return done(TWriter().U8(ReferenceDesktop::Shown(caption) ? 1 : 0));
        }
        case TRequest::Window: {
            const std::string caption = in.String(MaxCaption);
            if (!in.Done())
                return malformed();
            const std::optional<TWindowRecord> record = Find(caption);
            TWriter answer;
            answer.U8(record ? 1 : 0);
            if (record) {
                const bool icon = record->Icon.Width() <= static_cast<int>(MaxIconSide) &&
                                  record->Icon.Height() <= static_cast<int>(MaxIconSide);
                answer.String(record->Caption)
                    .U8(record->Placed ? 1 : 0)
                    .I32(record->Left)
                    .I32(record->Top)
                    .I32(record->Width)
                    .I32(record->Height)
                    .U32(record->Colour)
                    .U32(icon ? static_cast<std::uint32_t>(record->Icon.Width()) : 0)
                    .U32(icon ? static_cast<std::uint32_t>(record->Icon.Height()) : 0);
                for (int y = 0; icon && y < record->Icon.Height(); ++y)
                    answer.Bytes(record->Icon.Row(y), static_cast<std::size_t>(record->Icon.Width()) * 4);
            }
            return done(answer);
        }
        case TRequest::BoxText:
            if (!in.Done())
                return malformed();
            return done(TWriter().String(ReferenceDesktop::BoxText().substr(0, MaxAnswer - 8)));
        case TRequest::Click: {
            const std::string caption = in.String(MaxCaption);
            const std::int32_t x = in.I32(), y = in.I32();
            if (!in.Done())
                return malformed();
            if (!done(TWriter().U8(1)))
                return false;
            ReferenceDesktop::Click(caption, x, y);
            return true;
        }
        case TRequest::Key: {
            const std::string caption = in.String(MaxCaption);
            const std::uint8_t key = in.U8();
            if (!in.Done() || key > static_cast<std::uint8_t>(ReferenceDesktop::TKey::Tab))
                return malformed();
            if (!done(TWriter().U8(1)))
                return false;
            ReferenceDesktop::Key(caption, static_cast<ReferenceDesktop::TKey>(key));
            return true;
        }
        case TRequest::Close: {
            const std::string caption = in.String(MaxCaption);
            if (!in.Done())
                return malformed();
            if (!done(TWriter().U8(1)))
                return false;
            ReferenceDesktop::RequestClose(caption);
            return true;
        }
        case TRequest::Minimise: {
            const std::string caption = in.String(MaxCaption);
            const std::uint8_t minimised = in.U8();
            if (!in.Done() || minimised > 1)
                return malformed();
            if (!done(TWriter().U8(1)))
                return false;
            ReferenceDesktop::Minimise(caption, minimised == 1);
            return true;
        }
        case TRequest::Mirror: {
            const std::string caption = in.String(MaxCaption);
            if (!in.Done())
                return malformed();
            const TMirror* mirror = MirrorOf(caption);
            if (mirror == nullptr)
                return done(TWriter().U8(0));
            return done(TWriter().U8(1).U32(mirror->Width()).U32(mirror->Height()), mirror->Descriptor());
        }
        }
        why = "a request of unknown kind " + std::to_string(kind);
        return false;
    }

    // The copy of a form's window, made at the first request; none for a window the desktop does
    // not know or that has no size of its own.
    const TMirror* MirrorOf(const std::string& caption)
    {
        for (const std::unique_ptr<TMirror>& mirror : mirrors_)
            if (mirror->Caption() == caption)
                return mirror.get();
        const std::optional<TWindowRecord> record = Find(caption);
        if (!record || !record->Placed || record->Width <= 0 || record->Height <= 0 ||
            record->Width > static_cast<int>(MaxMirrorSide) || record->Height > static_cast<int>(MaxMirrorSide))
            return nullptr;
        std::unique_ptr<TMirror> made = TMirror::Make(caption, static_cast<std::uint32_t>(record->Width),
                                                      static_cast<std::uint32_t>(record->Height));
        if (made == nullptr)
            return nullptr;
        mirrors_.push_back(std::move(made));
        return mirrors_.back().get();
    }

    const int socket_;
    std::mutex lock_;
    std::vector<TWindowRecord> windows_;
    // The thread's own.
    std::vector<std::unique_ptr<TMirror>> mirrors_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The reference window system, telling the channel of each window it makes.
class TServedWindowSystem : public TWindowSystem {
public:
    TServedWindowSystem(std::unique_ptr<TWindowSystem> served, std::unique_ptr<TDesktopChannel> channel)
        : served_(std::move(served)), channel_(std::move(channel))
    {
    }

    const TWindowSystemRecord& Record() const override { return served_->Record(); }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override
    {
        std::unique_ptr<TNativeWindow> window = served_->MakeWindow(form, owner);
        channel_->Record({form.Caption(), true, form.Left(), form.Top(), window->ClientWidth(), window->ClientHeight(),
                          ReferenceDesktop::ShownColour(form.Color()), form.Icon()});
        return window;
    }
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height) override
    {
        return served_->AllocatePage(width, height);
    }
    void DispatchPending() override { served_->DispatchPending(); }
    void WaitForEvents() override { served_->WaitForEvents(); }
    void ShowExceptionBox(const std::string& caption, const std::string& text) override
    {
        TWindowRecord box;
        box.Caption = caption;
        channel_->Record(std::move(box));
        served_->ShowExceptionBox(caption, text);
    }
    double RefreshRate() const override { return served_->RefreshRate(); }
    std::string PageTransport() const override { return served_->PageTransport(); }

private:
    std::unique_ptr<TWindowSystem> served_;
    std::unique_ptr<TDesktopChannel> channel_;
};

// The one channel of the process, stopped at its exit.
TDesktopChannel* served = nullptr;

void StopServing()
{
    served->Stop();
}

} // namespace

std::unique_ptr<TWindowSystem> ConnectReference(std::string& why)
{
    std::unique_ptr<TWindowSystem> system = MakeReferenceWindowSystem(why);
    if (system == nullptr)
        return nullptr;
    const char* path = std::getenv(SocketVariable);
    if (path == nullptr || *path == '\0')
        return system;
    const std::string named = std::string(SocketVariable) + "=" + path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        why = named + " is longer than a socket's path may be";
        return nullptr;
    }
    std::strcpy(address.sun_path, path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        why = std::string("No socket for the reference desktop: ") + std::strerror(errno);
        return nullptr;
    }
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why = "Cannot connect to the reference desktop (" + named + "): " + std::strerror(errno);
        close(socket);
        return nullptr;
    }
    std::string peer;
    if (!PeerIsOurUser(socket, peer)) {
        why = "The reference desktop (" + named + ") is refused: " + peer;
        close(socket);
        return nullptr;
    }
    auto channel = std::make_unique<TDesktopChannel>(socket);
    channel->Start();
    served = channel.get();
    std::atexit(StopServing);
    return std::make_unique<TServedWindowSystem>(std::move(system), std::move(channel));
}
