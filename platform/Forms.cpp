#include "platform/Forms.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/FormWindow.h"
#include "platform/Pace.h"
#include "platform/WindowSystem.h"
#include "platform/WindowSystemChoice.h"

namespace {

TApplication TheApplication;

} // namespace

TApplication* Application = &TheApplication;

namespace {

// How the message loop reports a failure. Call from inside a catch block: EAbort is dropped, an
// Exception is shown in the exception box, anything else as an empty Exception.
void ReportCurrentException()
{
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Application->ShowException(&e);
    } catch (...) {
        const Exception e("");
        Application->ShowException(&e);
    }
}

} // namespace

TControl::TControl(TForm* parent) : TComponent(parent), parent_(parent)
{
    if (parent_ != nullptr)
        parent_->controls_.push_back(this);
}

TControl::~TControl()
{
    if (parent_ != nullptr)
        std::erase(parent_->controls_, this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetVisible(bool value)
{
    visible_ = value;
}

TImage::TImage(TForm* parent) : TControl(parent)
{
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas()
{
    if (memory_ == nullptr) {
        try {
            memory_ = Parent() != nullptr ? Parent()->AllocatePage(Width(), Height())
                                          : AllocateHeapPage(Width(), Height());
        } catch (const std::bad_alloc&) {
            throw EOutOfResources();
        }
        canvas_ = TCanvas(*memory_);
        canvas_.FillRect(ClientRect(), clWhite);
        canvas_.OnChange = [this](const TRect& rect) {
            if (Visible() && Parent() != nullptr)
                Parent()->InvalidateRect({rect.Left + Left(), rect.Top + Top(), rect.Right + Left(),
                                          rect.Bottom + Top()});
        };
    }
    return &canvas_;
}

void TImage::SetVisible(bool value)
{
    if (value == Visible())
        return;
    TControl::SetVisible(value);
    if (Parent() != nullptr)
        Parent()->InvalidateRect(BoundsRect());
}

void TCheckBox::Toggle()
{
    checked_ = !checked_;
    if (OnClick)
        OnClick(this);
}

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner)
{
    Application->events_.push_back(this);
}

TApplicationEvents::~TApplicationEvents()
{
    std::erase(Application->events_, this);
}

TForm::TForm(TComponent* owner) : TComponent(owner)
{
}

TForm::~TForm()
{
    Hide();
}

void TForm::Show()
{
    if (window_ == nullptr) {
        window_ = std::make_unique<TFormWindow>(*this);
        canvas_.SetDevice(window_.get());
    }
    window_->Show();
}

void TForm::Hide()
{
    canvas_.SetDevice(nullptr);
    window_.reset();
}

void TForm::InvalidateRect(const TRect& rect)
{
    if (window_ != nullptr)
        window_->Invalidate(rect);
}

bool TForm::Minimise()
{
    return window_ != nullptr && window_->Minimise();
}

bool TForm::InView() const
{
    return window_ != nullptr && window_->InView();
}

std::unique_ptr<TPageMemory> TForm::AllocatePage(int width, int height)
{
    return window_ != nullptr ? window_->AllocatePage(width, height) : AllocateHeapPage(width, height);
}

void TForm::SetDrawingObserver(TWindowDrawingObserver observer)
{
    drawingObserver_ = std::move(observer);
}

TApplication::TApplication() : TComponent(nullptr)
{
}

TApplication::~TApplication()
{
    ReleaseForms();
}

void TApplication::Idle(bool& done)
{
    Pace().FrameRan();
    // By index: a handler may add or remove components while the walk goes on.
    for (std::size_t i = 0; i < events_.size(); ++i)
        if (events_[i]->OnIdle)
            events_[i]->OnIdle(this, done);
}

void TApplication::ReleaseForms()
{
    while (!forms_.empty()) {
        std::unique_ptr<TForm> form = std::move(forms_.back());
        forms_.pop_back();
        if (mainForm_ == form.get())
            mainForm_ = nullptr;
        form->Hide();
        if (form->OnDestroy)
            form->OnDestroy(form.get());
    }
    terminated_ = false;
}

// Handles what is pending; when nothing is, one idle step, and a wait only if the idle handlers
// left Done set. The idle event is raised from here alone, never from inside a window system's own
// loop, so that no frame runs while the exception box is up.
void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    mainForm_->Show();
    while (!terminated_) {
        ProcessMessages();
        if (terminated_)
            break;
        bool done = true;
        try {
            Idle(done);
        } catch (...) {
            ReportCurrentException();
        }
        if (done && !terminated_) {
            try {
                if (TWindowSystem* system = WindowSystemInUse())
                    system->WaitForEvents();
                RethrowKeptException();
            } catch (...) {
                ReportCurrentException();
            }
        }
    }
}

// The last frame's hold is waited for first, so that nothing drawn now changes what the screen must
// still show; a frame that keeps a pace and was held by nothing is held by the timer.
void TApplication::ProcessMessages()
{
    try {
        Pace().Settle();
        if (TWindowSystem* system = WindowSystemInUse())
            system->DispatchPending();
        RethrowKeptException();
    } catch (...) {
        ReportCurrentException();
    }
    Pace().EndOfPass(FramesKeepAPace());
}

bool TApplication::FramesKeepAPace() const
{
    if (paced_)
        return true;
    for (const std::unique_ptr<TForm>& form : forms_) {
        bool shown = false;
        ForEachPageIn(*form, {0, 0, form->ClientWidth(), form->ClientHeight()},
                      [&](TPageMemory&, const TPixels&, int, int, const TRect&) { shown = true; });
        if (shown && form->Showing())
            return true;
    }
    return false;
}

// Without a window system the text goes to standard error: a missing display is reported there.
void TApplication::ShowException(const Exception* e)
{
    const std::string text = ExceptionBoxText(e != nullptr ? e->Message() : std::string());
    if (TWindowSystem* system = ConnectedWindowSystem())
        system->ShowExceptionBox(title_, text);
    else
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
}
