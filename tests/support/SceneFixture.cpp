#include "SceneFixture.h"

#include <cstdlib>
#include <fstream>

#include "ScratchFolder.h"
#include "platform/Bmp.h"
#include "scene/Scene.h"
#include "ui/Unit2.h"

TBitmap TaggedBackground(std::uint32_t tag, int width, int height)
{
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.Row(y)[x] = ((tag | (x >> 8)) << 16) | ((x & 0xFF) << 8) | 0x01;
    return bitmap;
}

TBitmap TaggedSprite(std::uint32_t tag, int width, int height)
{
    TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.Row(y)[x] = (tag << 16) | (x << 8) | y;
    bitmap.Row(0)[0] = clFuchsia;
    return bitmap;
}

SourcePixel BackgroundSource(std::uint32_t pixel)
{
    const std::uint32_t red = pixel >> 16;
    return {red & 0xC0, static_cast<int>(((red & 0x03) << 8) | ((pixel >> 8) & 0xFF)), 0};
}

SourcePixel SpriteSource(std::uint32_t pixel)
{
    return {pixel >> 16, static_cast<int>((pixel >> 8) & 0xFF), static_cast<int>(pixel & 0xFF)};
}

void WritePicture(const std::string& name, const TBitmap& bitmap)
{
    TBitmap copy = bitmap;
    WriteBmp24(name, copy.Pixels());
}

void WriteEmptyFile(const std::string& name)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc);
}

void ResetScene()
{
    Application->ReleaseForms();
    Form1 = nullptr;
    for (TUnitSprite& unit : Units) {
        delete unit.Picture;
        unit = TUnitSprite{};
    }
    delete BackPicture1;
    BackPicture1 = nullptr;
    delete BackPicture2;
    BackPicture2 = nullptr;
    ScrollPos = 0.0f;
    RandomState = RandomInitialState;
}

void SceneTest::SetUp()
{
    previous_ = std::filesystem::current_path();
    dir_ = MakeScratchFolder("torvani-test");
    std::filesystem::current_path(dir_);
    WritePicture("BG1.bmp", TaggedBackground(BackTag1, 800, 475));
    WritePicture("BG2.bmp", TaggedBackground(BackTag2, 800, 475));
    WritePicture("UnitR.bmp", TaggedSprite(SpriteTagR, 64, 41));
    WritePicture("UnitL.bmp", TaggedSprite(SpriteTagL, 64, 41));
    ResetScene();
}

void SceneTest::TearDown()
{
    ResetScene();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
}

void SceneTest::CreateForm()
{
    Application->CreateForm(Form1);
}

void SceneTest::RunFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        bool done = true;
        Form1->ApplicationEvents1Idle(Application, done);
    }
}
