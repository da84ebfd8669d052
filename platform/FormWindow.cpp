// Placeholder until the FLTK window lands: a form cannot be shown yet.
#include "platform/FormWindow.h"

struct TFormWindow::Impl {};

TFormWindow::TFormWindow(TForm&) { throw EOutOfResources("No display support yet"); }
TFormWindow::~TFormWindow() = default;
void TFormWindow::Show() {}
void TFormWindow::Invalidate(const TRect&) {}
std::unique_ptr<TPageMemory> TFormWindow::AllocatePage(int width, int height) { return AllocateHeapPage(width, height); }
void TFormWindow::CopyFrom(const TRect&, const TCanvas&, const TRect&) {}
