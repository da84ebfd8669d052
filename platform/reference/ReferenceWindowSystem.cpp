#include "platform/reference/ReferenceWindowSystem.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FormWindow.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/reference/ScreenRecord.h"

using ReferenceDesktop::TKey;

// Defined in Record.cpp.
extern const TWindowSystemRecord ReferenceRecord;

namespace {

// What stands in for the display, shared with the refresh's thread and the user's, under the
// desktop's lock. A window's pixels are what the requests carried out so far made of it; what the
// screen shows of it is what the last refresh latched of them.
struct TScreenWindow {
    std::string caption;
    TBitmap pixels;
    bool shown = false;
    bool minimised = false;
    bool main = false;
    // Whether the pixels changed since they were last latched.
    bool changed = true;
    std::shared_ptr<const TBitmap> latched;
    // The refreshes kept for the tests, numbered.
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const TBitmap>>> kept;
};

struct TEvent {
    enum class TKind { Click, Key, Close, Minimise } kind;
    std::string caption;
    int x = 0, y = 0;
    TKey key = TKey::Return;
    bool minimised = false;
};

class TReferencePage;
class TReferenceWindow;

// A drawing the program asked for, not carried out yet: a block of a page, or a rectangle filled
// with one colour.
struct TRequest {
    TScreenWindow* window;
    const TReferencePage* page; // null for a fill, and for a page that is not ours
    const std::uint32_t* pixels;
    int stride, left, top;
    TRect dest;
    TColor colour;
};

constexpr double DesktopRefreshRate = 60.0;

struct TDesktop {
    std::mutex lock;
    std::condition_variable eventArrived;
    std::condition_variable refreshed;
    std::deque<TEvent> events;
    std::list<TScreenWindow> screen;
    // In the order made. The first `sent` of them have left the program, as a client's requests
    // leave its buffer for the display's server: a refresh carries those out. The rest wait for
    // the program's next Push, pass over its events, or the reuse of a page they read.
    std::vector<TRequest> requests;
    std::size_t sent = 0;
    std::string boxText;
    // The refreshes so far: each carries out what has been sent and latches every shown window.
    std::uint64_t refreshes = 0;
    std::size_t keep = 0;
    std::unique_ptr<TScreenRecord> record;
    bool recordFailureRaised = false;
};

// Never destroyed: the refresh's thread runs until the process ends, past every static's end.
TDesktop& Desktop()
{
    static TDesktop* desktop = new TDesktop;
    return *desktop;
}

// The program's thread's own: the windows its events go to. Never destroyed: the application's
// forms, and with them their windows, go at the process's exit, after this file's statics would.
std::vector<TReferenceWindow*>& windows = *new std::vector<TReferenceWindow*>;

bool Contains(const TRect& rect, int x, int y)
{
    return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
}

// The button face, as this screen shows it.
constexpr TColor ButtonFace = 0xF0F0F0;

TColor Shown(TColor color)
{
    return color == clBtnFace ? ButtonFace : color;
}

// A window is on the screen from the first refresh after it was shown: until then the screen has
// nothing of it to show, as a display has not yet put a newly mapped window up.
TScreenWindow* Find(const std::string& caption)
{
    for (TScreenWindow& window : Desktop().screen)
        if (window.shown && window.latched != nullptr && window.caption == caption)
            return &window;
    return nullptr;
}

void Post(TEvent event)
{
    TDesktop& desktop = Desktop();
    {
        const std::lock_guard<std::mutex> held(desktop.lock);
        desktop.events.push_back(std::move(event));
    }
    desktop.eventArrived.notify_all();
}

// Under the lock. The first `count` requests carried out into their windows' pixels, in order.
void CarryOut(std::size_t count)
{
    TDesktop& desktop = Desktop();
    for (std::size_t i = 0; i < count; ++i) {
        const TRequest& request = desktop.requests[i];
        TPixels to = request.window->pixels.Pixels();
        const TRect dest = Intersect(request.dest, {0, 0, to.Width, to.Height});
        for (int y = dest.Top; y < dest.Bottom; ++y) {
            std::uint32_t* row = to.Row(y);
            if (request.pixels == nullptr) {
                std::fill(row + dest.Left, row + dest.Right, request.colour);
                continue;
            }
            const std::uint32_t* from = request.pixels +
                                        static_cast<std::ptrdiff_t>(request.top + y - request.dest.Top) * request.stride +
                                        request.left + (dest.Left - request.dest.Left);
            std::copy(from, from + dest.Width(), row + dest.Left);
        }
        request.window->changed = true;
    }
    desktop.requests.erase(desktop.requests.begin(), desktop.requests.begin() + static_cast<std::ptrdiff_t>(count));
    desktop.sent -= std::min(desktop.sent, count);
}

// Under the lock. Everything made so far, as a round trip to the display leaves it.
void CarryOutAll()
{
    CarryOut(Desktop().requests.size());
}

// On the program's thread: what the record failed to write is raised once, as any failure of a
// drawing is, so that the program ends its usual way.
void RaiseRecordFailure()
{
    TDesktop& desktop = Desktop();
    std::string failure;
    {
        const std::lock_guard<std::mutex> held(desktop.lock);
        if (desktop.record == nullptr || desktop.recordFailureRaised)
            return;
        failure = desktop.record->Failure();
        desktop.recordFailureRaised = !failure.empty();
    }
    if (!failure.empty())
        throw Exception(failure);
}

// Under the lock. One refresh of the screen.
void Refresh()
{
    TDesktop& desktop = Desktop();
    ++desktop.refreshes;
    CarryOut(desktop.sent);
    for (TScreenWindow& window : desktop.screen) {
        if (!window.shown || window.minimised)
            continue;
        if (window.changed || window.latched == nullptr)
            window.latched = std::make_shared<const TBitmap>(window.pixels);
        window.changed = false;
        if (desktop.keep > 0) {
            window.kept.emplace_back(desktop.refreshes, window.latched);
            while (window.kept.size() > desktop.keep)
                window.kept.pop_front();
        }
        if (window.main && desktop.record != nullptr)
            desktop.record->Add(window.latched);
    }
}

// The refresh's thread: a refresh every period, counted from its start, so that a late one does
// not move the ones after it; refreshes missed altogether are not made up for.
void RunRefreshes()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / DesktopRefreshRate));
    TDesktop& desktop = Desktop();
    Clock::time_point next = Clock::now() + period;
    while (true) {
        std::this_thread::sleep_until(next);
        next += period;
        if (const Clock::time_point now = Clock::now(); next <= now)
            next = now + period;
        {
            const std::lock_guard<std::mutex> held(desktop.lock);
            Refresh();
        }
        desktop.refreshed.notify_all();
    }
}

