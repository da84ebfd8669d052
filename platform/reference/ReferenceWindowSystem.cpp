#include "platform/reference/ReferenceWindowSystem.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

#include "platform/FormWindow.h"
#include "platform/Forms.h"

using ReferenceDesktop::TKey;

namespace {

// What stands in for the display: the windows' pixels on the screen, the user's events, and the
// transfers the screen has not carried out yet. Shared with the user's thread, under the lock.
struct TScreenWindow {
    std::string caption;
    TBitmap pixels;
    bool shown = false;
    bool minimised = false;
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

// The program's thread's own: the windows its events go to. This file's shared state is never
// destroyed: the application's forms, and with them their windows, go at the process's exit, after
// statics of this file would have gone.
std::vector<TReferenceWindow*>& windows = *new std::vector<TReferenceWindow*>;

TRect Union(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

bool Contains(const TRect& rect, int x, int y)
{
    return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
}

// A page on its way to the screen: the screen reads it when it next looks, as a display's server
// reads a request some time after it was sent, not at once.
struct TTransfer {
    TScreenWindow* window;
    TReferencePage* page;
    const std::uint32_t* pixels;
    int stride, left, top;
    TRect dest;
};

std::mutex& lock = *new std::mutex;
std::condition_variable& eventArrived = *new std::condition_variable;
std::deque<TEvent>& events = *new std::deque<TEvent>;
std::list<TScreenWindow>& screen = *new std::list<TScreenWindow>;
std::vector<TTransfer>& transfers = *new std::vector<TTransfer>;
std::string& boxText = *new std::string;

// The button face, as this screen shows it.
constexpr TColor ButtonFace = 0xF0F0F0;

TColor Shown(TColor color)
{
    return color == clBtnFace ? ButtonFace : color;
}

TScreenWindow* Find(const std::string& caption)
{
    for (TScreenWindow& window : screen)
        if (window.shown && window.caption == caption)
            return &window;
    return nullptr;
}

void Post(TEvent event)
{
    {
        const std::lock_guard<std::mutex> held(lock);
        events.push_back(std::move(event));
    }
    eventArrived.notify_all();
}

// Two buffers, so that the page can be drawn on while the screen has yet to read the other.
class TReferencePage : public TPageMemory {
public:
    TReferencePage(int width, int height) : width_(width), height_(height)
    {
        for (std::vector<std::uint32_t>& buffer : buffers_)
            buffer.resize(static_cast<std::size_t>(width) * height);
    }
    TPixels Pixels() override { return {buffers_[current_].data(), width_, height_, width_}; }
    void Move() override;
    void SetInFlight(bool value) { inFlight_ = value; }

private:
    std::array<std::vector<std::uint32_t>, 2> buffers_;
    int current_ = 0;
    int width_, height_;
};

// Under the lock. The screen catches up: every transfer sent is carried out, in order.
void CarryOutTransfers()
{
    for (const TTransfer& transfer : transfers) {
        TPixels to = transfer.window->pixels.Pixels();
        for (int y = 0; y < transfer.dest.Height(); ++y) {
            const std::uint32_t* row = transfer.pixels + static_cast<std::ptrdiff_t>(transfer.top + y) * transfer.stride;
            std::copy(row + transfer.left, row + transfer.left + transfer.dest.Width(),
                      to.Row(transfer.dest.Top + y) + transfer.dest.Left);
        }
    }
    transfers.clear();
}

// On the program's thread: the pages the screen has read are the canvas's to draw on again.
void TransfersDone()
{
    std::vector<TReferencePage*> pages;
    {
        const std::lock_guard<std::mutex> held(lock);
        for (const TTransfer& transfer : transfers)
            if (transfer.page != nullptr)
                pages.push_back(transfer.page);
        CarryOutTransfers();
    }
    for (TReferencePage* page : pages)
        page->SetInFlight(false);
}

void TReferencePage::Move()
{
    TransfersDone();
    current_ ^= 1;
    inFlight_ = false;
}

class TReferenceWindow : public TNativeWindow {
public:
    TReferenceWindow(TForm& form, TFormWindow& owner) : form_(form), owner_(owner), boxes_(CheckBoxesInTabOrder(form))
    {
        const std::lock_guard<std::mutex> held(lock);
        window_ = &screen.emplace_back();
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
        const std::lock_guard<std::mutex> held(lock);
        std::erase_if(transfers, [this](const TTransfer& transfer) { return transfer.window == window_; });
        screen.remove_if([this](const TScreenWindow& window) { return &window == window_; });
    }

    void Show() override
    {
        const std::lock_guard<std::mutex> held(lock);
        window_->shown = true;
        damage_ = {0, 0, ClientWidth(), ClientHeight()};
    }
    bool InView() override { return !minimised_; }
    int ClientWidth() const override { return form_.ClientWidth(); }
    int ClientHeight() const override { return form_.ClientHeight(); }
    void Invalidate(const TRect& rect) override { damage_ = damage_.IsEmpty() ? rect : Union(damage_, rect); }

    void Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest) override
    {
        auto* page = dynamic_cast<TReferencePage*>(&memory);
        {
            const std::lock_guard<std::mutex> held(lock);
            transfers.push_back({window_, page, pixels.Data, pixels.Stride, left, top, dest});
        }
        // Memory of another kind is not ours to keep: read at once.
        if (page == nullptr)
            TransfersDone();
        else
            page->SetInFlight(true);
    }
    void Erase(const TRect& area) override
    {
        const std::lock_guard<std::mutex> held(lock);
        CarryOutTransfers();
        Fill(area, Shown(form_.Color()));
        for (const TCheckBox* box : boxes_)
            if (box->Visible() && !Intersect(box->BoundsRect(), area).IsEmpty())
                DrawBox(*box);
    }
    void Push() override { TransfersDone(); }

    // The program's thread handles the user's events.
    bool Is(const std::string& caption) const { return window_->caption == caption; }
    void Handle(const TEvent& event, bool boxOpen);
    void RepaintDamage()
    {
        const TRect area = Intersect(damage_, {0, 0, ClientWidth(), ClientHeight()});
        damage_ = {};
        if (area.IsEmpty() || minimised_)
            return;
        try {
            owner_.Repaint(area);
        } catch (...) {
            KeepException();
        }
    }

private:
    // Under the lock.
    void Fill(const TRect& area, TColor colour)
    {
        TPixels pixels = window_->pixels.Pixels();
        const TRect clipped = Intersect(area, {0, 0, pixels.Width, pixels.Height});
        for (int y = clipped.Top; y < clipped.Bottom; ++y)
            std::fill(pixels.Row(y) + clipped.Left, pixels.Row(y) + clipped.Right, colour);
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
        const std::lock_guard<std::mutex> held(lock);
        DrawBox(*boxes_[static_cast<std::size_t>(index)]);
    }

    TForm& form_;
    TFormWindow& owner_;
    std::vector<TCheckBox*> boxes_;
    TScreenWindow* window_ = nullptr;
    TRect damage_{};
    int focus_ = -1;
    bool minimised_ = false;
};

void TReferenceWindow::Handle(const TEvent& event, bool boxOpen)
{
    switch (event.kind) {
    case TEvent::TKind::Close:
        CloseForm(form_, [this] {
            const std::lock_guard<std::mutex> held(lock);
            window_->shown = false;
        });
        return;
    case TEvent::TKind::Minimise:
        if (minimised_ && !event.minimised)
            Invalidate({0, 0, ClientWidth(), ClientHeight()});
        minimised_ = event.minimised;
        {
            const std::lock_guard<std::mutex> held(lock);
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
            for (std::size_t step = 1; step <= boxes_.size(); ++step) {
                const std::size_t next = (static_cast<std::size_t>(focus_) + step) % boxes_.size();
                if (boxes_[next]->Visible()) {
                    focus_ = static_cast<int>(next);
                    break;
                }
            }
        return;
    }
}

class TReferenceWindowSystem : public TWindowSystem {
public:
    std::string Name() const override { return "reference"; }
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
        {
            std::unique_lock<std::mutex> held(lock);
            eventArrived.wait(held, [] { return !events.empty(); });
        }
        Dispatch(false);
    }
    void ShowExceptionBox(const std::string& caption, const std::string& text) override;
    std::string PageTransport() const override { return "two buffers in memory, read when the screen is looked at"; }

private:
    // The events that have come, then the repaints they and the program asked for. With the box
    // open the forms take no input; a close request still reaches them.
    void Dispatch(bool boxOpen)
    {
        std::deque<TEvent> taken;
        {
            const std::lock_guard<std::mutex> held(lock);
            taken.swap(events);
        }
        for (const TEvent& event : taken)
            for (TReferenceWindow* window : windows)
                if (window->Is(event.caption)) {
                    window->Handle(event, boxOpen);
                    break;
                }
        for (TReferenceWindow* window : windows)
            window->RepaintDamage();
    }
};

void TReferenceWindowSystem::ShowExceptionBox(const std::string& caption, const std::string& text)
{
    TScreenWindow* box = nullptr;
    {
        const std::lock_guard<std::mutex> held(lock);
        box = &screen.emplace_back();
        box->caption = caption;
        box->pixels = TBitmap(LayOutExceptionBox(0, 0, 32, DesignDpi).Width, 1);
        box->shown = true;
        boxText = text;
    }
    // Its own loop: it raises no idle event, so no frame runs while the box is up.
    bool dismissed = false;
    while (!dismissed && !Application->Terminated()) {
        std::deque<TEvent> taken;
        {
            std::unique_lock<std::mutex> held(lock);
            eventArrived.wait(held, [] { return !events.empty(); });
            // The box's own events are taken here; the rest go to the forms as usual.
            for (auto it = events.begin(); it != events.end();) {
                if (it->caption == caption) {
                    dismissed = dismissed || it->kind == TEvent::TKind::Close ||
                                (it->kind == TEvent::TKind::Key &&
                                 (it->key == TKey::Return || it->key == TKey::Escape));
                    it = events.erase(it);
                } else {
                    ++it;
                }
            }
        }
        Dispatch(true);
    }
    const std::lock_guard<std::mutex> held(lock);
    screen.remove_if([box](const TScreenWindow& window) { return &window == box; });
    boxText.clear();
}

} // namespace

std::unique_ptr<TWindowSystem> MakeReferenceWindowSystem()
{
    return std::make_unique<TReferenceWindowSystem>();
}

namespace ReferenceDesktop {

bool Shown(const std::string& caption)
{
    const std::lock_guard<std::mutex> held(lock);
    return Find(caption) != nullptr;
}

TBitmap Screen(const std::string& caption, const TRect& rect)
{
    const std::lock_guard<std::mutex> held(lock);
    CarryOutTransfers();
    const TScreenWindow* window = Find(caption);
    if (window == nullptr)
        return {};
    TBitmap shot(rect.Width(), rect.Height());
    TPixels to = shot.Pixels();
    const TRect inside = Intersect(rect, {0, 0, window->pixels.Width(), window->pixels.Height()});
    for (int y = inside.Top; y < inside.Bottom; ++y)
        std::copy(window->pixels.Row(y) + inside.Left, window->pixels.Row(y) + inside.Right,
                  to.Row(y - rect.Top) + (inside.Left - rect.Left));
    return shot;
}

std::string BoxText()
{
    const std::lock_guard<std::mutex> held(lock);
    return boxText;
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
