#include "platform/x11/X11WindowSystem.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/x11/Display.h"

namespace {

constexpr int IconSize = 32;
constexpr int TextSize = 12;

// A red disc with a white cross.
class TStopIcon : public Fl_Widget {
public:
    explicit TStopIcon(const TRect& at) : Fl_Widget(at.Left, at.Top, at.Width(), at.Height()) {}

    void draw() override
    {
        fl_color(fl_rgb_color(204, 0, 0));
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
        const int inset = w() / 3;
        fl_line(x() + inset, y() + inset, x() + w() - 1 - inset, y() + h() - 1 - inset);
        fl_line(x() + w() - 1 - inset, y() + inset, x() + inset, y() + h() - 1 - inset);
        fl_line_style(0);
    }
};

// The message, drawn as plain text: a widget label would read "@" as the start of a symbol.
class TMessage : public Fl_Widget {
public:
    TMessage(const TRect& at, const std::string& text)
        : Fl_Widget(at.Left, at.Top, at.Width(), at.Height()), text_(text)
    {
    }

    void draw() override
    {
        fl_font(FL_HELVETICA, TextSize);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_INSIDE,
                nullptr, 0);
    }

private:
    const std::string& text_;
};

void Dismiss(Fl_Widget* widget, void*)
{
    Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
    window->hide();
}

} // namespace

// The display is open: the window system exists only once it is.
void TX11WindowSystem::ShowExceptionBox(const std::string& caption, const std::string& text)
{
    fl_font(FL_HELVETICA, TextSize);
    int textWidth = ExceptionBoxTextWidthLimit(DesignDpi), textHeight = 0;
    fl_measure(text.c_str(), textWidth, textHeight, 0);
    const TExceptionBoxLayout layout =
        LayOutExceptionBox(textWidth, std::max(textHeight, fl_height()), IconSize, DesignDpi);

    // Centred over the window it interrupts, or on the screen when there is none yet.
    int ax = 0, ay = 0, aw = 0, ah = 0;
    if (Fl_Window* owner = Fl::first_window()) {
        ax = owner->x(), ay = owner->y(), aw = owner->w(), ah = owner->h();
    } else {
        Fl::screen_xywh(ax, ay, aw, ah);
    }

    // Declared first, so that the widgets on the stack leave it before it goes.
    Fl_Window box(CentredAt(ax, aw, layout.Width), CentredAt(ay, ah, layout.Height), layout.Width, layout.Height);
    box.copy_label(caption.c_str());
    box.xclass("Torvani");
    box.callback(Dismiss);
    TStopIcon icon(layout.Icon);
    TMessage message(layout.Text, text);
    const TRect& at = layout.Button;
    Fl_Return_Button ok(at.Left, at.Top, at.Width(), at.Height(), "OK");
    ok.callback(Dismiss);
    box.end();
    box.size_range(layout.Width, layout.Height, layout.Width, layout.Height);
    box.set_modal();
    box.show();
    SetWindowNames(fl_xid(&box), caption, caption);
    while (box.shown())
        Fl::wait();
}
