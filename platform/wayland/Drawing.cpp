#include "platform/wayland/Drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cairo.h>
#include <pango/pangocairo.h>

namespace {

// A cairo context on a buffer, in the surface's coordinates.
class TCairo {
public:
    TCairo(const TPixels& target, double scale)
        : surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.Data),
                                                        CAIRO_FORMAT_RGB24, target.Width, target.Height,
                                                        target.Stride * 4)),
          cr_(cairo_create(surface_))
    {
        cairo_scale(cr_, scale, scale);
    }
    ~TCairo()
    {
        cairo_destroy(cr_);
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
    TCairo(const TCairo&) = delete;
    TCairo& operator=(const TCairo&) = delete;

    cairo_t* operator*() const { return cr_; }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void SetColor(cairo_t* cr, TColor color)
{
    cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
}

// A one-pixel line along a pixel's row or column, on the pixel grid.
void HorizontalLine(cairo_t* cr, TColor color, double x0, double x1, double y)
{
    SetColor(cr, color);
    cairo_rectangle(cr, x0, y, x1 - x0, 1);
    cairo_fill(cr);
}

void VerticalLine(cairo_t* cr, TColor color, double x, double y0, double y1)
{
    SetColor(cr, color);
    cairo_rectangle(cr, x, y0, 1, y1 - y0);
    cairo_fill(cr);
}

// The sunken or raised edge of the classic look, two pixels wide.
void Edge(cairo_t* cr, const TRect& r, TColor outerLight, TColor outerDark, TColor innerLight, TColor innerDark)
{
    HorizontalLine(cr, outerDark, r.Left, r.Right - 1, r.Top);
    VerticalLine(cr, outerDark, r.Left, r.Top, r.Bottom - 1);
    HorizontalLine(cr, outerLight, r.Left, r.Right, r.Bottom - 1);
    VerticalLine(cr, outerLight, r.Right - 1, r.Top, r.Bottom);
    HorizontalLine(cr, innerDark, r.Left + 1, r.Right - 2, r.Top + 1);
    VerticalLine(cr, innerDark, r.Left + 1, r.Top + 1, r.Bottom - 2);
    HorizontalLine(cr, innerLight, r.Left + 1, r.Right - 1, r.Bottom - 2);
    VerticalLine(cr, innerLight, r.Right - 2, r.Top + 1, r.Bottom - 1);
}

PangoLayout* Layout(cairo_t* cr, const std::string& text, int fontPixels, int wrapWidth)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(FormFace);
    pango_font_description_set_absolute_size(font, fontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

// A dotted rectangle, every other pixel, as a focus rectangle is drawn.
void FocusRectangle(cairo_t* cr, const TRect& r)
{
    SetColor(cr, 0x000000);
    for (int x = r.Left; x < r.Right; x += 2) {
        cairo_rectangle(cr, x, r.Top, 1, 1);
        cairo_rectangle(cr, x, r.Bottom - 1, 1, 1);
    }
    for (int y = r.Top; y < r.Bottom; y += 2) {
        cairo_rectangle(cr, r.Left, y, 1, 1);
        cairo_rectangle(cr, r.Right - 1, y, 1, 1);
    }
    cairo_fill(cr);
}

constexpr TColor White = 0xFFFFFF, Shadow = 0x808080, DarkShadow = 0x404040, Face = 0xD4D0C8;

} // namespace

void FillPixels(const TPixels& target, TColor color)
{
    for (int y = 0; y < target.Height; ++y)
        std::fill_n(target.Row(y), target.Width, color);
}

void DrawCheckBox(const TPixels& target, double scale, const TCheckBoxLook& look, int fontPixels)
{
    TCairo cairo(target, scale);
    cairo_t* cr = *cairo;
    constexpr int BoxSize = 13, CaptionGap = 4;
    const TRect& bounds = look.Bounds;
    const int top = bounds.Top + (bounds.Height() - BoxSize) / 2;
    const TRect box{bounds.Left, top, bounds.Left + BoxSize, top + BoxSize};
    SetColor(cr, White);
    cairo_rectangle(cr, box.Left + 2, box.Top + 2, BoxSize - 4, BoxSize - 4);
    cairo_fill(cr);
    Edge(cr, box, White, Shadow, Face, DarkShadow);
    if (look.Checked) {
        // The tick, three pixels thick, from the left down to the bottom and up to the right.
        SetColor(cr, 0x000000);
        for (int i = 0; i < 7; ++i) {
            const int x = box.Left + 3 + i;
            const int y = i < 3 ? box.Top + 5 + i : box.Top + 7 - (i - 2);
            cairo_rectangle(cr, x, y, 1, 3);
        }
        cairo_fill(cr);
    }

    cairo_rectangle(cr, bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    cairo_clip(cr);
    PangoLayout* layout = Layout(cr, *look.Caption, fontPixels, 0);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    const int textLeft = box.Right + CaptionGap, textTop = bounds.Top + (bounds.Height() - height) / 2;
    SetColor(cr, 0x000000);
    cairo_move_to(cr, textLeft, textTop);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    if (look.Focused) {
        const TRect focus{textLeft - 2, std::max(bounds.Top, textTop - 1), std::min(bounds.Right, textLeft + width + 2),
                          std::min(bounds.Bottom, textTop + height + 1)};
        FocusRectangle(cr, focus);
    }
}

TTextSize MeasureText(const std::string& text, int fontPixels, int wrapWidth)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = Layout(cr, text, fontPixels, wrapWidth);
    TTextSize size;
    pango_layout_get_pixel_size(layout, &size.Width, &size.Height);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return size;
}

void DrawText(const TPixels& target, double scale, const TRect& at, const std::string& text, int fontPixels)
{
    TCairo cairo(target, scale);
    cairo_t* cr = *cairo;
    PangoLayout* layout = Layout(cr, text, fontPixels, at.Width());
    SetColor(cr, 0x000000);
    cairo_move_to(cr, at.Left, at.Top);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void DrawStopIcon(const TPixels& target, double scale, const TRect& at)
{
    TCairo cairo(target, scale);
    cairo_t* cr = *cairo;
    const double cx = at.Left + at.Width() / 2.0, cy = at.Top + at.Height() / 2.0;
    SetColor(cr, 0xCC0000);
    cairo_arc(cr, cx, cy, at.Width() / 2.0, 0, 2 * G_PI);
    cairo_fill(cr);
    SetColor(cr, White);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double inset = at.Width() / 3.0;
    cairo_move_to(cr, at.Left + inset, at.Top + inset);
    cairo_line_to(cr, at.Right - inset, at.Bottom - inset);
    cairo_move_to(cr, at.Right - inset, at.Top + inset);
    cairo_line_to(cr, at.Left + inset, at.Bottom - inset);
    cairo_stroke(cr);
}

void DrawButton(const TPixels& target, double scale, const TRect& at, const std::string& label, int fontPixels,
                bool focused, bool pressed)
{
    TCairo cairo(target, scale);
    cairo_t* cr = *cairo;
    SetColor(cr, Face);
    cairo_rectangle(cr, at.Left, at.Top, at.Width(), at.Height());
    cairo_fill(cr);
    // The default button's black frame, then its raised (or, pressed, sunken) edge inside it.
    SetColor(cr, 0x000000);
    cairo_rectangle(cr, at.Left + 0.5, at.Top + 0.5, at.Width() - 1, at.Height() - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const TRect inner{at.Left + 1, at.Top + 1, at.Right - 1, at.Bottom - 1};
    if (pressed)
        Edge(cr, inner, Shadow, Shadow, Face, Face);
    else
        Edge(cr, inner, DarkShadow, White, Shadow, Face);
    PangoLayout* layout = Layout(cr, label, fontPixels, 0);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    const int shift = pressed ? 1 : 0;
    SetColor(cr, 0x000000);
    cairo_move_to(cr, at.Left + (at.Width() - width) / 2 + shift, at.Top + (at.Height() - height) / 2 + shift);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    if (focused)
        FocusRectangle(cr, {at.Left + 4, at.Top + 4, at.Right - 4, at.Bottom - 4});
}

namespace {

// The first row of each block: the scale fixed, so that the compiler can vectorise the widening.
template <int Scale>
void WidenRow(const std::uint32_t* source, std::uint32_t* to, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = source[x] | OpaqueByte;
        for (int i = 0; i < Scale; ++i)
            to[x * Scale + i] = pixel;
    }
}

void WidenRow(const std::uint32_t* source, std::uint32_t* to, int width, int scale)
{
    switch (scale) {
    case 2:
        WidenRow<2>(source, to, width);
        break;
    case 3:
        WidenRow<3>(source, to, width);
        break;
    default:
        for (int x = 0; x < width; ++x)
            std::fill_n(to + x * scale, scale, source[x] | OpaqueByte);
    }
}

#if defined(__SSE2__)
// Scale 2, the usual one: both rows of each block at once, with stores that go to memory without
// fetching the buffer's lines into our cache first. We never read the buffer again; the compositor
// does. This copy costs a third of the widening and the row copied after it.
void CopyDoubled(const TPixels& from, const TPixels& to, int width, int height)
{
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(OpaqueByte));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* source = from.Row(y);
        std::uint32_t* top = to.Row(2 * y);
        std::uint32_t* bottom = to.Row(2 * y + 1);
        int x = 0;
        if ((reinterpret_cast<std::uintptr_t>(top) | reinterpret_cast<std::uintptr_t>(bottom)) % 16 == 0)
            for (; x + 4 <= width; x += 4) {
                const __m128i pixels =
                    _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)), opaque);
                const __m128i left = _mm_unpacklo_epi32(pixels, pixels), right = _mm_unpackhi_epi32(pixels, pixels);
                _mm_stream_si128(reinterpret_cast<__m128i*>(top + 2 * x), left);
                _mm_stream_si128(reinterpret_cast<__m128i*>(top + 2 * x + 4), right);
                _mm_stream_si128(reinterpret_cast<__m128i*>(bottom + 2 * x), left);
                _mm_stream_si128(reinterpret_cast<__m128i*>(bottom + 2 * x + 4), right);
            }
        for (; x < width; ++x)
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = source[x] | OpaqueByte;
    }
    // The stores are out before the buffer is handed to the compositor.
    _mm_sfence();
}
#endif

} // namespace

void CopyScaled(const TPixels& from, const TPixels& to, int scale)
{
    const int width = std::min(from.Width, to.Width / scale), height = std::min(from.Height, to.Height / scale);
#if defined(__SSE2__)
    if (scale == 2) {
        CopyDoubled(from, to, width, height);
        return;
    }
#endif
    for (int y = 0; y < height; ++y) {
        std::uint32_t* first = to.Row(y * scale);
        WidenRow(from.Row(y), first, width, scale);
        for (int repeat = 1; repeat < scale; ++repeat)
            std::memcpy(to.Row(y * scale + repeat), first, static_cast<std::size_t>(width) * scale * 4);
    }
}
