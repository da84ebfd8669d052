// The BMP loader: each variant it reads, the lenient RLE rules, each kind of broken file and the
// error it gives, the file-level behaviour of LoadBmpFile, and WriteBmp24's output.
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BmpCases.h"
#include "BmpWriter.h"
#include "platform/Bmp.h"
#include "platform/SysUtils.h"

namespace {

using namespace BmpCases;

std::vector<std::uint32_t> PixelsOf(const TBitmap& bitmap)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        pixels.insert(pixels.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width());
    return pixels;
}

TBitmap Decode(const std::vector<std::uint8_t>& bytes)
{
    return DecodeBmp(bytes.data(), bytes.size());
}

// --- Variants that must decode ------------------------------------------------------------------

class BmpVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(BmpVariant, DecodesToExpectedPixels)
{
    const VariantCase& c = GetParam();
    const TBitmap bitmap = Decode(BuildBmp(c.recipe));
    EXPECT_EQ(bitmap.Width(), c.recipe.width);
    EXPECT_EQ(bitmap.Height(), c.recipe.height < 0 ? -c.recipe.height : c.recipe.height);
    EXPECT_EQ(PixelsOf(bitmap), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpVariant, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpDecode, ZeroBytesIsAnEmptyBitmap)
{
    const TBitmap bitmap = DecodeBmp(nullptr, 0);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.Empty());
}

// Many writers stop after the last pixel instead of padding the last row; one byte less is short.
TEST(BmpDecode, LastRowMayLackItsPadding)
{
    std::vector<std::uint8_t> bytes = BuildBmp(Direct(40, 24, 1, 2, {0x010203, 0x040506}));
    bytes.pop_back();
    EXPECT_EQ(PixelsOf(Decode(bytes)), (std::vector<std::uint32_t>{0x010203, 0x040506}));
    bytes.pop_back();
    EXPECT_THROW(Decode(bytes), EReadError);
}

// --- Broken files ----------------------------------------------------------------------------

class BmpBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BmpBroken, RaisesTheErrorThatFits)
{
    const BrokenCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = c.bytes();
    try {
        Decode(bytes);
        FAIL() << "decoded without an error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(c.fault, Fault::Invalid) << "raised EInvalidGraphic";
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    } catch (const EReadError& e) {
        EXPECT_EQ(c.fault, Fault::Read) << "raised EReadError";
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpBroken, ::testing::ValuesIn(BrokenFiles()),
                         [](const auto& info) { return info.param.name; });

// --- Files ---------------------------------------------------------------------------------------

TEST(BmpFile, MissingFileNamesTheFileAsPassed)
{
    const std::string name = "no-such-folder/../UnitR.bmp";
    try {
        LoadBmpFile(name);
        FAIL() << "loaded a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file no-such-folder/../UnitR.bmp");
    }
}

// What action raised, or "" when it raised nothing. Should it still be held after a few seconds
// (in open(), waiting for the FIFO's other end), that end is opened from here so that the action
// comes back, and the test fails instead of hanging.
std::string RaisedBy(const std::function<void()>& action, const std::string& fifo, int otherEnd)
{
    std::future<std::string> result = std::async(std::launch::async, [&] {
        try {
            action();
            return std::string();
        } catch (const Exception& e) {
            return e.Message();
        }
    });
    if (result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked until " << fifo << " was opened at its other end";
        const int fd = ::open(fifo.c_str(), otherEnd | O_NONBLOCK);
        result.wait();
        if (fd >= 0)
            ::close(fd);
    }
    return result.get();
}

// A FIFO nobody writes to, a folder and a device all open on POSIX, the FIFO only by blocking
// until a writer comes; none holds a picture, and none may hold up the program.
TEST(BmpFile, OnlyARegularFileIsOpenedAndNothingElseBlocks)
{
    const TempFile folder({});
    const std::string fifo = (folder.Folder() / "UnitR.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TBitmap bitmap(1, 1);
    for (const std::string& name : {fifo, folder.Folder().string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RaisedBy([&] { LoadBmpFile(name); }, fifo, O_WRONLY), "Cannot open file " + name);
        EXPECT_EQ(RaisedBy([&] { WriteBmp24(name, bitmap.Pixels()); }, fifo, O_RDONLY), "Cannot create file " + name);
    }
}

// Hands out a file's bytes from memory and keeps count of which the reader took.
class CountingSource final : public BmpSource {
public:
    explicit CountingSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), taken_(bytes_.size()) {}

    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) override
    {
        std::size_t got = 0;
        for (; got < n && offset + got < bytes_.size(); ++got) {
            buffer[got] = bytes_[offset + got];
            twice_ += taken_[offset + got]++ > 0;
        }
        return got;
    }

    // One past the last byte taken, and how many bytes were taken more than once.
    std::size_t End() const
    {
        const auto last = std::find_if(taken_.rbegin(), taken_.rend(), [](int n) { return n > 0; });
        return static_cast<std::size_t>(taken_.rend() - last);
    }
    int Twice() const { return twice_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<int> taken_;
    int twice_ = 0;
};

