// Pictures and canvases, in pure software, and the memory a page lives in.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Bitmap.h"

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

// Pixel memory for a page: plain heap memory, or memory the display can read directly.
class TPageMemory {
public:
    virtual ~TPageMemory() = default;
    virtual TPixels Pixels() = 0;
};

// Heap page memory, for forms that are not on screen and displays that cannot share memory.
std::unique_ptr<TPageMemory> AllocateHeapPage(int width, int height);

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