// At the process's end the record is written to its last refresh: the frame shown last has that
// refresh's time to come first.
void FinishRecord()
{
    TDesktop& desktop = Desktop();
    std::unique_lock<std::mutex> held(desktop.lock);
    if (desktop.record == nullptr)
        return;
    const std::uint64_t last = desktop.refreshes + 1;
    desktop.refreshed.wait_for(held, std::chrono::milliseconds(200), [&] { return desktop.refreshes >= last; });
    TScreenRecord* record = desktop.record.get();
    held.unlock();
    record->Finish();
}

// Two buffers, so that the page can be drawn on while the screen has yet to read the other.
class TReferencePage : public TPageMemory {
public:
    TReferencePage(int width, int height) : width_(width), height_(height)
    {
        for (std::vector<std::uint32_t>& buffer : buffers_)
            buffer.resize(static_cast<std::size_t>(width) * height);
    }
    ~TReferencePage() override
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        std::size_t before = 0;
        for (std::size_t i = 0; i < desktop.sent; ++i)
            before += desktop.requests[i].page == this;
        std::erase_if(desktop.requests, [this](const TRequest& request) { return request.page == this; });
        desktop.sent -= before;
    }
    TPixels Pixels() override { return {buffers_[current_].data(), width_, height_, width_}; }
    // The screen reads the buffer it was given before the page is drawn on elsewhere: waiting
    // for a reused page is a round trip.
    void Move() override
    {
        {
            TDesktop& desktop = Desktop();
            const std::lock_guard<std::mutex> held(desktop.lock);
            CarryOutAll();
        }
        current_ ^= 1;
        inFlight_ = false;
    }
    void SetInFlight(bool value) { inFlight_ = value; }

