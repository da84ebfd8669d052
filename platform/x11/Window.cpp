#include "platform/x11/X11WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/FormWindow.h"
#include "platform/Forms.h"
#include "platform/x11/Display.h"
#include "platform/x11/RefreshClock.h"
#include "platform/x11/ShmPage.h"

namespace {

// FLTK draws a font at exactly the pixel size asked for, so the window's text comes out at
// another height only where the desktop asks for another resolution for text: Xft.dpi, which
// desktops raise for large fonts. The text height follows it, and the layout with it.
int TextHeight()
{
    const char* setting = XGetDefault(fl_display, "Xft", "dpi");
    const double dpi = setting != nullptr ? std::strtod(setting, nullptr) : DesignDpi;
    if (!(dpi >= 24.0 && dpi <= 960.0))
        return DesignTextHeight;
    return static_cast<int>(std::lround(DesignTextHeight * dpi / DesignDpi));
}

// "MS Sans Serif" does not exist here. Liberation Sans stands in: at the form's 11 pixels its text
// is 13 pixels high, as the layout is designed for, and the check box's caption fits in its box,
// where the usual sans face (DejaVu Sans) runs past the box's right edge and through its focus
// rectangle.
Fl_Font FormFont()
{
    static const Fl_Font font = (Fl::set_font(FL_FREE_FONT, " Liberation Sans"), FL_FREE_FONT);
    return font;
}

// The form's font at the form's pixel height, scaled as the text.
int FontSize(const TForm& form, int textHeight)
{
    return ScaledToText(std::abs(form.FontHeight()), textHeight);
}

Fl_Color ToFlColor(TColor color)
{
    return fl_rgb_color(static_cast<uchar>(color >> 16), static_cast<uchar>(color >> 8),
                        static_cast<uchar>(color));
}

// Rows of a page for fl_draw_image, which hands us a buffer per row to fill with RGB bytes.
struct TRowSource {
    const TPixels* Pixels;
    int Left, Top;
};

void ConvertRow(void* data, int x, int y, int width, uchar* out)
{
    const TRowSource& source = *static_cast<const TRowSource*>(data);
    const std::uint32_t* row = source.Pixels->Row(source.Top + y) + source.Left + x;
    for (int i = 0; i < width; ++i, out += 3) {
        out[0] = static_cast<uchar>(row[i] >> 16);
        out[1] = static_cast<uchar>(row[i] >> 8);
        out[2] = static_cast<uchar>(row[i]);
    }
}

void CheckBoxCallback(Fl_Widget* widget, void* data)
{
    TCheckBox& box = *static_cast<TCheckBox*>(data);
    try {
        box.Toggle();
    } catch (...) {
        KeepException();
    }
    static_cast<Fl_Check_Button*>(widget)->value(box.Checked());
}

int OnSystemEvent(void* event, void*);

// TORVANI_X11_PRESENT=0 leaves the Present extension unused, as on a server without it: the timer
// then keeps the pace. X servers here cannot be started without the extension.
bool PresentWanted()
{
    const char* setting = std::getenv("TORVANI_X11_PRESENT");
    return setting == nullptr || std::string(setting) != "0";
}

} // namespace

// The FLTK window itself. Single-buffered on purpose: every drawing reaches the screen as it is
// made, which is what lets flicker mode show its flicker.
class TX11Window : public Fl_Window, public TNativeWindow {
public:
    TX11Window(TForm& form, TFormWindow& owner, int textHeight);
    ~TX11Window() override;

    void Show() override;
    bool InView() override { return shown() && visible() != 0; }
    int ClientWidth() const override { return w(); }
    int ClientHeight() const override { return h(); }
    void Invalidate(const TRect& rect) override;
    void Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest) override;
    void Erase(const TRect& area) override;
    void Push() override { XSync(fl_display, False); }
    TRefreshClock* Clock() override;
    bool ShowAtRefresh(TPageMemory& memory, const TPixels& pixels, const TRect& dest) override;

    void Close()
    {
        CloseForm(form_, [this] { hide(); });
    }

private:
    // Nothing may unwind through FLTK: the message loop reports it once FLTK has returned.
    void draw() override;
    void SetPositionHints();
    void SetDecorationHints();
    int Scaled(int value) const { return ScaledToText(value, textHeight_); }

    TForm& form_;
    TFormWindow& owner_;
    int textHeight_;
    std::string caption_;
    std::string iconLabel_;
    Fl_Widget* firstFocus_ = nullptr;
    // Without shared memory a page travels in many requests; it is gathered here first, so that
    // the window still changes in one transfer.
    Fl_Offscreen staging_ = 0;
    // The shared-memory put's own: FLTK's is set up anew by every make_current.
    GC putGc_ = nullptr;
    std::unique_ptr<TPresentClock> clock_;
    bool clockTried_ = false;
    bool drawing_ = false; // inside draw(), where FLTK has made the window current
    TRect invalid_;        // what Invalidate asked to repaint since the last repaint
};

