#include "platform/ExceptionBoxLayout.h"

#include <algorithm>

#include "platform/Scaling.h"

namespace {

// The box's design, at 96 pixels per inch.
constexpr int BoxMargin = 12;
constexpr int BoxMaxTextWidth = 420;
constexpr int BoxMinTextWidth = 160;
constexpr int BoxButtonWidth = 80;
constexpr int BoxButtonHeight = 25;

} // namespace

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
