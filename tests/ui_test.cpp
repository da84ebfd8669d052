// The main window without a display: how it is built, what its handlers do, and what a frame
// hands to the window.
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "scene/Scene.h"
#include "ui/Unit2.h"

namespace {

// Stands in for the window's client area and records every block copy it is asked for.
class RecordingDevice : public TCanvasDevice {
public:
    struct Copy {
        TRect dest;
        const TCanvas* source;
        TRect sourceRect;
    };
    void CopyFrom(const TRect& dest, const TCanvas& source, const TRect& sourceRect) override
    {
        copies.push_back({dest, &source, sourceRect});
    }
    std::vector<Copy> copies;
};

} // namespace

TEST(ExceptionBoxText, FullStopRule)
{
    struct Row {
        const char* message;
        const char* shown;
    };
    const Row rows[] = {
        {"Cannot open file BG1.bmp", "Cannot open file BG1.bmp."},
        {"Stream read error", "Stream read error."},
        {"", ""},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"trailing space ", "trailing space "},
        {"ends in a digit 7", "ends in a digit 7."},
        {"ends in a slash/", "ends in a slash/."},
        {"ends in a comma,", "ends in a comma,"},
        {"Торвани", "Торвани."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExceptionBoxText(row.message), row.shown) << '"' << row.message << '"';
}

using MainForm = SceneTest;

TEST_F(MainForm, ConstructionLoadsBackgroundsAndFixesThePage)
{
    Units[3].X = 42.0f;
    Units[3].Active = true;
    CreateForm();
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), Form1);
    ASSERT_NE(BackPicture1, nullptr);
    ASSERT_NE(BackPicture2, nullptr);
    EXPECT_EQ(BackPicture1->Graphic()->Width(), 800);
    for (const TUnitSprite& unit : Units)
        EXPECT_FALSE(unit.Active);
    EXPECT_EQ(Units[3].X, 42.0f) << "only Active is touched";

    EXPECT_EQ(Form1->Caption(), "Перерисовка с невидимой страницы на видимую форму без мелькания ");
    EXPECT_EQ(Form1->Left(), 358);
    EXPECT_EQ(Form1->Top(), 272);
    EXPECT_EQ(Form1->ClientWidth(), 801);
    EXPECT_EQ(Form1->ClientHeight(), 509);
    EXPECT_EQ(Form1->Icon().Width(), 32);
    EXPECT_EQ(Form1->DrawImage.BoundsRect(), (TRect{0, 0, 800, 475}));
    EXPECT_FALSE(Form1->DrawImage.Visible());
    EXPECT_FALSE(Form1->DrawImage.HasSurface()) << "the page is made by the first frame";
    EXPECT_EQ(Form1->CheckBox1.BoundsRect(), (TRect{176, 488, 176 + 217, 488 + 17}));
    EXPECT_EQ(Form1->CheckBox1.Caption(), "CheckBox1 Мелькание обеспечено!!!!");
    EXPECT_FALSE(Form1->CheckBox1.Checked());
}

namespace {

struct ProbeForm;
ProbeForm* Probe = nullptr;

// Records what the global held when OnCreate fired; raises from its constructor when asked.
struct ProbeForm : TForm {
    ProbeForm(TComponent* owner, bool fail) : TForm(owner)
    {
        if (fail)
            throw EInvalidGraphic("a probe that fails");
        OnCreate = [this](TObject*) { seen = Probe; };
    }
    explicit ProbeForm(TComponent* owner) : ProbeForm(owner, false) {}
    ProbeForm* seen = nullptr;
};

struct FailingForm : ProbeForm {
    explicit FailingForm(TComponent* owner) : ProbeForm(owner, true) {}
};

} // namespace

TEST_F(MainForm, CreateFormSetsThePointerBeforeOnCreateAndLeavesItNullOnFailure)
{
    Application->CreateForm(Probe);
    ASSERT_NE(Probe, nullptr);
    EXPECT_EQ(Probe->seen, Probe);
    EXPECT_EQ(Application->MainForm(), Probe);

    // Any non-null value will do: it must not survive a constructor that raises.
    FailingForm* failing = reinterpret_cast<FailingForm*>(Probe);
    EXPECT_THROW(Application->CreateForm(failing), EInvalidGraphic);
    EXPECT_EQ(failing, nullptr);
    EXPECT_EQ(Application->MainForm(), Probe) << "the first form made stays the main form";
    Application->ReleaseForms();
    Probe = nullptr;
}

