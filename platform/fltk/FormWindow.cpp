#include "platform/WindowSystem.h"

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

#include "platform/Forms.h"
#include "platform/fltk/Display.h"
#include "platform/fltk/Present.h"
#include "platform/fltk/ShmPage.h"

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

} // namespace

// The FLTK window itself. Single-buffered on purpose: every drawing reaches the screen as it is
// made, which is what lets flicker mode show its flicker.
struct TFormWindow::Impl : Fl_Window {
    Impl(TForm& form, int textHeight);
    ~Impl() override;

    // Nothing may unwind through FLTK: the message loop reports it once FLTK has returned.
    void draw() override
    {
        try {
            Repaint();
        } catch (...) {
            KeepException();
        }
    }
    void Repaint();
    void Close()
    {
        CloseForm(form, [this] { hide(); });
    }
    void Notify(TWindowDrawing drawing, const TRect& rect) const { NotifyDrawing(form, drawing, rect); }
    // Sends part of a page to the window; the next drawing on the page waits for the server to
    // have read it.
    void Put(const TPixels& pixels, int left, int top, const TRect& dest);
    // The block copy in step with the screen: the whole page shown at the next refresh from
    // its shared pixmap where the server can, or put and then waited for until the refresh.
    void PutAtRefresh(const TPixels& pixels, int left, int top, const TRect& dest);
    // The window's refresh clock, made on first use; null where the server has none.
    TPresent* Clock();
    void SetPositionHints();
    void SetDecorationHints();
    void SetNames();
    int Scaled(int value) const { return ScaledToText(value, textHeight); }

    TForm& form;
    int textHeight;
    std::string caption;
    std::string iconLabel;
    Fl_Widget* firstFocus = nullptr;
    // Without shared memory a page travels in many requests; it is gathered here first, so that
    // the window still changes in one transfer.
    Fl_Offscreen staging = 0;
    // The shared-memory put's own: FLTK's is set up anew by every make_current.
    GC putGc = nullptr;
    std::unique_ptr<TPresent> clock;
    bool clockTried = false;
};

