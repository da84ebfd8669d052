#include "platform/WindowCommon.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/Forms.h"

namespace {

// The exception box's design, at 96 pixels per inch.
constexpr int BoxMargin = 12;
constexpr int BoxMaxTextWidth = 420;
constexpr int BoxMinTextWidth = 160;
constexpr int BoxButtonWidth = 80;
constexpr int BoxButtonHeight = 25;

std::exception_ptr keptException;

} // namespace

int ScaleRounded(int value, int numerator, int denominator)
{
    const std::int64_t product = std::int64_t{value} * numerator;
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

std::vector<TCheckBox*> CheckBoxesInTabOrder(const TForm& form)
{
    std::vector<TCheckBox*> boxes;
    for (TControl* control : form.Controls())
        if (auto* box = dynamic_cast<TCheckBox*>(control))
            boxes.push_back(box);
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const TCheckBox* a, const TCheckBox* b) { return a->TabOrder() < b->TabOrder(); });
    return boxes;
}

void NotifyDrawing(const TForm& form, TWindowDrawing drawing, const TRect& rect)
{
    if (const TWindowDrawingObserver& observer = form.DrawingObserver())
        observer(drawing, rect);
}

void CloseForm(const TForm& form, const std::function<void()>& hide)
{
    if (&form == Application->MainForm())
        Application->Terminate();
    else
        hide();
}

TPageBlock BlockToCopy(const TForm& form, const TRect& dest, const TPixels& page, const TRect& sourceRect,
                       int clientWidth, int clientHeight)
{
    if (page.Data == nullptr)
        return {};
    const TPageBlock copy = PageBlock(dest, page, sourceRect, {0, 0, clientWidth, clientHeight});
    if (!copy.Block.IsEmpty())
        NotifyDrawing(form, TWindowDrawing::BlockCopy, copy.Block);
    return copy;
}

int ExceptionBoxTextWidthLimit(int dpi)
{
    return ScaleRounded(BoxMaxTextWidth, dpi, DesignDpi);
}

// The icon and the text side by side, each centred on the taller; the button centred below.
TExceptionBoxLayout LayOutExceptionBox(int textWidth, int textHeight, int iconSize, int dpi)
{
    const auto scaled = [dpi](int value) { return ScaleRounded(value, dpi, DesignDpi); };
    const int margin = scaled(BoxMargin);
    const int buttonWidth = scaled(BoxButtonWidth), buttonHeight = scaled(BoxButtonHeight);
    textWidth = std::max(textWidth, scaled(BoxMinTextWidth));
    const int bodyHeight = std::max(iconSize, textHeight);

    TExceptionBoxLayout layout{};
    layout.Width = margin + iconSize + margin + textWidth + margin;
    layout.Height = margin + bodyHeight + margin + buttonHeight + margin;
    const int iconTop = margin + (bodyHeight - iconSize) / 2;
    layout.Icon = {margin, iconTop, margin + iconSize, iconTop + iconSize};
    const int textLeft = 2 * margin + iconSize, textTop = margin + (bodyHeight - textHeight) / 2;
    layout.Text = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};
    const int buttonLeft = (layout.Width - buttonWidth) / 2, buttonTop = layout.Height - margin - buttonHeight;
    layout.Button = {buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight};
    return layout;
}

int CentredAt(int areaStart, int areaSize, int size)
{
    return areaStart + (areaSize - size) / 2;
}

void KeepException()
{
    if (!keptException)
        keptException = std::current_exception();
}

void RethrowKeptException()
{
    if (keptException) {
        std::exception_ptr kept = keptException;
        keptException = nullptr;
        std::rethrow_exception(kept);
    }
}