private:
    std::array<std::vector<std::uint32_t>, 2> buffers_;
    int current_ = 0;
    int width_, height_;
};

// Told of the desktop's refreshes.
class TReferenceClock : public TRefreshClock {
public:
    void RequestRefresh() override
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        awaited_ = desktop.refreshes + 1;
    }
    // Under the lock: the refresh that a page shown at the refresh waits for.
    void AwaitNextLocked() { awaited_ = Desktop().refreshes + 1; }
    bool Waiting() override
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        return desktop.refreshes < awaited_;
    }
    bool AwaitRefresh(Clock::time_point deadline) override
    {
        TDesktop& desktop = Desktop();
        std::unique_lock<std::mutex> held(desktop.lock);
        return desktop.refreshed.wait_until(held, deadline, [&] { return desktop.refreshes >= awaited_; });
    }
    std::string Name() const override { return "the reference desktop's refresh at 60 Hz"; }

private:
    std::uint64_t awaited_ = 0;
};

class TReferenceWindow : public TNativeWindow {
public:
    TReferenceWindow(TForm& form, TFormWindow& owner) : form_(form), owner_(owner), boxes_(CheckBoxesInTabOrder(form))
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        window_ = &desktop.screen.emplace_back();
        window_->caption = form.Caption();
        window_->pixels = TBitmap(form.ClientWidth(), form.ClientHeight());
        for (std::size_t i = 0; i < boxes_.size() && focus_ < 0; ++i)
            if (boxes_[i]->Visible())
                focus_ = static_cast<int>(i);
        windows.push_back(this);
    }
    ~TReferenceWindow() override
    {
        std::erase(windows, this);
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        std::size_t before = 0;
        for (std::size_t i = 0; i < desktop.sent; ++i)
            before += desktop.requests[i].window == window_;
        std::erase_if(desktop.requests, [this](const TRequest& request) { return request.window == window_; });
        desktop.sent -= before;
        desktop.screen.remove_if([this](const TScreenWindow& window) { return &window == window_; });
    }

    void Show() override
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        window_->shown = true;
        window_->main = &form_ == Application->MainForm();
        damage_ = {0, 0, ClientWidth(), ClientHeight()};
    }
    bool InView() override { return !minimised_; }
    int ClientWidth() const override { return form_.ClientWidth(); }
    int ClientHeight() const override { return form_.ClientHeight(); }
    void Invalidate(const TRect& rect) override { damage_ = Union(damage_, rect); }

    void Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest) override
    {
        auto* page = dynamic_cast<TReferencePage*>(&memory);
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        desktop.requests.push_back({window_, page, pixels.Data, pixels.Stride, left, top, dest, 0});
        // Memory of another kind is not ours to keep: read at once.
        if (page == nullptr)
            CarryOutAll();
        else
            page->SetInFlight(true);
    }
    void Erase(const TRect& area) override
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        Fill(area, Shown(form_.Color()));
        for (const TCheckBox* box : boxes_)
            if (box->Visible() && !Intersect(box->BoundsRect(), area).IsEmpty())
                DrawBox(*box);
    }
    void Push() override
    {
        {
            TDesktop& desktop = Desktop();
            const std::lock_guard<std::mutex> held(desktop.lock);
            CarryOutAll();
        }
        RaiseRecordFailure();
    }
    TRefreshClock* Clock() override { return &clock_; }
    bool ShowAtRefresh(TPageMemory& memory, const TPixels& pixels, const TRect& dest) override
    {
        auto* page = dynamic_cast<TReferencePage*>(&memory);
        if (page == nullptr)
            return false;
        {
            TDesktop& desktop = Desktop();
            const std::lock_guard<std::mutex> held(desktop.lock);
            desktop.requests.push_back({window_, page, pixels.Data, pixels.Stride, 0, 0, dest, 0});
            desktop.sent = desktop.requests.size();
            clock_.AwaitNextLocked();
        }
        page->SetInFlight(true);
        RaiseRecordFailure();
        return true;
    }

    // The program's thread handles the user's events.
    bool Is(const std::string& caption) const { return window_->caption == caption; }
    void Handle(const TEvent& event, bool boxOpen);
    void RepaintDamage()
    {
        const TRect area = Intersect(damage_, {0, 0, ClientWidth(), ClientHeight()});
        damage_ = {};
        if (!minimised_)
            owner_.RepaintKeepingErrors(area);
    }