TX11Window::TX11Window(TForm& form, TFormWindow& owner, int textHeight)
    : Fl_Window(form.Left(), form.Top(), ScaledToText(form.ClientWidth(), textHeight),
                ScaledToText(form.ClientHeight(), textHeight)),
      form_(form), owner_(owner), textHeight_(textHeight), caption_(form.Caption()), iconLabel_(Application->Title())
{
    static const bool handlerAdded = (Fl::add_system_handler(OnSystemEvent, nullptr), true);
    (void)handlerAdded;

    color(ToFlColor(form.Color()));
    label(caption_.c_str(), iconLabel_.c_str());
    xclass("Torvani");
    size_range(w(), h(), w(), h());
    callback([](Fl_Widget* window, void*) {
        // Escape also lands here; only a real close request closes.
        if (Fl::event() == FL_CLOSE)
            static_cast<TX11Window*>(window)->Close();
    });

    const TBitmap& bitmap = form.Icon();
    if (!bitmap.Empty()) {
        std::vector<uchar> rgb;
        rgb.reserve(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                const std::uint32_t pixel = bitmap.Row(y)[x];
                rgb.insert(rgb.end(), {static_cast<uchar>(pixel >> 16), static_cast<uchar>(pixel >> 8),
                                       static_cast<uchar>(pixel)});
            }
        const Fl_RGB_Image image(rgb.data(), bitmap.Width(), bitmap.Height(), 3);
        icon(&image); // FLTK keeps its own copy
    }

    // Child widgets are created inside the window's group, which owns and deletes them; added in
    // tab order, so that Tab walks them as designed.
    for (TCheckBox* box : CheckBoxesInTabOrder(form)) {
        auto* button = new Fl_Check_Button(Scaled(box->Left()), Scaled(box->Top()), Scaled(box->Width()),
                                           Scaled(box->Height()));
        button->copy_label(box->Caption().c_str());
        button->labelfont(FormFont());
        button->labelsize(FontSize(form, textHeight));
        // A box of its own, in the form's colour: a box-less button has the window redraw its
        // place, and the window's repaint would then erase it as if a page were shown there.
        button->box(FL_FLAT_BOX);
        button->color(ToFlColor(form.Color()));
        button->value(box->Checked());
        button->callback(CheckBoxCallback, box);
        if (!box->Visible())
            button->hide();
        else if (firstFocus_ == nullptr)
            firstFocus_ = button;
    }
    end();
}

TX11Window::~TX11Window()
{
    clock_.reset();
    if (staging_ != 0)
        fl_delete_offscreen(staging_);
    if (putGc_ != nullptr)
        XFreeGC(fl_display, putGc_);
}

void TX11Window::draw()
{
    try {
        // A check box that only changed its own face needs no erase.
        if ((damage() & ~FL_DAMAGE_CHILD) == 0) {
            draw_children();
            return;
        }
        // What the server exposed is repainted whole. Otherwise only what was invalidated: FLTK's
        // region also holds the check boxes that changed, and its bounds would take in the band
        // between them and the page.
        TRect area = invalid_;
        if ((damage() & (FL_DAMAGE_EXPOSE | FL_DAMAGE_ALL)) != 0 || area.IsEmpty()) {
            int x = 0, y = 0, width = 0, height = 0;
            fl_clip_box(0, 0, w(), h(), x, y, width, height);
            area = {x, y, x + width, y + height};
        }
        invalid_ = {};
        drawing_ = true;
        owner_.Repaint(Intersect(area, {0, 0, w(), h()}));
        drawing_ = false;
    } catch (...) {
        drawing_ = false;
        KeepException();
    }
}

void TX11Window::Erase(const TRect& area)
{
    fl_color(ToFlColor(form_.Color()));
    fl_rectf(area.Left, area.Top, area.Width(), area.Height());
    draw_children();
}

TRefreshClock* TX11Window::Clock()
{
    if (!clockTried_ && shown()) {
        clockTried_ = true;
        if (PresentWanted())
            clock_ = TPresentClock::Create(fl_display, fl_xid(this));
        if (clock_ != nullptr)
            clock_->Idle = TShmPage::PixmapIdle;
    }
    return clock_.get();
}

bool TX11Window::ShowAtRefresh(TPageMemory& memory, const TPixels&, const TRect& dest)
{
    auto* page = dynamic_cast<TShmPage*>(&memory);
    const Pixmap pixmap = page != nullptr && Clock() != nullptr ? page->SharedPixmap() : None;
    if (pixmap == None)
        return false;
    page->PixmapPresented();
    clock_->ShowPixmap(pixmap, dest.Left, dest.Top);
    return true;
}

