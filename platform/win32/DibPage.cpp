#include "platform/win32/DibPage.h"

std::unique_ptr<TDibPage> TDibPage::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<TDibPage> page(new TDibPage);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first, as our canvas writes
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    page->bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (page->bitmap_ == nullptr || bits == nullptr)
        return nullptr;
    page->dc_ = CreateCompatibleDC(nullptr);
    if (page->dc_ == nullptr)
        return nullptr;
    page->previous_ = SelectObject(page->dc_, page->bitmap_);
    page->bits_ = static_cast<std::uint32_t*>(bits);
    page->width_ = width;
    page->height_ = height;
    return page;
}

TDibPage::~TDibPage()
{
    if (dc_ != nullptr) {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
}
