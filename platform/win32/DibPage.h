// Page memory in a DIB section: a 32-bit, top-down device-independent bitmap whose pixels are the
// page's own (0x00RRGGBB is its layout), selected into a memory DC of its own, so presenting the
// page is one BitBlt from that DC.
#pragma once

#include <cstdint>
#include <memory>

#include <windows.h>

#include "platform/Graphics.h"

class TDibPage : public TPageMemory {
public:
    // Null when GDI has no room for it.
    static std::unique_ptr<TDibPage> Create(int width, int height);

    ~TDibPage() override;
    TDibPage(const TDibPage&) = delete;
    TDibPage& operator=(const TDibPage&) = delete;

    TPixels Pixels() override { return {bits_, width_, height_, width_}; }
    TBufferRecord* Record() override { return &record_; }
    HDC Dc() const { return dc_; }

private:
    TDibPage() = default;

    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    TBufferRecord record_;
    int width_ = 0, height_ = 0;
};