std::vector<std::uint8_t> WithTail(std::vector<std::uint8_t> bytes, std::size_t tail)
{
    bytes.resize(bytes.size() + tail, 0xEE);
    return bytes;
}

// Every uncompressed variant followed by a megabyte of something else: the same pixels, no byte
// taken twice, none past the picture.
TEST(BmpRead, TakesEachByteOnceAndNothingAfterThePicture)
{
    for (const VariantCase& c : Variants()) {
        if (!c.recipe.rle.empty() || c.recipe.compression == BmpRle8 || c.recipe.compression == BmpRle4)
            continue;
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = BuildBmp(c.recipe);
        CountingSource source(WithTail(bytes, 1 << 20));
        EXPECT_EQ(PixelsOf(ReadBmp(source)), c.expected);
        EXPECT_EQ(source.Twice(), 0);
        EXPECT_LE(source.End(), bytes.size());
    }
}

// An RLE stream declares no length: it is read up to the longest stream a picture of its size
// needs, four bytes a pixel and a row and two for the end, and no further.
TEST(BmpRead, TakesAnRleStreamNoFurtherThanItsPictureCanNeed)
{
    const BmpRecipe recipe = Rle(8, 6, 3, {0x06, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x01});
    const std::vector<std::uint8_t> bytes = BuildBmp(recipe);
    const std::size_t pixelOffset = bytes.size() - recipe.rle.size();
    CountingSource source(WithTail(bytes, 1 << 20));
    const TBitmap bitmap = ReadBmp(source);
    EXPECT_EQ(PixelsOf(bitmap)[6 * 1], Palette16[2]);
    EXPECT_EQ(PixelsOf(bitmap)[6 * 2], Palette16[1]);
    EXPECT_EQ(source.Twice(), 0);
    EXPECT_EQ(source.End(), pixelOffset + 4 * (6 * 3 + 3) + 2);
}

// Bytes this process has read through system calls, from the kernel's own count.
std::uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// A small picture at the start of a 2 GB file loads as if alone, and the file's tail is not read.
TEST(BmpFile, LongTailIsNotRead)
{
    const std::vector<std::uint8_t> bytes = BuildBmp(Direct(40, 24, 3, 2, Colours24));
    const TempFile file(bytes);
    std::filesystem::resize_file(file.Path(), std::uint64_t{2} << 30);
    const std::uint64_t before = BytesReadSoFar();
    const TBitmap bitmap = LoadBmpFile(file.Path());
    const std::uint64_t read = BytesReadSoFar() - before;
    EXPECT_EQ(PixelsOf(bitmap), Colours24);
    // The first look at the count is itself a read of a few dozen bytes.
    EXPECT_LT(read, bytes.size() + 512);
}

TEST(BmpFile, LoadsWhatTheBytesHold)
{
    const TempFile file(BuildBmp(Direct(40, 24, 3, 2, Colours24)));
    EXPECT_EQ(PixelsOf(LoadBmpFile(file.Path())), Colours24);
}

TEST(BmpFile, EmptyFileIsAnEmptyBitmap)
{
    const TempFile file({});
    const TBitmap bitmap = LoadBmpFile(file.Path());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

TEST(BmpFile, FileShorterThanHeaderIsReadError)
{
    const TempFile file({'B', 'M', 0, 0, 0});
    EXPECT_THROW(LoadBmpFile(file.Path()), EReadError);
}

// --- WriteBmp24 ----------------------------------------------------------------------------------

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(BmpWrite, WritesBottomUpPaddedRgbThatLoadsBack)
{
    // A 3 x 2 view into a 4-wide bitmap: the writer must follow the stride, not the width.
    TBitmap source(4, 2);
    const std::uint32_t colours[2][4] = {{0x010203, 0x040506, 0x070809, 0xEEEEEE},
                                         {0x0A0B0C, 0x0D0E0F, 0x101112, 0xEEEEEE}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            source.Row(y)[x] = colours[y][x];
    TPixels view = source.Pixels();
    view.Width = 3;

    const TempFile file({});
    WriteBmp24(file.Path(), view);
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(file.Path()));
    {
        std::FILE* f = std::fopen(file.Path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    EXPECT_EQ(U32At(bytes, BmpAt::PixelOffset), 54u);
    EXPECT_EQ(U32At(bytes, BmpAt::HeaderSize), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(U32At(bytes, BmpAt::Height)), 2); // positive: bottom-up
    EXPECT_EQ(bytes[BmpAt::BitCount], 24);
    EXPECT_EQ(U32At(bytes, BmpAt::Compression), BmpRgb);
    // First stored row is the bottom one, blue first, then 3 bytes of zero padding.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 66),
              (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0}));

    EXPECT_EQ(PixelsOf(LoadBmpFile(file.Path())),
              (std::vector<std::uint32_t>{0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}));
}

TEST(BmpWrite, UnwritablePathRaisesCannotCreate)
{
    TBitmap bitmap(1, 1);
    const std::string name = "/nonexistent-folder/frame-1.bmp";
    try {
        WriteBmp24(name, bitmap.Pixels());
        FAIL() << "wrote into a missing folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot create file /nonexistent-folder/frame-1.bmp");
    }
}

} // namespace