private:
    // Under the lock: a request to fill part of the client area.
    void Fill(const TRect& area, TColor colour)
    {
        Desktop().requests.push_back({window_, nullptr, nullptr, 0, 0, 0, area, colour});
    }
    // A square, ticked when checked; the caption is left out, as this screen has no fonts.
    void DrawBox(const TCheckBox& box)
    {
        const TRect at = box.BoundsRect();
        const int size = std::min(at.Width(), at.Height());
        const TRect square{at.Left, at.Top, at.Left + size, at.Top + size};
        Fill(square, clBlack);
        Fill({square.Left + 1, square.Top + 1, square.Right - 1, square.Bottom - 1}, clWhite);
        if (box.Checked())
            Fill({square.Left + 3, square.Top + 3, square.Right - 3, square.Bottom - 3}, clBlack);
    }
    void Toggle(int index)
    {
        focus_ = index;
        try {
            boxes_[static_cast<std::size_t>(index)]->Toggle();
        } catch (...) {
            KeepException();
        }
        // A check box redraws its own face; the form's repaint is for what its click changed.
        const std::lock_guard<std::mutex> held(Desktop().lock);
        DrawBox(*boxes_[static_cast<std::size_t>(index)]);
    }

    TForm& form_;
    TFormWindow& owner_;
    std::vector<TCheckBox*> boxes_;
    TScreenWindow* window_ = nullptr;
    TReferenceClock clock_;
    TRect damage_{};
    int focus_ = -1;
    bool minimised_ = false;
};

void TReferenceWindow::Handle(const TEvent& event, bool boxOpen)
{
    switch (event.kind) {
    case TEvent::TKind::Close:
        CloseForm(form_, [this] {
            const std::lock_guard<std::mutex> held(Desktop().lock);
            window_->shown = false;
        });
        return;
    case TEvent::TKind::Minimise:
        if (minimised_ && !event.minimised)
            Invalidate({0, 0, ClientWidth(), ClientHeight()});
        minimised_ = event.minimised;
        {
            const std::lock_guard<std::mutex> held(Desktop().lock);
            window_->minimised = minimised_;
        }
        return;
    case TEvent::TKind::Click:
        if (boxOpen)
            return;
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i]->Visible() && Contains(boxes_[i]->BoundsRect(), event.x, event.y))
                Toggle(static_cast<int>(i));
        return;
    case TEvent::TKind::Key:
        if (boxOpen || focus_ < 0)
            return;
        if (event.key == TKey::Space)
            Toggle(focus_);
        else if (event.key == TKey::Tab)
            focus_ = NextInTabOrder(static_cast<int>(boxes_.size()), focus_, 1,
                                    [this](int i) { return boxes_[i]->Visible(); });
        return;
    }
}

