// The web window system: the program on a browser's page. The client area is a 2D canvas the page
// is put on with putImageData, the check boxes are the page's own check boxes over it, the box a
// modal <dialog>, the caption the document's title, the refresh the browser's animation frames.
// The program's loop runs unchanged: where it waits (a hold, the pace's timer, the box, a hidden
// tab) Asyncify unwinds it into the browser, which calls it back when the wait is over
// (WebWindow.js). Nothing is drawn in a tab out of sight, and nothing is composed there either.
#include <emscripten.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/FormWindow.h"
#include "platform/Forms.h"
#include "platform/WindowSystem.h"

// Defined in Record.cpp.
extern const TWindowSystemRecord WebRecord;

extern "C" {
bool web_available();
void web_make_window(const char* caption, int width, int height, TColor colour, const std::uint8_t* icon, int iconWidth,
                     int iconHeight);
void web_add_check_box(int index, const char* caption, int left, int top, int width, int height, int tabIndex,
                       bool checked, int fontPixels);
void web_set_check_box(int index, bool checked, bool visible);
void web_focus_check_box(int index);
int web_next_event();
bool web_hidden();
void web_put(const std::uint8_t* rgba, int width, int height, int left, int top);
void web_fill(int left, int top, int width, int height, TColor colour);
double web_refresh_after_drawing();
double web_frames();
// Milliseconds since the program last came back from one of the waits below.
double web_running_for();
// The waits: Asyncify's imports (cmake/Web.cmake), each 1 when what it waited for came.
int web_await_frame(double frame, double timeoutMs);
int web_sleep(double timeoutMs);
int web_await_visible();
int web_await_event();
int web_show_box(const char* caption, const char* text, int textWidth);
}

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsUntil(Clock::time_point when)
{
    return std::max(0.0, std::chrono::duration<double, std::milli>(when - Clock::now()).count());
}

// The page's 0x00RRGGBB words as the canvas's R, G, B, A bytes, four pixels at a time.
void ToCanvasOrder(const std::uint32_t* from, std::uint8_t* to, int count)
{
    const v128_t opaque = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t words = wasm_v128_load(from + i);
        const v128_t bytes = wasm_i8x16_shuffle(words, words, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(to + 4 * i, wasm_v128_or(bytes, opaque));
    }
    for (; i < count; ++i) {
        const std::uint32_t word = from[i];
        to[4 * i] = static_cast<std::uint8_t>(word >> 16);
        to[4 * i + 1] = static_cast<std::uint8_t>(word >> 8);
        to[4 * i + 2] = static_cast<std::uint8_t>(word);
        to[4 * i + 3] = 0xFF;
    }
}

// Told of the browser's animation frames: a hold lasts until the callback of the frame after the
// rendering that showed the drawing.
class TWebClock : public TRefreshClock {
public:
    void RequestRefresh() override { awaited_ = web_refresh_after_drawing(); }
    bool Waiting() override { return web_frames() < awaited_; }
    bool AwaitRefresh(Clock::time_point deadline) override
    {
        return !Waiting() || web_await_frame(awaited_, MillisecondsUntil(deadline)) != 0;
    }
    std::string Name() const override { return "the browser's animation frames (requestAnimationFrame)"; }

private:
    double awaited_ = 0;
};

class TWebWindow;
// The page's one window, while it is there.
TWebWindow* page = nullptr;

