// How a toplevel's buffers map onto its surfaces: at the whole scale of the outputs it is on (the
// buffer scale), or, where the compositor prefers a scale of its own (wp_fractional_scale_v1) and
// offers viewports, at that scale, each buffer shown through a viewport at its surface's size. A
// whole preferred scale is taken as the buffer scale, exactly as an output's.
#pragma once

#include <cstdint>

struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

class TSurfaceScale {
public:
    // Follows the compositor's preferred scale for `surface`, where it has one to say; `changed`
    // is told each time the scale changes.
    TSurfaceScale(wl_surface* surface, void (*changed)(void* owner), void* owner);
    ~TSurfaceScale();
    TSurfaceScale(const TSurfaceScale&) = delete;
    TSurfaceScale& operator=(const TSurfaceScale&) = delete;

    // The scale of the outputs the surface is on; true where what is drawn changes with it.
    bool OutputScale(int scale);
    // What the buffers are drawn at, and the whole scale where it is one (1 at a fractional scale).
    double Drawn() const { return Fractional() ? preferred120_ / 120.0 : Whole(); }
    int Whole() const { return Fractional() ? 1 : preferred120_ > 0 ? preferred120_ / 120 : outputs_; }
    bool Fractional() const { return preferred120_ > 0 && preferred120_ % 120 != 0; }
    // A length of the surface's in pixels of a buffer drawn at the scale.
    int Length(int length) const;

    // A viewport for a surface of the toplevel's; null where the compositor offers none.
    wp_viewport* Viewport(wl_surface* surface) const;
    // Tells `surface` how a buffer of `blocks` × its size (where the scale is whole) or of any size
    // (through `viewport`, where it is fractional) maps onto its `width` × `height`.
    void Map(wl_surface* surface, wp_viewport* viewport, int blocks, int width, int height) const;

private:
    static void Preferred(void* data, wp_fractional_scale_v1* object, std::uint32_t scale);

    wp_fractional_scale_v1* fractional_ = nullptr;
    void (*changed_)(void*);
    void* owner_;
    int outputs_ = 1;
    int preferred120_ = 0; // in 120ths; 0 before the compositor says
};