class TReferenceWindowSystem : public TWindowSystem {
public:
    explicit TReferenceWindowSystem(std::unique_ptr<TScreenRecord> record)
    {
        TDesktop& desktop = Desktop();
        {
            const std::lock_guard<std::mutex> held(desktop.lock);
            desktop.record = std::move(record);
            if (desktop.record != nullptr)
                std::atexit(FinishRecord);
        }
        static std::once_flag started;
        std::call_once(started, [] { std::thread(RunRefreshes).detach(); });
    }

    const TWindowSystemRecord& Record() const override { return ReferenceRecord; }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override
    {
        return std::make_unique<TReferenceWindow>(form, owner);
    }
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height) override
    {
        return std::make_unique<TReferencePage>(width, height);
    }
    void DispatchPending() override { Dispatch(false); }
    void WaitForEvents() override
    {
        Send();
        {
            TDesktop& desktop = Desktop();
            std::unique_lock<std::mutex> held(desktop.lock);
            desktop.eventArrived.wait(held, [&] { return !desktop.events.empty(); });
        }
        Dispatch(false);
    }
    void ShowExceptionBox(const std::string& caption, const std::string& text) override;
    double RefreshRate() const override { return DesktopRefreshRate; }
    std::string PageTransport() const override
    {
        const bool recording = Desktop().record != nullptr;
        return std::string("requests carried out at Push and at the reference desktop's refresh, which latches its "
                           "screen at 60 Hz") +
               (recording ? "; each refresh of the main window written to TORVANI_REFERENCE_SCREEN" : "");
    }

private:
    // What the program drew before it looks at its events has left it, as a client's buffer is
    // flushed when it reads from its display.
    static void Send()
    {
        TDesktop& desktop = Desktop();
        const std::lock_guard<std::mutex> held(desktop.lock);
        desktop.sent = desktop.requests.size();
    }

    // The events that have come, then the repaints they and the program asked for. With the box
    // open the forms take no input; a close request still reaches them.
    void Dispatch(bool boxOpen)
    {
        Send();
        std::deque<TEvent> taken;
        {
            TDesktop& desktop = Desktop();
            const std::lock_guard<std::mutex> held(desktop.lock);
            taken.swap(desktop.events);
        }
        for (const TEvent& event : taken)
            for (TReferenceWindow* window : windows)
                if (window->Is(event.caption)) {
                    window->Handle(event, boxOpen);
                    break;
                }
        for (TReferenceWindow* window : windows)
            window->RepaintDamage();
        if (!boxOpen) {
            try {
                RaiseRecordFailure();
            } catch (...) {
                KeepException();
            }
        }
    }
};

void TReferenceWindowSystem::ShowExceptionBox(const std::string& caption, const std::string& text)
{
    // No person looks at this screen: what the box says goes to standard error too.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    TDesktop& desktop = Desktop();
    TScreenWindow* box = nullptr;
    {
        const std::lock_guard<std::mutex> held(desktop.lock);
        box = &desktop.screen.emplace_back();
        box->caption = caption;
        box->pixels = TBitmap(LayOutExceptionBox(0, 0, 32, DesignDpi).Width, 1);
        box->shown = true;
        desktop.boxText = text;
    }
    // Its own loop: it raises no idle event, so no frame runs while the box is up.
    bool dismissed = false;
    while (!dismissed && !Application->Terminated()) {
        {
            std::unique_lock<std::mutex> held(desktop.lock);
            desktop.eventArrived.wait(held, [&] { return !desktop.events.empty(); });
            // The box's own events are taken here; the rest go to the forms as usual.
            for (auto it = desktop.events.begin(); it != desktop.events.end();) {
                if (it->caption == caption) {
                    dismissed = dismissed || it->kind == TEvent::TKind::Close ||
                                (it->kind == TEvent::TKind::Key &&
                                 (it->key == TKey::Return || it->key == TKey::Escape));
                    it = desktop.events.erase(it);
                } else {
                    ++it;
                }
            }
        }
        Dispatch(true);
    }
    const std::lock_guard<std::mutex> held(desktop.lock);
    desktop.screen.remove_if([box](const TScreenWindow& window) { return &window == box; });
    desktop.boxText.clear();
}

} // namespace