void TX11Window::Put(TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& dest)
{
    if (auto* page = dynamic_cast<TShmPage*>(&memory)) {
        if (putGc_ == nullptr) {
            XGCValues values{};
            values.graphics_exposures = False;
            putGc_ = XCreateGC(fl_display, fl_xid(this), GCGraphicsExposures, &values);
        }
        // The page stays in flight until the server has read it; the canvas moves off it first.
        page->Put(fl_xid(this), putGc_, left, top, dest.Left, dest.Top, dest.Width(), dest.Height());
        return;
    }
    // Only this way draws through FLTK, which needs the window made current outside a repaint.
    if (!drawing_)
        make_current();
    if (staging_ == 0)
        staging_ = fl_create_offscreen(w(), h());
    TRowSource source{&pixels, left, top};
    fl_begin_offscreen(staging_);
    fl_draw_image(ConvertRow, &source, dest.Left, dest.Top, dest.Width(), dest.Height(), 3);
    fl_end_offscreen();
    fl_copy_offscreen(dest.Left, dest.Top, dest.Width(), dest.Height(), staging_, dest.Left, dest.Top);
}

// FLTK marks the position as the user's; it is the program's choice as well. The layout places
// the outer corner of the window, hence NorthWest gravity where FLTK asks for Static.
void TX11Window::SetPositionHints()
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    hints->flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
    hints->x = x();
    hints->y = y();
    hints->min_width = hints->max_width = w();
    hints->min_height = hints->max_height = h();
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(fl_display, fl_xid(this), hints);
    XFree(hints);
}

namespace {

Atom InternAtom(const char* name)
{
    return XInternAtom(fl_display, name, False);
}

} // namespace

// The form has a close box and a minimize box but no maximize box, and cannot be resized. FLTK only
// takes away the functions; window managers that draw a button for every decoration would still
// show a maximize button that does nothing. The values are those of the Motif window manager hints.
void TX11Window::SetDecorationHints()
{
    enum : long { Functions = 1, Decorations = 2 };
    enum : long { FuncMove = 4, FuncMinimize = 8, FuncClose = 32 };
    enum : long { DecorBorder = 2, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32 };
    const long hints[5] = {Functions | Decorations, FuncMove | FuncMinimize | FuncClose,
                           DecorBorder | DecorTitle | DecorMenu | DecorMinimize, 0, 0};
    const Atom atom = InternAtom("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, fl_xid(this), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void TX11Window::Show()
{
    if (shown()) {
        show();
        return;
    }
    show();
    SetPositionHints();
    SetDecorationHints();
    SetWindowNames(fl_xid(this), caption_, iconLabel_);
    if (firstFocus_ != nullptr)
        firstFocus_->take_focus();
}

void TX11Window::Invalidate(const TRect& rect)
{
    if (!shown())
        return;
    invalid_ = invalid_.IsEmpty() ? rect
                                  : TRect{std::min(invalid_.Left, rect.Left), std::min(invalid_.Top, rect.Top),
                                          std::max(invalid_.Right, rect.Right), std::max(invalid_.Bottom, rect.Bottom)};
    damage(FL_DAMAGE_USER1, rect.Left, rect.Top, rect.Width(), rect.Height());
}

namespace {

// While a modal box is up FLTK drops every other window's close request. The main window's close
// must still end the program, so the raw message is looked at before FLTK sees it.
int OnSystemEvent(void* event, void*)
{
    static const Atom protocols = InternAtom("WM_PROTOCOLS");
    static const Atom deleteWindow = InternAtom("WM_DELETE_WINDOW");
    const XEvent& e = *static_cast<const XEvent*>(event);
    Fl_Window* box = Fl::modal();
    if (box == nullptr || e.type != ClientMessage || e.xclient.message_type != protocols ||
        e.xclient.format != 32 || static_cast<Atom>(e.xclient.data.l[0]) != deleteWindow)
        return 0;
    auto* window = dynamic_cast<TX11Window*>(fl_find(e.xclient.window));
    if (window == nullptr || window == box)
        return 0;
    window->Close();
    if (Application->Terminated())
        box->hide();
    return 1;
}

} // namespace

std::unique_ptr<TNativeWindow> TX11WindowSystem::MakeWindow(TForm& form, TFormWindow& owner)
{
    return std::make_unique<TX11Window>(form, owner, TextHeight());
}

std::unique_ptr<TPageMemory> TX11WindowSystem::AllocatePage(int width, int height)
{
    return TShmPage::Create(fl_display, *fl_visual, width, height);
}
