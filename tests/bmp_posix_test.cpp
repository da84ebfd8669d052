// The loader on POSIX systems: the kinds of file that open there but hold no picture, a FIFO
// first, which must not hold up the program either, and the kernel's own count of the bytes a
// load reads; and a file written whole through a symbolic link.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BmpCases.h"
#include "BmpWriter.h"
#include "platform/Bmp.h"
#include "platform/File.h"
#include "platform/SysUtils.h"

namespace {

using namespace BmpCases;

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
    struct Row {
        std::string name;
        const char* reason; // why it is not written
    };
    const Row rows[] = {
        {fifo, "Not a regular file"},
        {folder.Folder().string(), "Is a directory"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RaisedBy([&] { LoadBmpFile(row.name); }, fifo, O_WRONLY), "Cannot open file " + row.name);
        EXPECT_EQ(RaisedBy([&] { WriteBmp24(row.name, bitmap.Pixels()); }, fifo, O_RDONLY),
                  "Cannot create file " + row.name + ": " + row.reason);
    }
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

// A new page takes the old one's place as the old one stood: through a symbolic link, which
// stays a link, and with the old file's permissions.
TEST(WholeFile, ReplacesThroughALinkKeepingThePermissions)
{
    const TempFile old({'o', 'l', 'd'}, "kept.bmp");
    ASSERT_EQ(::chmod(old.Path().c_str(), 0640), 0);
    const std::filesystem::path link = old.Folder() / "frame-1.bmp";
    std::filesystem::create_symlink("kept.bmp", link);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    WriteWholeFile(link.string(), bytes, sizeof bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::ifstream in(old.Path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    struct stat info {};
    ASSERT_EQ(::stat(old.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(old.Folder()), {}), 2);
}

} // namespace
