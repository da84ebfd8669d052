// The seat: its pointer and keyboard, the keys read through xkbcommon, and every event handed to
// the toplevel of ours it is for. While the exception box is up the other toplevels hear nothing:
// Wayland has no modal dialogs, so the program keeps their input from them itself.
#pragma once

#include <cstdint>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

class TInputTarget;

class TInput {
public:
    // Listens from now on: the seat's capabilities come with the next round trip.
    explicit TInput(wl_seat* seat);
    ~TInput();
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;

    // A toplevel going away: no event reaches it any more.
    void Forget(const TInputTarget* target);

    // The seat's listeners.
    static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void SeatName(void*, wl_seat*, const char*) {}
    static void PointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    static void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*);
    static void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y);
    static void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                              std::uint32_t state);
    static void KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);
    static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*);
    static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*);
    static void KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                            std::uint32_t state);
    static void KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                                  std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

private:
    // The toplevel that takes an event on `surface` now; null for none of ours, or one the box
    // keeps from its input.
    static TInputTarget* TargetOf(wl_surface* surface);
    xkb_keysym_t Symbol(std::uint32_t key) const;

    wl_seat* seat_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* pointerSurface_ = nullptr;
    wl_surface* keyboardSurface_ = nullptr;
    double x_ = 0, y_ = 0;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};