class TWebWindow : public TNativeWindow {
public:
    TWebWindow(TForm& form, TFormWindow& owner) : form_(form), owner_(owner), boxes_(CheckBoxesInTabOrder(form))
    {
        if (page != nullptr)
            throw EOutOfResources("a page has room for one window");
        page = this;
        const TBitmap& icon = form.Icon();
        std::vector<std::uint8_t> iconBytes(static_cast<std::size_t>(icon.Width()) * icon.Height() * 4);
        for (int y = 0; y < icon.Height(); ++y)
            ToCanvasOrder(icon.Row(y), iconBytes.data() + static_cast<std::size_t>(y) * icon.Width() * 4,
                          icon.Width());
        web_make_window(form.Caption().c_str(), ClientWidth(), ClientHeight(), form.Color(), iconBytes.data(),
                        icon.Width(), icon.Height());
        const int fontPixels = ScaledToText(-form.FontHeight(), DesignTextHeight);
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            const TCheckBox& box = *boxes_[i];
            const TRect at = box.BoundsRect();
            web_add_check_box(static_cast<int>(i), box.Caption().c_str(), at.Left, at.Top, at.Width(), at.Height(),
                              static_cast<int>(i) + 1, box.Checked(), fontPixels);
            web_set_check_box(static_cast<int>(i), box.Checked(), box.Visible());
        }
    }
    ~TWebWindow() override { page = nullptr; }

    void Show() override
    {
        damage_ = {0, 0, ClientWidth(), ClientHeight()};
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i]->Visible()) {
                web_focus_check_box(static_cast<int>(i));
                break;
            }
    }
    bool InView() override { return !web_hidden(); }
    int ClientWidth() const override { return form_.ClientWidth(); }
    int ClientHeight() const override { return form_.ClientHeight(); }
    void Invalidate(const TRect& rect) override { damage_ = Union(damage_, rect); }

    void Put(TPageMemory&, const TPixels& pixels, int left, int top, const TRect& dest) override
    {
        const int width = dest.Width();
        const std::size_t size = static_cast<std::size_t>(width) * dest.Height() * 4;
        if (canvasOrder_.size() < size)
            canvasOrder_.resize(size);
        for (int y = 0; y < dest.Height(); ++y)
            ToCanvasOrder(pixels.Row(top + y) + left, canvasOrder_.data() + static_cast<std::size_t>(y) * width * 4,
                          width);
        web_put(canvasOrder_.data(), width, dest.Height(), dest.Left, dest.Top);
    }
    // The check boxes are elements over the canvas: an erase under them leaves them as they are.
    void Erase(const TRect& area) override
    {
        web_fill(area.Left, area.Top, area.Width(), area.Height(), form_.Color());
    }
    // What is drawn on the canvas is what the browser's next rendering shows: there is nothing to
    // send. The holds wait for that rendering (TWebClock).
    void Push() override {}
    TRefreshClock* Clock() override { return &clock_; }

    void Toggled(int index)
    {
        if (index < 0 || index >= static_cast<int>(boxes_.size()))
            return;
        TCheckBox& box = *boxes_[static_cast<std::size_t>(index)];
        try {
            box.Toggle();
        } catch (...) {
            KeepException();
        }
        web_set_check_box(index, box.Checked(), box.Visible());
    }
    void RepaintDamage()
    {
        const TRect area = Intersect(damage_, {0, 0, ClientWidth(), ClientHeight()});
        damage_ = {};
        owner_.RepaintKeepingErrors(area);
    }

private:
    TForm& form_;
    TFormWindow& owner_;
    std::vector<TCheckBox*> boxes_;
    TWebClock clock_;
    TRect damage_{};
    std::vector<std::uint8_t> canvasOrder_;
};

// Composing without a pace gives the browser its turn this often, at the next animation frame,
// which then shows the newest page: long enough to compose many frames, short enough for the
// browser's rendering and the user's input to keep their pace.
constexpr double Slice = 10.0;

class TWebWindowSystem : public TWindowSystem {
public:
    const TWindowSystemRecord& Record() const override { return WebRecord; }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override
    {
        return std::make_unique<TWebWindow>(form, owner);
    }
    // A tab out of sight composes nothing: the program sleeps until it is shown again.
    void DispatchPending() override
    {
        if (web_hidden())
            web_await_visible();
        else if (web_running_for() > Slice)
            web_await_frame(web_frames() + 1, -1);
        for (int event = web_next_event(); event >= 0; event = web_next_event())
            if (page != nullptr)
                page->Toggled(event);
        if (page != nullptr)
            page->RepaintDamage();
    }
    void WaitForEvents() override
    {
        web_await_event();
        DispatchPending();
    }
    void ShowExceptionBox(const std::string& caption, const std::string& text) override
    {
        web_show_box(caption.c_str(), text.c_str(), ExceptionBoxTextWidthLimit(DesignDpi));
    }
    std::string PageTransport() const override
    {
        return "putImageData on a 2D canvas, from WebAssembly memory converted to RGBA";
    }
    bool SleepUntil(Clock::time_point when) override
    {
        web_sleep(MillisecondsUntil(when));
        return true;
    }
};

} // namespace

std::unique_ptr<TWindowSystem> ConnectWeb(std::string&)
{
    if (!web_available())
        return nullptr;
    return std::make_unique<TWebWindowSystem>();
}
