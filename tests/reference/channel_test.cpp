// The reference desktop's channel itself, from the listening end: what breaks its rules ends it,
// with a line on the program's standard error, and not the program; and a program not told of a
// desktop connects to none.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "E2e.h"
#include "ProgramFixture.h"
#include "ReferenceTarget.h"
#include "WaitUntil.h"
#include "WaylandDesktop.h"
#include "platform/reference/DesktopProtocol.h"

using namespace ReferenceChannel;

namespace {

std::string Framed(const std::string& body)
{
    return TWriter().U32(static_cast<std::uint32_t>(body.size())).Message() + body;
}

std::string Log(const std::filesystem::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// True once the other end has closed the channel; what the program answered before is read past.
bool WaitForClosed(int socket, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        const ssize_t got = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0)
            return true;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

class ReferenceChannelTest : public ProgramTest {
protected:
    std::unique_ptr<TProcessGroup> StartLogged(const std::vector<std::string>& environment)
    {
        UseAssets();
        log_ = dir_ / "torvani.log";
        return std::make_unique<TProcessGroup>(std::vector<std::string>{ProgramPath("torvani")}, dir_, environment,
                                               log_);
    }

    std::filesystem::path log_;
};

TEST_F(ReferenceChannelTest, ABrokenRuleEndsTheChannelWithALineAndNotTheProgram)
{
    const std::string caption = MainCaption;
    struct Row {
        const char* what;
        std::string bytes;
        const char* said;
    };
    const Row rows[] = {
        {"a length past the bound", TWriter().U32(MaxRequest + 1).Message(), "a message of 4097 bytes"},
        {"an empty message", TWriter().U32(0).Message(), "a message of 0 bytes"},
        {"a request of no known kind", Framed(TWriter().U8(0x7F).Message()), "a request of unknown kind 127"},
        {"a caption past its bound",
         Framed(TWriter(TRequest::Shown).String(std::string(MaxCaption + 1, 'x')).Message()),
         "a malformed request of kind 1"},
        {"a caption longer than its message",
         Framed(TWriter(TRequest::Shown).U32(100).Bytes("abc", 3).Message()), "a malformed request of kind 1"},
        {"bytes after the request",
         Framed(TWriter(TRequest::Click).String(caption).I32(10).I32(10).U8(0).Message()),
         "a malformed request of kind 4"},
        {"a key with no name", Framed(TWriter(TRequest::Key).String(caption).U8(9).Message()),
         "a malformed request of kind 5"},
        {"a message cut short", TWriter().U32(100).Bytes("0123456789", 10).Message(), "a message cut short"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<TProcessGroup> program =
            StartLogged({"TORVANI_WINDOW_SYSTEM=reference", std::string(SocketVariable) + "=" + TestDisplay()});
        const int channel = TestReferenceDesktop().ChannelOf(program->Id(), StartTimeout);
        ASSERT_GE(channel, 0) << "the program did not connect";
        // One well-formed request first: the channel answers until the rule is broken.
        std::string why, answer;
        ASSERT_TRUE(Send(channel, TWriter(TRequest::BoxText).Message(), why)) << why;
        ASSERT_TRUE(Receive(channel, answer, MaxAnswer, 10s, why)) << why;

        ASSERT_EQ(send(channel, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(row.bytes.size()));
        EXPECT_TRUE(WaitForClosed(channel, 10s)) << "the channel is still open";
        const std::string line = std::string("torvani: the reference desktop's channel ends: ") + row.said;
        EXPECT_TRUE(WaitUntil([&] { return Log(log_).find(line) != std::string::npos; }, 5s))
            << "no \"" << line << "\" in:\n"
            << Log(log_);
        EXPECT_TRUE(program->Running()) << "the program ended:\n" << Log(log_);
    }
}

// Minimised, the window is out of view and takes no frames, so its screen holds still; back, the
// animation goes on there.
TEST_F(ReferenceChannelTest, MinimisedTheScreenHoldsStillAndBackTheAnimationGoesOn)
{
    UseAssets();
    const std::unique_ptr<TProcess> program = Start(TestDisplay());
    const std::unique_ptr<TDesktopConnection> desktop = Connect(TestDisplay());
    const TProgramWindow window = desktop->WaitForWindow(MainCaption, StartTimeout);
    ASSERT_TRUE(window);
    const TBitmap running = desktop->Screenshot(window, PageRect);
    ASSERT_TRUE(WaitForChange(*desktop, window, PageRect, running)) << "the animation stands still";

    TestReferenceDesktop().Minimise(window, true);
    // Once two looks a refresh apart agree, no later one may differ.
    TBitmap still = desktop->Screenshot(window, PageRect);
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::this_thread::sleep_for(20ms);
            TBitmap next = desktop->Screenshot(window, PageRect);
            const bool same = SamePixels(next, still);
            still = std::move(next);
            return same;
        },
        5s))
        << "the page goes on changing while minimised";
    EXPECT_FALSE(WaitForChange(*desktop, window, PageRect, still, 300ms)) << "a frame reached a minimised window";

    TestReferenceDesktop().Minimise(window, false);
    EXPECT_TRUE(WaitForChange(*desktop, window, PageRect, still)) << "the animation does not come back";
    ExpectCloseEndsTheProgram(*desktop, window, *program);
}

// Asked for the reference window system alone, the program shows its window on a desktop of its
// own, which no one plays: it listens nowhere and connects nowhere.
TEST_F(ReferenceChannelTest, WithoutTheVariableTheProgramHasNoSocket)
{
    const std::unique_ptr<TProcessGroup> program =
        StartLogged({"TORVANI_WINDOW_SYSTEM=reference", "TORVANI_TRACE=1", std::string(SocketVariable) + "="});
    ASSERT_TRUE(WaitUntil([&] { return Log(log_).find("window system reference") != std::string::npos; }, 10s))
        << Log(log_);
    std::vector<std::string> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(program->Id()) + "/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:", 0) == 0)
            sockets.push_back(entry.path().filename().string() + " -> " + target);
    }
    EXPECT_TRUE(sockets.empty()) << "a socket open: " << ::testing::PrintToString(sockets);
    EXPECT_EQ(TestReferenceDesktop().ChannelOf(program->Id(), 0ms), -1);
    EXPECT_TRUE(program->Running()) << Log(log_);
}

} // namespace
