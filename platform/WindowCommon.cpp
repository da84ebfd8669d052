#include "platform/WindowCommon.h"

#include "platform/Forms.h"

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