std::unique_ptr<TWindowSystem> MakeReferenceWindowSystem()
{
    return std::make_unique<TReferenceWindowSystem>(nullptr);
}

std::unique_ptr<TWindowSystem> MakeReferenceWindowSystem(std::string& why)
{
    std::unique_ptr<TScreenRecord> record;
    if (const char* folder = std::getenv("TORVANI_REFERENCE_SCREEN"); folder != nullptr && *folder != '\0') {
        try {
            record = std::make_unique<TScreenRecord>(folder);
        } catch (const Exception& e) {
            why = e.Message() + " (TORVANI_REFERENCE_SCREEN)";
            return nullptr;
        }
    }
    return std::make_unique<TReferenceWindowSystem>(std::move(record));
}

#ifdef _WIN32
// No other process plays this desktop's user here: it is the program's alone.
std::unique_ptr<TWindowSystem> ConnectReference(std::string& why)
{
    return MakeReferenceWindowSystem(why);
}
#endif

namespace ReferenceDesktop {

bool Shown(const std::string& caption)
{
    const std::lock_guard<std::mutex> held(Desktop().lock);
    return Find(caption) != nullptr;
}

namespace {

TBitmap Cut(const TBitmap& from, const TRect& rect)
{
    TBitmap shot(rect.Width(), rect.Height());
    TPixels to = shot.Pixels();
    const TRect inside = Intersect(rect, {0, 0, from.Width(), from.Height()});
    for (int y = inside.Top; y < inside.Bottom; ++y)
        std::copy(from.Row(y) + inside.Left, from.Row(y) + inside.Right, to.Row(y - rect.Top) + (inside.Left - rect.Left));
    return shot;
}

} // namespace

TBitmap Screen(const std::string& caption, const TRect& rect)
{
    const std::lock_guard<std::mutex> held(Desktop().lock);
    const TScreenWindow* window = Find(caption);
    if (window == nullptr)
        return {};
    return window->latched != nullptr ? Cut(*window->latched, rect) : TBitmap(rect.Width(), rect.Height());
}

std::uint64_t Refreshes()
{
    const std::lock_guard<std::mutex> held(Desktop().lock);
    return Desktop().refreshes;
}

void KeepRefreshes(std::size_t count)
{
    const std::lock_guard<std::mutex> held(Desktop().lock);
    Desktop().keep = count;
}

std::vector<TShownRefresh> RefreshesSince(const std::string& caption, std::uint64_t since, const TRect& rect)
{
    const std::lock_guard<std::mutex> held(Desktop().lock);
    std::vector<TShownRefresh> shown;
    if (const TScreenWindow* window = Find(caption))
        for (const auto& [number, latched] : window->kept)
            if (number > since)
                shown.push_back({number, Cut(*latched, rect)});
    return shown;
}

std::string BoxText()
{
    const std::lock_guard<std::mutex> held(Desktop().lock);
    return Desktop().boxText;
}

void Click(const std::string& caption, int x, int y)
{
    Post({TEvent::TKind::Click, caption, x, y});
}

void Key(const std::string& caption, TKey key)
{
    TEvent event{TEvent::TKind::Key, caption};
    event.key = key;
    Post(std::move(event));
}

void RequestClose(const std::string& caption)
{
    Post({TEvent::TKind::Close, caption});
}

void Minimise(const std::string& caption, bool minimised)
{
    TEvent event{TEvent::TKind::Minimise, caption};
    event.minimised = minimised;
    Post(std::move(event));
}

TColor ShownColour(TColor color)
{
    return ::Shown(color);
}

} // namespace ReferenceDesktop