TFormWindow::Impl::Impl(TForm& form, int textHeight)
    : Fl_Window(form.Left(), form.Top(), ScaledToText(form.ClientWidth(), textHeight),
                ScaledToText(form.ClientHeight(), textHeight)),
      form(form), textHeight(textHeight), caption(form.Caption()), iconLabel(Application->Title())
{
    static const bool handlerAdded = (Fl::add_system_handler(OnSystemEvent, nullptr), true);
    (void)handlerAdded;

    color(ToFlColor(form.Color()));
    label(caption.c_str(), iconLabel.c_str());
    xclass("Torvani");
    size_range(w(), h(), w(), h());
    callback([](Fl_Widget* window, void*) {
        // Escape also lands here; only a real close request closes.
        if (Fl::event() == FL_CLOSE)
            static_cast<Impl*>(window)->Close();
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
        button->value(box->Checked());
        button->callback(CheckBoxCallback, box);
        if (!box->Visible())
            button->hide();
        else if (firstFocus == nullptr)
            firstFocus = button;
    }
    end();
}

TFormWindow::Impl::~Impl()
{
    clock.reset();
    if (staging != 0)
        fl_delete_offscreen(staging);
    if (putGc != nullptr)
        XFreeGC(fl_display, putGc);
}

void TFormWindow::Impl::Repaint()
{
    // A check box that only changed its own face needs no erase.
    if ((damage() & ~FL_DAMAGE_CHILD) == 0) {
        draw_children();
        return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    fl_clip_box(0, 0, w(), h(), x, y, width, height);
    const TRect area{x, y, x + width, y + height};
    if (area.IsEmpty())
        return;
    Notify(TWindowDrawing::Erase, area);
    fl_color(ToFlColor(form.Color()));
    fl_rectf(x, y, width, height);
    // The erase and the paint are two drawings, each done by the server before the next is sent.
    // Flushing alone is not enough: the paint would follow the erase within microseconds, and
    // whatever takes the window to the screen (the server's framebuffer, a compositor, a reader)
    // is served while we wait, so it would almost always see one state, the one left standing.
    XSync(fl_display, False);
    draw_children();
    // Where a refresh passes between the erase and the paint, and another before the next erase,
    // each is seen for a refresh: the page flashes at half the screen's rate (paced, that is the
    // pace too). Back to back, how often the erase is seen depends on how the timing of whatever
    // takes the window to the screen meets ours: from one in fifty to nine in ten under a
    // compositor or on XWayland, and from a fifth to four fifths on a bare X server, run to run.
    const bool hold = Clock() != nullptr;
    bool painted = false;
    ForEachPageIn(form, area, [&](const TPixels& pixels, int left, int top, const TRect& rect) {
        if (!painted && hold) {
            clock->NotifyNextRefresh();
            TPresent::WaitForAll(fl_display);
        }
        Notify(TWindowDrawing::PagePaint, rect);
        Put(pixels, left, top, rect);
        painted = true;
    });
    if (!painted)
        return;
    XSync(fl_display, False);
    // The paint's refresh is waited for in the message loop, before the next frame.
    if (hold)
        clock->NotifyNextRefresh();
}

TPresent* TFormWindow::Impl::Clock()
{
    if (!clockTried && shown()) {
        clockTried = true;
        clock = TPresent::Create(fl_display, fl_xid(this));
        if (clock != nullptr)
            clock->Idle = TShmPage::PixmapIdle;
    }
    return clock.get();
}

void TFormWindow::Impl::PutAtRefresh(const TPixels& pixels, int left, int top, const TRect& dest)
{
    TShmPage* page = TShmPage::Find(pixels.Data);
    const bool wholePage = left == 0 && top == 0 && dest.Width() == pixels.Width && dest.Height() == pixels.Height;
    if (page != nullptr && wholePage) {
        if (const Pixmap pixmap = page->SharedPixmap(); pixmap != None) {
            page->PixmapPresented();
            clock->ShowPixmap(pixmap, dest.Left, dest.Top);
            return;
        }
    }
    Put(pixels, left, top, dest);
    clock->NotifyNextRefresh();
}

void TFormWindow::Impl::Put(const TPixels& pixels, int left, int top, const TRect& dest)
{
    if (TShmPage* page = TShmPage::Find(pixels.Data)) {
        if (putGc == nullptr) {
            XGCValues values{};
            values.graphics_exposures = False;
            putGc = XCreateGC(fl_display, fl_xid(this), GCGraphicsExposures, &values);
        }
        // The page stays in flight until the server has read it; the canvas moves off it first.
        page->Put(fl_xid(this), putGc, left, top, dest.Left, dest.Top, dest.Width(), dest.Height());
        return;
    }
    if (staging == 0)
        staging = fl_create_offscreen(w(), h());
    TRowSource source{&pixels, left, top};
    fl_begin_offscreen(staging);
    fl_draw_image(ConvertRow, &source, dest.Left, dest.Top, dest.Width(), dest.Height(), 3);
    fl_end_offscreen();
    fl_copy_offscreen(dest.Left, dest.Top, dest.Width(), dest.Height(), staging, dest.Left, dest.Top);
}

// FLTK marks the position as the user's; it is the program's choice as well. The layout places
// the outer corner of the window, hence NorthWest gravity where FLTK asks for Static.
void TFormWindow::Impl::SetPositionHints()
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
void TFormWindow::Impl::SetDecorationHints()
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

void TFormWindow::Impl::SetNames()
{
    SetWindowNames(fl_xid(this), caption, iconLabel);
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
    auto* window = dynamic_cast<TFormWindow::Impl*>(fl_find(e.xclient.window));
    if (window == nullptr || window == box)
        return 0;
    window->Close();
    if (Application->Terminated())
        box->hide();
    return 1;
}

} // namespace

TFormWindow::TFormWindow(TForm& form)
{
    if (!OpenDisplay()) {
        const std::string name = XDisplayName(nullptr);
        throw EOutOfResources(name.empty() ? "Cannot open display" : "Cannot open display " + name);
    }
    impl_ = std::make_unique<Impl>(form, TextHeight());
}

TFormWindow::~TFormWindow() = default;

void TFormWindow::Show()
{
    Impl& window = *impl_;
    if (window.shown()) {
        window.show();
        return;
    }
    window.show();
    window.SetPositionHints();
    window.SetDecorationHints();
    window.SetNames();
    if (window.firstFocus != nullptr)
        window.firstFocus->take_focus();
}

void TFormWindow::Invalidate(const TRect& rect)
{
    if (impl_->shown() && !rect.IsEmpty())
        impl_->damage(FL_DAMAGE_USER1, rect.Left, rect.Top, rect.Width(), rect.Height());
}

std::unique_ptr<TPageMemory> TFormWindow::AllocatePage(int width, int height)
{
    if (std::unique_ptr<TShmPage> page = TShmPage::Create(fl_display, *fl_visual, width, height))
        return page;
    return AllocateHeapPage(width, height);
}

void TFormWindow::CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    Impl& window = *impl_;
    const TPixels& pixels = source.Pixels();
    if (!window.shown())
        return;
    const TPageBlock copy = BlockToCopy(window.form, dest, pixels, sourceRect, window.w(), window.h());
    if (copy.Block.IsEmpty())
        return;
    // Only the fallback draws through FLTK, which needs the window made current for it.
    if (TShmPage::Find(pixels.Data) == nullptr)
        window.make_current();
    if (Application->Paced() && window.Clock() != nullptr)
        window.PutAtRefresh(pixels, copy.SourceLeft, copy.SourceTop, copy.Block);
    else
        window.Put(pixels, copy.SourceLeft, copy.SourceTop, copy.Block);
}
