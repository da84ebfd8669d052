#include "platform/wayland/SurfaceScale.h"

#include <cmath>

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/WaylandWindowSystem.h"
#include "viewporter-client-protocol.h"

TSurfaceScale::TSurfaceScale(wl_surface* surface, void (*changed)(void*), void* owner)
    : changed_(changed), owner_(owner)
{
    const TWaylandWindowSystem& system = Wayland();
    outputs_ = system.ScaleOf({});
    if (system.Viewporter == nullptr || system.FractionalScale == nullptr)
        return;
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(system.FractionalScale, surface);
    static const wp_fractional_scale_v1_listener listener{Preferred};
    wp_fractional_scale_v1_add_listener(fractional_, &listener, this);
}

TSurfaceScale::~TSurfaceScale()
{
    if (fractional_ != nullptr)
        wp_fractional_scale_v1_destroy(fractional_);
}

bool TSurfaceScale::OutputScale(int scale)
{
    if (scale == outputs_)
        return false;
    const double before = Drawn();
    outputs_ = scale;
    return Drawn() != before;
}

void TSurfaceScale::Preferred(void* data, wp_fractional_scale_v1*, std::uint32_t scale)
{
    auto& self = *static_cast<TSurfaceScale*>(data);
    if (static_cast<int>(scale) == self.preferred120_)
        return;
    const double before = self.Drawn();
    self.preferred120_ = static_cast<int>(scale);
    if (self.Drawn() != before)
        self.changed_(self.owner_);
}

int TSurfaceScale::Length(int length) const
{
    return Fractional() ? static_cast<int>(std::lround(length * Drawn())) : length * Whole();
}

wp_viewport* TSurfaceScale::Viewport(wl_surface* surface) const
{
    return fractional_ != nullptr ? wp_viewporter_get_viewport(Wayland().Viewporter, surface) : nullptr;
}

void TSurfaceScale::Map(wl_surface* surface, wp_viewport* viewport, int blocks, int width, int height) const
{
    wl_surface_set_buffer_scale(surface, Fractional() ? 1 : blocks);
    if (viewport == nullptr)
        return;
    if (Fractional())
        wp_viewport_set_destination(viewport, width, height);
    else
        wp_viewport_set_destination(viewport, -1, -1);
}
