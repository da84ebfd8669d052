// Pictures, bitmaps and canvases, in pure software. Pixels are 32-bit 0x00RRGGBB words, rows top
// first: the native layout of 24-bit X11 visuals, so a page goes to the screen unconverted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// 0x00RRGGBB, the same layout as a pixel, so a colour key is compared with one integer test.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clBtnFace = 0xD4D0C8;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};

// A view of pixel memory owned elsewhere. Stride is in pixels.
struct TPixels {
    std::uint32_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;

    std::uint32_t* Row(int y) const { return Data + static_cast<std::ptrdiff_t>(y) * Stride; }
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TColor fill = clBlack);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor value) { transparentColor_ = value; }

    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    TPixels Pixels() { return {pixels_.data(), width_, height_, width_}; }

private:
    int width_ = 0;
    int height_ = 0;
    bool transparent_ = false;
    TColor transparentColor_ = clFuchsia;
    std::vector<std::uint32_t> pixels_;
};

class TCanvas;

// What stands behind a canvas that is not memory: a window's client area.
class TCanvasDevice {
public:
    virtual ~TCanvasDevice() = default;
    virtual void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) = 0;
};

class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(TPixels target) : target_(target) {}
    explicit TCanvas(TCanvasDevice* device) : device_(device) {}

    // Draws at natural size with the top-left corner at (x, y), clipped to the canvas. A
    // transparent bitmap leaves out every pixel of its transparent colour. Null or empty draws
    // nothing.
    void Draw(int x, int y, const TBitmap* graphic);
    // A plain copy of sourceRect of source to dest; the rectangles are clipped to both canvases.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    void FillRect(const TRect& rect, TColor color);

    const TPixels& Pixels() const { return target_; }
    void SetDevice(TCanvasDevice* device) { device_ = device; }

    // Raised after every drawing that changed pixels, with the rectangle it touched.
    std::function<void(const TRect&)> OnChange;

private:
    void Changed(const TRect& rect);

    TPixels target_;
    TCanvasDevice* device_ = nullptr;
};

class TPicture {
public:
    // Reads a BMP file into a bitmap graphic. Raises EFOpenError, EReadError or EInvalidGraphic;
    // the picture then holds no graphic. A zero-length file gives an empty bitmap.
    void LoadFromFile(const std::string& fileName);

    // The graphic, or null while the picture holds none.
    TBitmap* Graphic() { return graphic_.get(); }
    // The picture as a bitmap; a picture that holds no graphic gets an empty one.
    TBitmap* Bitmap();

private:
    std::unique_ptr<TBitmap> graphic_;
};
