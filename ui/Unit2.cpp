#include "ui/Unit2.h"

#include "scene/Scene.h"
#include "ui/TorvaniIcon.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), DrawImage(this), ApplicationEvents1(this), CheckBox1(this)
{
    InitializeComponents();

    BackPicture1 = new TPicture;
    BackPicture1->LoadFromFile("BG1.bmp");
    BackPicture2 = new TPicture;
    BackPicture2->LoadFromFile("BG2.bmp");
    for (TUnitSprite& unit : Units)
        unit.Active = false;
    // Only a fully built window lends the scene its page: a failed one is gone again at once.
    ScenePage = &DrawImage;
}

TForm1::~TForm1()
{
    if (ScenePage == &DrawImage)
        ScenePage = nullptr;
}

// The layout as the designer left it, and the handlers bound.
void TForm1::InitializeComponents()
{
    SetCaption("Перерисовка с невидимой страницы на видимую форму без мелькания ");
    SetLeft(358);
    SetTop(272);
    SetClientWidth(801);
    SetClientHeight(509);
    SetColor(clBtnFace);
    SetFontHeight(-11);
    SetIcon(TorvaniIcon());

    DrawImage.SetBounds(0, 0, 800, 475);
    DrawImage.SetVisible(false);

    CheckBox1.SetBounds(176, 488, 217, 17);
    CheckBox1.SetCaption("CheckBox1 Мелькание обеспечено!!!!");
    CheckBox1.SetTabOrder(0);
    CheckBox1.OnClick = [this](TObject* sender) { CheckBox1Click(sender); };

    ApplicationEvents1.OnIdle = [this](TObject* sender, bool& done) { ApplicationEvents1Idle(sender, done); };
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
}

void TForm1::ApplicationEvents1Idle(TObject*, bool& Done)
{
    // First, so that the loop keeps polling even when the rest of the frame raises.
    Done = false;
    const int W = DrawImage.Width();

    DrawBackground(W);
    for (TUnitSprite& unit : Units)
        StepUnit(unit);
    AdvanceScroll(W);

    if (CheckBox1.Checked())
        return;
    const TRect source = DrawImage.ClientRect();
    const TRect dest = DrawImage.ClientRect();
    Form1->Canvas()->CopyRect(dest, *DrawImage.Canvas(), source);
}

void TForm1::FormCreate(TObject*)
{
    Form1->DrawImage.SetVisible(false);
    Form1->DrawImage.SetWidth(800);
    Form1->DrawImage.SetHeight(475);
}

void TForm1::CheckBox1Click(TObject*)
{
    Form1->DrawImage.SetVisible(CheckBox1.Checked() == true);
}

void TForm1::FormDestroy(TObject*)
{
    delete BackPicture1;
    BackPicture1 = nullptr;
    delete BackPicture2;
    BackPicture2 = nullptr;
    for (TUnitSprite& unit : Units) {
        delete unit.Picture;
        unit.Picture = nullptr;
    }
}
