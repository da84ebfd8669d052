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
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BmpCases.h"
#include "BmpWriter.h"
#include "Processes.h"
#include "ScratchFolder.h"
#include "platform/Bmp.h"
#include "platform/File.h"
#include "platform/SysUtils.h"

namespace {

using namespace BmpCases;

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
        EXPECT_EQ(c.fault, Fault::Invalid) << "raised EInvalidGraphic: " << e.Reason();
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
        EXPECT_EQ(e.Reason(), c.reason);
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
        EXPECT_EQ(e.FileName(), "") << "the message names it already";
    }
}

// Hands out a file's bytes from memory and keeps count of which the reader took.
class CountingSource final : public BmpSource {
public:
    explicit CountingSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), taken_(bytes_.size()) {}

    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) override
    {
        ++calls_;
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
    int Calls() const { return calls_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<int> taken_;
    int twice_ = 0;
    int calls_ = 0;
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

// A file of up to 64 KB, as sprites are, is taken in one read, headers and all, with the same
// result; a larger one is taken in stages, each byte once. The 64 KB picture is 24-bit 128 x 170
// with a tail that makes it one byte over or exactly at the limit.
TEST(BmpRead, TakesASmallFileInOneRead)
{
    for (const VariantCase& c : Variants()) {
        SCOPED_TRACE(c.name);
        CountingSource source(BuildBmp(c.recipe));
        EXPECT_EQ(PixelsOf(ReadBmp(source)), c.expected);
        EXPECT_EQ(source.Calls(), 1);
    }
    const std::vector<std::uint8_t> large = BuildBmp(Direct(40, 24, 128, 170, std::vector<std::uint32_t>(128 * 170, 0x123456)));
    ASSERT_LT(large.size(), 65536u);
    struct Row {
        std::size_t size;
        bool oneRead;
    };
    for (const Row row : {Row{65536, true}, Row{65537, false}}) {
        SCOPED_TRACE(row.size);
        CountingSource source(WithTail(large, row.size - large.size()));
        EXPECT_EQ(PixelsOf(ReadBmp(source)), std::vector<std::uint32_t>(128 * 170, 0x123456));
        EXPECT_EQ(source.Calls() == 1, row.oneRead);
        EXPECT_EQ(source.Twice(), 0);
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

// A folder opens on POSIX, and its name is a name like any other on Windows; neither holds a
// picture, nor may it be written over. (The POSIX-only kinds, FIFOs and devices, have tests of
// their own.)
TEST(BmpFile, AFolderIsNoFileToReadOrWrite)
{
    const TempFile file({});
    const std::string folder = file.Folder().string();
    TBitmap bitmap(1, 1);
    try {
        LoadBmpFile(folder);
        FAIL() << "loaded a folder";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + folder);
    }
    try {
        WriteBmp24(folder, bitmap.Pixels());
        FAIL() << "wrote over a folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + folder + ": Is a directory");
    }
    EXPECT_TRUE(std::filesystem::is_directory(file.Folder()));
}

// Names are UTF-8 all the way to the system, and a NUL inside one does not cut it to a shorter
// name that exists.
TEST(BmpFile, NamesAreUtf8AndWholeOrNothing)
{
    const std::vector<std::uint8_t> bytes = BuildBmp(Direct(40, 24, 3, 2, Colours24));
    const TempFile file(bytes);
    const std::u8string cyrillic = u8"Торвани.bmp";
    const std::filesystem::path named = file.Folder() / cyrillic;
    std::filesystem::copy_file(file.Path(), named);
    const std::u8string utf8 = named.u8string();
    EXPECT_EQ(PixelsOf(LoadBmpFile(std::string(utf8.begin(), utf8.end()))), Colours24);

    const std::string cut = file.Path() + std::string(1, '\0') + "x";
    EXPECT_THROW(LoadBmpFile(cut), EFOpenError);
    EXPECT_THROW(WriteBmp24(cut, TBitmap(1, 1).Pixels()), Exception);
    EXPECT_EQ(std::filesystem::file_size(file.Path()), bytes.size());
}

// The file as the reader sees it: its length as opened, the bytes at any offset, fewer where the
// file ends and none past it.
TEST(BmpFile, ReadsAtAnyOffsetUpToTheEnd)
{
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const TempFile file(bytes);
    InputFile input(file.Path());
    EXPECT_EQ(input.Size(), bytes.size());
    struct Read {
        std::uint64_t offset;
        std::size_t n, expected;
    };
    for (const Read r : {Read{0, 14, 14}, Read{65530, 100, 100}, Read{69990, 100, 10}, Read{70000, 5, 0},
                         Read{std::uint64_t{1} << 40, 5, 0}}) {
        SCOPED_TRACE(r.offset);
        std::vector<std::uint8_t> got(r.n, 0xEE);
        ASSERT_EQ(input.ReadAt(r.offset, got.data(), r.n), r.expected);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(r.expected),
                               bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(r.offset, bytes.size()))));
    }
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

// The message stays the loader's own, for the program's box; the tools take the name beside it.
TEST(BmpFile, ReadFailuresCarryTheFileTheyAreAbout)
{
    struct Row {
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const Row rows[] = {{{'B', 'M', 0, 0, 0}, "Stream read error"},
                        {std::vector<std::uint8_t>(64, 'x'), "Bitmap image is not valid"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const TempFile file(row.bytes, "UnitR.bmp");
        try {
            LoadBmpFile(file.Path());
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), row.message);
            EXPECT_EQ(e.FileName(), file.Path());
        }
    }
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
        EXPECT_EQ(e.Message(), "Cannot create file /nonexistent-folder/frame-1.bmp: No such file or directory");
    }
}

