#include "platform/FormWindow.h"

#include "platform/Forms.h"
#include "platform/KeptException.h"
#include "platform/Pace.h"
#include "platform/SysUtils.h"
#include "platform/WindowSystem.h"
#include "platform/WindowSystemChoice.h"

namespace {

TWindowSystem& ConnectedOrRaise()
{
    TWindowSystem* system = ConnectedWindowSystem();
    if (system == nullptr)
        throw EOutOfResources(WindowSystemFailure());
    return *system;
}

} // namespace

TFormWindow::TFormWindow(TForm& form) : form_(form), system_(ConnectedOrRaise())
{
    native_ = system_.MakeWindow(form, *this);
}

TFormWindow::~TFormWindow() = default;

void TFormWindow::Show()
{
    native_->Show();
    TraceOnce(system_, *native_);
}

void TFormWindow::Invalidate(const TRect& rect)
{
    if (!rect.IsEmpty())
        native_->Invalidate(rect);
}

std::unique_ptr<TPageMemory> TFormWindow::AllocatePage(int width, int height)
{
    if (std::unique_ptr<TPageMemory> page = system_.AllocatePage(width, height))
        return page;
    return AllocateHeapPage(width, height);
}

bool TFormWindow::Minimise()
{
    return native_->Minimise();
}

bool TFormWindow::InView()
{
    return native_->InView();
}

TRefreshClock* TFormWindow::ClockInView()
{
    return native_->InView() ? native_->Clock() : nullptr;
}

void TFormWindow::CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect)
{
    if (!native_->InView() || source.Memory() == nullptr)
        return;
    TPageMemory& memory = *source.Memory();
    const TPixels& pixels = source.Pixels();
    const TPageBlock copy =
        BlockToCopy(form_, dest, pixels, sourceRect, native_->ClientWidth(), native_->ClientHeight());
    if (copy.Block.IsEmpty())
        return;
    if (!Application->Paced()) {
        native_->Put(memory, pixels, copy.SourceLeft, copy.SourceTop, copy.Block);
        return;
    }
    // The whole page at the refresh, in step with it, where the window system can; else put now
    // and held until the refresh after.
    const bool wholePage = copy.SourceLeft == 0 && copy.SourceTop == 0 && copy.Block.Width() == pixels.Width &&
                           copy.Block.Height() == pixels.Height;
    const bool shownAtRefresh =
        wholePage && ClockInView() != nullptr && native_->ShowAtRefresh(memory, pixels, copy.Block);
    if (!shownAtRefresh) {
        native_->Put(memory, pixels, copy.SourceLeft, copy.SourceTop, copy.Block);
        native_->Push();
    }
    Pace().Hold(ClockInView(), shownAtRefresh);
}

void TFormWindow::RepaintKeepingErrors(const TRect& area)
{
    try {
        Repaint(area);
    } catch (...) {
        KeepException();
    }
}

void TFormWindow::Repaint(const TRect& area)
{
    if (area.IsEmpty())
        return;
    // The hold before is the last paint's, which must have had its refresh before it is erased.
    Pace().Settle();
    NotifyDrawing(form_, TWindowDrawing::Erase, area);
    native_->Erase(area);
    native_->Push();
    bool pageInView = false;
    ForEachPageIn(form_, area, [&](TPageMemory&, const TPixels&, int, int, const TRect&) { pageInView = true; });
    if (!pageInView)
        return;
    // Where a refresh passes between the erase and the paint, and another before the next erase,
    // each is seen for a refresh: back to back, whether the erase is seen at all depends on how
    // the timing of whatever takes the window to the screen meets ours.
    Pace().Hold(ClockInView());
    Pace().Settle();
    ForEachPageIn(form_, area, [&](TPageMemory& memory, const TPixels& pixels, int left, int top, const TRect& rect) {
        NotifyDrawing(form_, TWindowDrawing::PagePaint, rect);
        native_->Put(memory, pixels, left, top, rect);
    });
    native_->Push();
    // The paint's refresh is waited for before the next frame is presented, not here: the next
    // frame is composed meanwhile.
    Pace().Hold(ClockInView());
}
