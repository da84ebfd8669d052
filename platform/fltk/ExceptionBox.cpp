#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstdio>

#include <FL/Fl.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/fltk/Display.h"

namespace {

constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int TextSize = 12;
constexpr int MaxTextWidth = 420;
constexpr int MinTextWidth = 160;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 25;

// A red disc with a white cross.
class TStopIcon : public Fl_Widget {
public:
    TStopIcon(int x, int y) : Fl_Widget(x, y, IconSize, IconSize) {}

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
    TMessage(int x, int y, int w, int h, const std::string& text) : Fl_Widget(x, y, w, h), text_(text) {}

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

void ShowExceptionBox(const std::string& caption, const std::string& text)
{
    if (!OpenDisplay()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }

    fl_font(FL_HELVETICA, TextSize);
    int textWidth = MaxTextWidth, textHeight = 0;
    fl_measure(text.c_str(), textWidth, textHeight, 0);
    textWidth = std::max(textWidth, MinTextWidth);
    textHeight = std::max(textHeight, fl_height());

    const int bodyHeight = std::max(IconSize, textHeight);
    const int width = Margin + IconSize + Margin + textWidth + Margin;
    const int height = Margin + bodyHeight + Margin + ButtonHeight + Margin;

    // Centred over the window it interrupts, or on the screen when there is none yet.
    int x = 0, y = 0;
    if (Fl_Window* owner = Fl::first_window()) {
        x = owner->x() + (owner->w() - width) / 2;
        y = owner->y() + (owner->h() - height) / 2;
    } else {
        int sx = 0, sy = 0, sw = 0, sh = 0;
        Fl::screen_xywh(sx, sy, sw, sh);
        x = sx + (sw - width) / 2;
        y = sy + (sh - height) / 2;
    }

    // Declared first, so that the widgets on the stack leave it before it goes.
    Fl_Window box(x, y, width, height);
    box.copy_label(caption.c_str());
    box.xclass("Torvani");
    box.callback(Dismiss);
    TStopIcon icon(Margin, Margin);
    TMessage message(Margin + IconSize + Margin, Margin + (bodyHeight - textHeight) / 2, textWidth, textHeight,
                     text);
    Fl_Return_Button ok((width - ButtonWidth) / 2, height - Margin - ButtonHeight, ButtonWidth, ButtonHeight, "OK");
    ok.callback(Dismiss);
    box.end();
    box.size_range(width, height, width, height);
    box.set_modal();
    box.show();
    SetWindowNames(fl_xid(&box), caption, caption);
    while (box.shown())
        Fl::wait();
}
