// A scratch folder with small pictures the tests draw themselves, and a scene reset to how the
// program starts, so each test sees the same frames as a fresh run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/Graphics.h"

// Background pixels say where they came from: red carries the picture's tag and the top bits of
// the column, green the low bits.
constexpr std::uint32_t BackTag1 = 0x80;
constexpr std::uint32_t BackTag2 = 0x40;
TBitmap TaggedBackground(std::uint32_t tag, int width, int height);
// Sprite pixels likewise: red the tag, green the column, blue the row; (0, 0) is the colour key.
constexpr std::uint32_t SpriteTagR = 0x10;
constexpr std::uint32_t SpriteTagL = 0x20;
TBitmap TaggedSprite(std::uint32_t tag, int width, int height);

struct SourcePixel {
    std::uint32_t tag;
    int x;
    int y;
};
SourcePixel BackgroundSource(std::uint32_t pixel);
SourcePixel SpriteSource(std::uint32_t pixel);

void WritePicture(const std::string& name, const TBitmap& bitmap);
void WriteEmptyFile(const std::string& name);

// Runs each test in its own folder holding BG1, BG2 (800 x 475), UnitR and UnitL (64 x 41)
// unless the test replaces them, and resets the scene's globals before and after.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main form the way the program does; Form1 is set from then on.
    void CreateForm();
    void RunFrames(int count);

    std::filesystem::path dir_;

private:
    std::filesystem::path previous_;
};

void ResetScene();
