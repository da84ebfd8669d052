#include "platform/wayland/Input.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/wayland/WaylandWindowSystem.h"

namespace {

const wl_seat_listener SeatListener{TInput::Capabilities, TInput::SeatName};

} // namespace

TInput::TInput(wl_seat* seat) : seat_(seat), xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
{
    wl_seat_add_listener(seat_, &SeatListener, this);
}

TInput::~TInput()
{
    if (pointer_ != nullptr)
        wl_pointer_destroy(pointer_);
    if (keyboard_ != nullptr)
        wl_keyboard_destroy(keyboard_);
    if (state_ != nullptr)
        xkb_state_unref(state_);
    if (keymap_ != nullptr)
        xkb_keymap_unref(keymap_);
    if (xkb_ != nullptr)
        xkb_context_unref(xkb_);
    wl_seat_destroy(seat_);
}

void TInput::Forget(const TInputTarget* target)
{
    if (target == nullptr)
        return;
    if (pointerSurface_ != nullptr && target->Owns(pointerSurface_))
        pointerSurface_ = nullptr;
    if (keyboardSurface_ != nullptr && target->Owns(keyboardSurface_))
        keyboardSurface_ = nullptr;
}

void TInput::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& input = *static_cast<TInput*>(data);
    // Bound at version 5: no axis_value120 comes.
    static const wl_pointer_listener pointerListener{
        .enter = PointerEnter,
        .leave = PointerLeave,
        .motion = PointerMotion,
        .button = PointerButton,
        .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
        .frame = [](void*, wl_pointer*) {},
        .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
        .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
        .axis_value120 = nullptr,
    };
    static const wl_keyboard_listener keyboardListener{
        KeyboardKeymap, KeyboardEnter, KeyboardLeave, KeyboardKey, KeyboardModifiers,
        [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
    };
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && input.pointer_ == nullptr) {
        input.pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(input.pointer_, &pointerListener, &input);
    } else if (!pointer && input.pointer_ != nullptr) {
        wl_pointer_destroy(input.pointer_);
        input.pointer_ = nullptr;
        input.pointerSurface_ = nullptr;
    }
    if (keyboard && input.keyboard_ == nullptr) {
        input.keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(input.keyboard_, &keyboardListener, &input);
    } else if (!keyboard && input.keyboard_ != nullptr) {
        wl_keyboard_destroy(input.keyboard_);
        input.keyboard_ = nullptr;
        input.keyboardSurface_ = nullptr;
    }
}

TInputTarget* TInput::TargetOf(wl_surface* surface)
{
    if (surface == nullptr)
        return nullptr;
    const TWaylandWindowSystem& system = Wayland();
    for (TWaylandToplevel* toplevel : system.Toplevels)
        if (toplevel->Owns(surface))
            return system.Modal == nullptr || system.Modal == toplevel ? toplevel : nullptr;
    return nullptr;
}

void TInput::PointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    auto& input = *static_cast<TInput*>(data);
    input.pointerSurface_ = surface;
    input.x_ = wl_fixed_to_double(x);
    input.y_ = wl_fixed_to_double(y);
}

void TInput::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
{
    static_cast<TInput*>(data)->pointerSurface_ = nullptr;
}

void TInput::PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    auto& input = *static_cast<TInput*>(data);
    input.x_ = wl_fixed_to_double(x);
    input.y_ = wl_fixed_to_double(y);
}

void TInput::PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                           std::uint32_t state)
{
    auto& input = *static_cast<TInput*>(data);
    if (button != BTN_LEFT)
        return;
    if (TInputTarget* target = TargetOf(input.pointerSurface_))
        target->PointerButton(input.x_, input.y_, state == WL_POINTER_BUTTON_STATE_PRESSED);
}

void TInput::KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size)
{
    auto& input = *static_cast<TInput*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && input.xkb_ != nullptr) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            xkb_keymap* keymap = xkb_keymap_new_from_string(input.xkb_, static_cast<const char*>(text),
                                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
            if (keymap != nullptr) {
                if (input.state_ != nullptr)
                    xkb_state_unref(input.state_);
                if (input.keymap_ != nullptr)
                    xkb_keymap_unref(input.keymap_);
                input.keymap_ = keymap;
                input.state_ = xkb_state_new(keymap);
            }
        }
    }
    close(fd);
}

void TInput::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*)
{
    static_cast<TInput*>(data)->keyboardSurface_ = surface;
}

void TInput::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
{
    static_cast<TInput*>(data)->keyboardSurface_ = nullptr;
}

// Without a keymap (a compositor may send none) the keys we answer are read by their evdev codes.
xkb_keysym_t TInput::Symbol(std::uint32_t key) const
{
    if (state_ != nullptr)
        return xkb_state_key_get_one_sym(state_, key + 8);
    switch (key) {
    case KEY_SPACE:
        return XKB_KEY_space;
    case KEY_TAB:
        return XKB_KEY_Tab;
    case KEY_ENTER:
        return XKB_KEY_Return;
    case KEY_KPENTER:
        return XKB_KEY_KP_Enter;
    case KEY_ESC:
        return XKB_KEY_Escape;
    default:
        return XKB_KEY_NoSymbol;
    }
}

void TInput::KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                         std::uint32_t state)
{
    auto& input = *static_cast<TInput*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        return;
    if (TInputTarget* target = TargetOf(input.keyboardSurface_))
        target->Key(input.Symbol(key));
}

void TInput::KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                               std::uint32_t latched, std::uint32_t locked, std::uint32_t group)
{
    auto& input = *static_cast<TInput*>(data);
    if (input.state_ != nullptr)
        xkb_state_update_mask(input.state_, depressed, latched, locked, 0, 0, group);
}