TEST_F(MainForm, ABackgroundThatFailsLeavesNoForm)
{
    struct Row {
        const char* file;
        const char* bytes; // null: the file is missing
        const char* message;
    };
    const Row rows[] = {
        {"BG1.bmp", nullptr, "Cannot open file BG1.bmp"},
        {"BG2.bmp", nullptr, "Cannot open file BG2.bmp"},
        {"BG2.bmp", "GIF89a, not a bitmap", "Bitmap image is not valid"},
        {"BG1.bmp", "BM\x10", "Stream read error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        ResetScene();
        WritePicture("BG1.bmp", TaggedBackground(BackTag1, 8, 8));
        WritePicture("BG2.bmp", TaggedBackground(BackTag2, 8, 8));
        std::filesystem::remove(row.file);
        if (row.bytes != nullptr)
            std::ofstream(row.file, std::ios::binary) << row.bytes;
        try {
            Application->CreateForm(Form1);
            ADD_FAILURE() << "construction should raise";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), row.message);
        }
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
}

TEST_F(MainForm, ZeroLengthBackgroundsAreEmptyPictures)
{
    WriteEmptyFile("BG1.bmp");
    WriteEmptyFile("BG2.bmp");
    CreateForm();
    RunFrames(2);
    EXPECT_TRUE(BackPicture1->Graphic()->Empty());
    EXPECT_EQ(Form1->DrawImage.Canvas()->Pixels().Row(300)[400], clWhite);
}

TEST_F(MainForm, EachFrameCopiesTheWholePageOnceUnlessTheBoxIsChecked)
{
    CreateForm();
    RecordingDevice window;
    Form1->Canvas()->SetDevice(&window);
    RunFrames(3);
    ASSERT_EQ(window.copies.size(), 3u);
    for (const RecordingDevice::Copy& copy : window.copies) {
        EXPECT_EQ(copy.dest, (TRect{0, 0, 800, 475}));
        EXPECT_EQ(copy.sourceRect, (TRect{0, 0, 800, 475}));
        EXPECT_EQ(copy.source, Form1->DrawImage.Canvas());
    }

    Form1->CheckBox1.Toggle();
    EXPECT_TRUE(Form1->DrawImage.Visible());
    const float scroll = ScrollPos;
    const float x4 = Units[4].X;
    RunFrames(2);
    EXPECT_EQ(window.copies.size(), 3u) << "flicker mode shows the page itself";
    EXPECT_EQ(ScrollPos, scroll + 1.0f) << "the animation goes on";
    EXPECT_NE(Units[4].X, x4);

    Form1->CheckBox1.Toggle();
    EXPECT_FALSE(Form1->DrawImage.Visible());
    RunFrames(1);
    EXPECT_EQ(window.copies.size(), 4u);
    Form1->Canvas()->SetDevice(nullptr);
}

TEST_F(MainForm, TogglingTheBoxTouchesOnlyThePagesVisibility)
{
    CreateForm();
    RunFrames(10);
    const float scroll = ScrollPos;
    const std::uint64_t random = RandomState;
    const TUnitSprite slot = Units[4];
    for (int i = 0; i < 5; ++i)
        Form1->CheckBox1.Toggle();
    EXPECT_TRUE(Form1->DrawImage.Visible());
    EXPECT_EQ(ScrollPos, scroll);
    EXPECT_EQ(RandomState, random);
    EXPECT_EQ(Units[4].X, slot.X);
    EXPECT_EQ(Units[4].Active, slot.Active);
}

TEST_F(MainForm, FormDestroyReleasesEveryPicture)
{
    std::filesystem::remove("UnitL.bmp");
    CreateForm();
    // Every frame fails at its first spawn that moves left, so the slots fill up slowly.
    const auto allHavePictures = [] {
        for (const TUnitSprite& unit : Units)
            if (unit.Picture == nullptr)
                return false;
        return true;
    };
    for (int frame = 0; frame < 1000 && !allHavePictures(); ++frame) {
        try {
            RunFrames(1);
        } catch (const EFOpenError&) {
        }
    }
    for (const TUnitSprite& unit : Units)
        ASSERT_NE(unit.Picture, nullptr);
    Application->ReleaseForms();
    EXPECT_EQ(BackPicture1, nullptr);
    EXPECT_EQ(BackPicture2, nullptr);
    for (const TUnitSprite& unit : Units)
        EXPECT_EQ(unit.Picture, nullptr);
}