// --- Files written whole --------------------------------------------------------------------------

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Readers see the old file until the new one is complete, and nothing is left beside it, whether
// the writer commits or gives up half-way.
TEST(WholeFile, TargetChangesOnlyAtCommitAndNothingIsLeftBeside)
{
    const TempFile old({'o', 'l', 'd'}, "frame-5.bmp");
    const std::uint8_t half[] = {'n', 'e'}, rest[] = {'w', '!'};
    {
        OutputFile file(old.Path());
        file.Write(half, sizeof half);
        EXPECT_EQ(Contents(old.Path()), "old");
    }
    EXPECT_EQ(Contents(old.Path()), "old") << "given up without Commit";
    EXPECT_EQ(FileNames(old.Folder()), std::set<std::string>{"frame-5.bmp"});

    OutputFile file(old.Path());
    file.Write(half, sizeof half);
    file.Write(rest, sizeof rest);
    EXPECT_EQ(Contents(old.Path()), "old");
    file.Commit();
    EXPECT_EQ(Contents(old.Path()), "new!");
    EXPECT_EQ(FileNames(old.Folder()), std::set<std::string>{"frame-5.bmp"});

    const std::string fresh = (old.Folder() / "frame-6.bmp").string();
    WriteWholeFile(fresh, rest, sizeof rest);
    EXPECT_EQ(Contents(fresh), "w!");
    EXPECT_EQ(FileNames(old.Folder()), (std::set<std::string>{"frame-5.bmp", "frame-6.bmp"}));
}

// The new file's name is short whatever the target's, so the longest names a folder takes are
// written as well as short ones.
TEST(WholeFile, NamesUpToTheFoldersLimitAreWritten)
{
    for (const std::size_t length : {250u, 255u}) {
        SCOPED_TRACE(length);
        const TempFile folder({});
        const std::string name = std::string(length - 4, 'n') + ".bmp";
        const std::uint8_t bytes[] = {'n', 'e', 'w'};
        WriteWholeFile((folder.Folder() / name).string(), bytes, sizeof bytes);
        EXPECT_EQ(Contents(folder.Folder() / name), "new");
        EXPECT_EQ(FileNames(folder.Folder()), (std::set<std::string>{"picture.bmp", name}));
    }
}

// A writer killed before its Commit leaves its new file behind where the file system cannot keep
// it unnamed. The next writer into the folder removes those whose process is gone, and those with
// its own id, which an earlier process with the same id left; and nothing else: not a live
// writer's, not another machine's, not a name only like ours, nor a folder.
TEST(WholeFile, LeftoversOfEndedWritersAreRemovedAndNothingElse)
{
    const TempFile target({'o', 'l', 'd'}, "frame-1.bmp");
    const TLiveProcess alive;
    const std::uint64_t ended = EndedProcessId();
    const std::string endedPid = std::to_string(ended);
    std::string otherMachine = TemporaryName(ended, 2);
    const std::size_t tag = std::string(".torvani-").size();
    otherMachine[tag] = otherMachine[tag] == '0' ? '1' : '0';
    std::string leadingZero = TemporaryName(ended, 3);
    leadingZero.insert(leadingZero.find("-" + endedPid + "-") + 1, "0");
    struct Row {
        std::string name;
        bool folder, stays;
    };
    const Row rows[] = {
        {TemporaryName(ended, 1), false, false},
        {TemporaryName(ended, 4000000000u), false, false},
        {TemporaryName(OwnProcessId(), 1), false, false},
        {TemporaryName(alive.Id(), 1), false, true},
        {otherMachine, false, true},
        {leadingZero, false, true},
        {TemporaryName(ended, 5) + ".bak", false, true},
        {"x" + TemporaryName(ended, 6), false, true},
        {"frame-1.bmp." + endedPid + "-1.tmp", false, true},
        {TemporaryName(ended, 7), true, true},
    };
    for (const Row& row : rows) {
        if (row.folder)
            std::filesystem::create_directory(target.Folder() / row.name);
        else
            std::ofstream(target.Folder() / row.name) << "left";
    }
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    WriteWholeFile(target.Path(), bytes, sizeof bytes);
    EXPECT_EQ(Contents(target.Path()), "new");
    for (const Row& row : rows)
        EXPECT_EQ(std::filesystem::exists(target.Folder() / row.name), row.stays) << row.name;
}

} // namespace
