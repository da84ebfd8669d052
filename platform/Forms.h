// The application object, forms and their controls. A form can be built and driven without a
// display: it opens one only when shown, and until then drawing on its canvas does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/SysUtils.h"

class TObject {
public:
    virtual ~TObject() = default;
};

// The owner a component is made with is the one that destroys it: its forms are members of the
// form, the forms the application's.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* /*owner*/) {}
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;

class TForm;
class TFormWindow;

class TControl : public TComponent {
public:
    explicit TControl(TForm* parent);
    ~TControl() override;

    TForm* Parent() const { return parent_; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { left_ = value; }
    void SetTop(int value) { top_ = value; }
    void SetWidth(int value) { width_ = value; }
    void SetHeight(int value) { height_ = value; }
    void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);

private:
    TForm* parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
};

// An image component that owns a drawing surface. The surface is created at the first use of
// Canvas() at the component's size then, filled white, and kept for the component's life. While
// the component is visible every drawing on it asks the form to repaint the component's area.
class TImage : public TControl {
public:
    explicit TImage(TForm* parent);
    ~TImage() override;

    TCanvas* Canvas();
    bool HasSurface() const { return memory_ != nullptr; }
    // The surface's memory, once it exists.
    TPageMemory* Memory() const { return memory_.get(); }
    TRect ClientRect() const { return {0, 0, Width(), Height()}; }
    void SetVisible(bool value) override;

private:
    std::unique_ptr<TPageMemory> memory_;
    TCanvas canvas_;
};

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TForm* parent) : TControl(parent) {}

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string value) { caption_ = std::move(value); }
    bool Checked() const { return checked_; }
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int value) { tabOrder_ = value; }

    // What a user's click or Space does: flips the state, then raises OnClick.
    void Toggle();

    TNotifyEvent OnClick;

private:
    std::string caption_;
    bool checked_ = false;
    int tabOrder_ = 0;
};

// Non-visual: hands the application's idle event to OnIdle while it exists.
class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;

    TIdleEvent OnIdle;
};

// What reaches the window, in order, for tests that check how a frame is presented.
enum class TWindowDrawing { BlockCopy, Erase, PagePaint };
using TWindowDrawingObserver = std::function<void(TWindowDrawing, const TRect&)>;

// A fixed-size top-level window with a client area in button-face colour.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string value) { caption_ = std::move(value); }
    int Left() const { return left_; }
    int Top() const { return top_; }
    void SetLeft(int value) { left_ = value; }
    void SetTop(int value) { top_ = value; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientWidth(int value) { clientWidth_ = value; }
    void SetClientHeight(int value) { clientHeight_ = value; }
    TColor Color() const { return color_; }
    void SetColor(TColor value) { color_ = value; }
    // Font height in pixels, negative as the designer states it (character height, no leading).
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int value) { fontHeight_ = value; }
    const TBitmap& Icon() const { return icon_; }
    void SetIcon(TBitmap value) { icon_ = std::move(value); }

    // The client area of the window. Draws nothing until the form is shown.
    TCanvas* Canvas() { return &canvas_; }

    void Show();
    void Hide();
    // Whether the form has its window on the screen (shown, and not hidden since).
    bool Showing() const { return window_ != nullptr; }
    // Asks for a repaint of part of the client area; requests merge until the next repaint.
    void InvalidateRect(const TRect& rect);
    // Asks for the window minimised, as its minimise box does; false where the form is not shown
    // or its window system lets no program minimise a window.
    bool Minimise();
    // Whether a drawing on the window can reach the screen now: shown, and not minimised as far
    // as the window system tells.
    bool InView() const;

    const std::vector<TControl*>& Controls() const { return controls_; }
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height);

    void SetDrawingObserver(TWindowDrawingObserver observer);
    const TWindowDrawingObserver& DrawingObserver() const { return drawingObserver_; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

private:
    friend class TControl;
    friend class TApplication;

    std::string caption_;
    int left_ = 0, top_ = 0, clientWidth_ = 0, clientHeight_ = 0;
    TColor color_ = clBtnFace;
    int fontHeight_ = -11;
    TBitmap icon_;
    std::vector<TControl*> controls_;
    TCanvas canvas_;
    TWindowDrawingObserver drawingObserver_;
    std::unique_ptr<TFormWindow> window_;
};

// Calls paint(memory, pixels, left, top, rect) for each page in view on the form that shows within
// area (form coordinates): rect is where it shows, left and top where rect begins in the page. The
// repaint paints pages through this, so every window system agrees on how much of a page is in view.
template <class Paint>
void ForEachPageIn(const TForm& form, const TRect& area, Paint paint)
{
    for (TControl* control : form.Controls()) {
        auto* image = dynamic_cast<TImage*>(control);
        if (image == nullptr || !image->Visible() || !image->HasSurface())
            continue;
        const TPixels& pixels = image->Canvas()->Pixels();
        const TRect page{image->Left(), image->Top(), image->Left() + pixels.Width, image->Top() + pixels.Height};
        const TRect rect = Intersect(Intersect(page, image->BoundsRect()), area);
        if (!rect.IsEmpty())
            paint(*image->Memory(), pixels, rect.Left - image->Left(), rect.Top - image->Top(), rect);
    }
}

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize() {}
    const std::string& Title() const { return title_; }
    void SetTitle(std::string value) { title_ = std::move(value); }
    // Paced: every block transfer to a window waits for the screen's next refresh, so that one
    // frame is shown per refresh, whole. Off unless asked for on the command line.
    bool Paced() const { return paced_; }
    void SetPaced(bool value) { paced_ = value; }
    // Whether frames keep the screen's pace now: paced, or a form shows a page (flicker mode,
    // whose drawings are each held for a refresh).
    bool FramesKeepAPace() const;

    // Constructs a T owned by the application; the first form made is the main form. `ref` holds
    // the form before its OnCreate fires, and stays null when the constructor raises.
    template <class T>
    void CreateForm(T*& ref)
    {
        ref = nullptr;
        auto form = std::make_unique<T>(this);
        ref = form.get();
        TForm* created = form.get();
        forms_.push_back(std::move(form));
        if (mainForm_ == nullptr)
            mainForm_ = created;
        if (created->OnCreate)
            created->OnCreate(created);
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    // Handles every pending message and repaint, without waiting.
    void ProcessMessages();
    // The modal exception box.
    void ShowException(const Exception* e);
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // Raises the idle event of every TApplicationEvents.
    void Idle(bool& done);

    // Hides each form, raises its OnDestroy, then destroys it: what happens at program exit.
    void ReleaseForms();

private:
    friend class TApplicationEvents;

    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    std::vector<TApplicationEvents*> events_;
    bool terminated_ = false;
    bool paced_ = false;
};

extern TApplication* Application;
