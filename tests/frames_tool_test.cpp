// torvani-frames on the bundled pictures: the pages it dumps are checked against pages composed
// here from the slots' state alone, pixel by pixel, without the canvas or the background pass.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/Bmp.h"
#include "scene/Scene.h"
#include "ui/Unit2.h"

namespace {

void Put(TBitmap& page, int left, int top, const TBitmap& picture, bool keyed)
{
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const int px = left + x, py = top + y;
            const std::uint32_t pixel = picture.Row(y)[x];
            if (px >= 0 && py >= 0 && px < page.Width() && py < page.Height() && !(keyed && pixel == clFuchsia))
                page.Row(py)[px] = pixel;
        }
}

// The page of the next frame, from the scroll position and the slots as they stand before it.
TBitmap ComposeNextFrame(const TBitmap& bg1, const TBitmap& bg2, const TBitmap& unitR, const TBitmap& unitL)
{
    TBitmap page(800, 475, clWhite);
    const long t = static_cast<long>(ScrollPos);
    Put(page, 800 - (800 + t) % 1600, 0, bg1, false);
    Put(page, 800 - t % 1600, 0, bg2, false);
    for (const TUnitSprite& unit : Units) {
        if (!unit.Active)
            continue;
        const float x = static_cast<float>(static_cast<double>(unit.Speed) - 0.5 + unit.X);
        Put(page, static_cast<int>(x), static_cast<int>(unit.Y), unit.Speed > 0 ? unitR : unitL, true);
    }
    return page;
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long CountDifferences(const TBitmap& a, const TPixels& b)
{
    long differ = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differ += a.Row(y)[x] != b.Row(y)[x];
    return differ;
}

} // namespace

using FramesTool = SceneTest;

TEST_F(FramesTool, DumpedPagesAreRightToThePixel)
{
    for (const char* name : {"BG1.bmp", "BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
        std::filesystem::copy_file(std::filesystem::path(TORVANI_ASSETS_DIR) / name, name,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string command = std::string(TORVANI_BIN_DIR) +
                                "/torvani-frames --frames 4000 --dump 1,2,3,36,801,1601,3200 --out out > stdout.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = Slurp("stdout.txt");
    float seconds = 0, fps = 0;
    EXPECT_EQ(std::sscanf(out.c_str(), "frames 4000 seconds %f fps %f", &seconds, &fps), 2) << out;

    const TBitmap bg1 = LoadBmpFile("BG1.bmp"), bg2 = LoadBmpFile("BG2.bmp");
    const TBitmap unitR = LoadBmpFile("UnitR.bmp"), unitL = LoadBmpFile("UnitL.bmp");
    const std::set<int> dumps = {1, 2, 3, 36, 801, 1601, 3200};
    int activeSeen = 0;
    CreateForm();
    for (int frame = 1; frame <= 3200; ++frame) {
        if (dumps.count(frame) == 0) {
            RunFrames(1);
            continue;
        }
        SCOPED_TRACE(frame);
        const TBitmap expected = ComposeNextFrame(bg1, bg2, unitR, unitL);
        for (const TUnitSprite& unit : Units)
            activeSeen += unit.Active;
        RunFrames(1);
        TBitmap dumped = LoadBmpFile("out/frame-" + std::to_string(frame) + ".bmp");
        ASSERT_EQ(dumped.Width(), 800);
        ASSERT_EQ(dumped.Height(), 475);
        EXPECT_EQ(CountDifferences(expected, dumped.Pixels()), 0) << "dumped page";
        EXPECT_EQ(CountDifferences(expected, Form1->DrawImage.Canvas()->Pixels()), 0) << "page in this process";
    }
    EXPECT_GT(activeSeen, 0) << "the dumped frames should show sprites";
}

TEST_F(FramesTool, ReportsLoadFailuresAndBadArguments)
{
    std::filesystem::remove("BG2.bmp");
    const std::string tool = std::string(TORVANI_BIN_DIR) + "/torvani-frames";
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " --frames 3 2> stderr.txt").c_str())), 1);
    EXPECT_EQ(Slurp("stderr.txt"), "Cannot open file BG2.bmp\n");
    for (const char* args : {"--frames", "--frames x", "--dump 0", "--dump 1,,2", "--frames 5 --dump 6", "--bogus"})
        EXPECT_EQ(WEXITSTATUS(std::system((tool + " " + args + " 2>/dev/null").c_str())), 2) << args;
}

// A FIFO in a picture's place is no file to read: the message comes at once, not after a writer.
// `timeout` ends a tool held in open() with 124 rather than let the test hang.
TEST_F(FramesTool, PictureThatIsAFifoIsReportedAtOnce)
{
    for (const char* name : {"BG1.bmp", "BG2.bmp", "UnitR.bmp", "UnitL.bmp"})
        std::filesystem::copy_file(std::filesystem::path(TORVANI_ASSETS_DIR) / name, name,
                                   std::filesystem::copy_options::overwrite_existing);
    struct Row {
        const char* fifo;
        const char* command;
        const char* message;
    };
    const Row rows[] = {
        {"UnitR.bmp", "torvani-frames --frames 10", "Cannot open file UnitR.bmp\n"},
        {"UnitR.bmp", "torvani-bmp UnitR.bmp out.ppm", "Cannot open file UnitR.bmp\n"},
        {"BG1.bmp", "torvani-frames --frames 10", "Cannot open file BG1.bmp\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        std::filesystem::remove(row.fifo);
        ASSERT_EQ(mkfifo(row.fifo, 0600), 0);
        const std::string command =
            "timeout 10 " + std::string(TORVANI_BIN_DIR) + "/" + row.command + " > /dev/null 2> stderr.txt";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
        EXPECT_EQ(Slurp("stderr.txt"), row.message);
    }
}
