// The loader's files on Windows: a pipe with a live server, and the devices every folder seems
// to hold, open there as they would on POSIX, but hold no picture and are never read or written,
// and nothing waits on them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Bmp.h"
#include "platform/Bitmap.h"
#include "platform/SysUtils.h"

namespace {

// What action raised, or "" when it raised nothing; a failure, not a hang, should it be held.
std::string RaisedBy(const std::function<void()>& action)
{
    std::future<std::string> result = std::async(std::launch::async, [&] {
        try {
            action();
            return std::string();
        } catch (const Exception& e) {
            return e.Message();
        }
    });
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        // It cannot be called back: the process ends, as a failure, rather than hang the run.
        std::fprintf(stderr, "the action is held on a pipe or a device\n");
        std::_Exit(1);
    }
    return result.get();
}

// A pipe's server end, with one instance free for a client to open.
class PipeServer {
public:
    explicit PipeServer(const std::wstring& name)
        : pipe_(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                 nullptr))
    {
    }
    ~PipeServer() { CloseHandle(pipe_); }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    bool Ok() const { return pipe_ != INVALID_HANDLE_VALUE; }
    // Bytes a client wrote that wait to be read.
    DWORD Waiting() const
    {
        DWORD waiting = 0;
        PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr);
        return waiting;
    }

private:
    HANDLE pipe_;
};

TEST(BmpFileOnWindows, PipesAndDevicesAreNoFiles)
{
    const std::string pipe = "\\\\.\\pipe\\torvani-loader-" + std::to_string(GetCurrentProcessId());
    const std::wstring pipeW(pipe.begin(), pipe.end());
    TBitmap bitmap(1, 1);
    {
        PipeServer server(pipeW);
        ASSERT_TRUE(server.Ok());
        EXPECT_EQ(RaisedBy([&] { LoadBmpFile(pipe); }), "Cannot open file " + pipe);
    }
    {
        PipeServer server(pipeW);
        ASSERT_TRUE(server.Ok());
        EXPECT_EQ(RaisedBy([&] { WriteBmp24(pipe, bitmap.Pixels()); }),
                  "Cannot create file " + pipe + ": Not a regular file");
        EXPECT_EQ(server.Waiting(), 0u);
    }
    struct Row {
        const char* name;
        const char* reason; // why it is not written, or nothing where the system says
    };
    // Under Wine, CON does not open at all here; the reason is then the system's ("Bad file
    // descriptor").
    for (const Row row : {Row{"NUL", "Not a regular file"}, Row{"CON", nullptr},
                          Row{"BG1.bmp\\..\\NUL", "Not a regular file"}}) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        EXPECT_EQ(RaisedBy([&] { LoadBmpFile(name); }), "Cannot open file " + name);
        const std::string raised = RaisedBy([&] { WriteBmp24(name, bitmap.Pixels()); });
        if (row.reason != nullptr)
            EXPECT_EQ(raised, "Cannot create file " + name + ": " + row.reason);
        else
            EXPECT_EQ(raised.rfind("Cannot create file " + name + ": ", 0), 0u) << raised;
    }
}

} // namespace
