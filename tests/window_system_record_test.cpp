// The table of window systems that the choice at start, the trace and the tests' targets read.
#include <cstddef>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/WindowSystemRecord.h"

// Each known once by its name, in the order of preference, each limit given once with its reason.
TEST(WindowSystemRecord, EveryWindowSystemIsKnownOnceWithItsReasons)
{
    std::string order;
    std::set<std::string> names;
    for (const TWindowSystemEntry& entry : WindowSystemTable()) {
        const TWindowSystemRecord& record = entry.Record;
        SCOPED_TRACE(record.Name);
        EXPECT_TRUE(names.insert(record.Name).second) << "named twice";
        EXPECT_EQ(FindWindowSystem(record.Name), &entry);
        EXPECT_NE(std::string(record.Connection), "");
        std::set<TWindowSystemLimit> limits;
        for (const TWindowSystemCannot& limit : record.Limits) {
            EXPECT_TRUE(limits.insert(limit.What).second) << "a limit given twice";
            EXPECT_NE(std::string(limit.Why), "");
            EXPECT_EQ(record.Cannot(limit.What), limit.Why);
        }
        if (!order.empty())
            order += ' ';
        order += record.Name;
    }
    // Those of today in their order; a new one may come in anywhere.
    std::size_t at = 0;
    for (const char* name : {"wayland", "x11", "win32", "reference"}) {
        at = order.find(name, at);
        EXPECT_NE(at, std::string::npos) << name << " missing or out of order in: " << order;
    }
    EXPECT_EQ(FindWindowSystem("nonesuch"), nullptr);
}

// What the tests of each build read: Wayland's design rules out placement, the window icon and
// the desktop's text size; X11 and Win32 do all of it.
TEST(WindowSystemRecord, LimitsAreTheDesigns)
{
    for (const char* name : {"x11", "win32"})
        for (TWindowSystemLimit what :
             {TWindowSystemLimit::Placement, TWindowSystemLimit::WindowIcon, TWindowSystemLimit::TextScale})
            EXPECT_TRUE(FindWindowSystem(name)->Record.Can(what)) << name;
    const TWindowSystemRecord& wayland = FindWindowSystem("wayland")->Record;
    EXPECT_EQ(wayland.Cannot(TWindowSystemLimit::Placement),
              "Wayland places no window: the position is the compositor's");
    EXPECT_FALSE(wayland.Can(TWindowSystemLimit::WindowIcon));
    EXPECT_FALSE(wayland.Can(TWindowSystemLimit::TextScale));
}

// What is built follows the build's options; the reference one is in every build, taken only when
// asked for.
TEST(WindowSystemRecord, BuiltInFollowsTheOptions)
{
    EXPECT_EQ(FindWindowSystem("x11")->Built(), bool(TORVANI_WITH_X11));
    EXPECT_EQ(FindWindowSystem("wayland")->Built(), bool(TORVANI_WITH_WAYLAND));
#ifdef _WIN32
    EXPECT_TRUE(FindWindowSystem("win32")->Built());
    EXPECT_STREQ(FindWindowSystem("x11")->Option, "");
#else
    EXPECT_FALSE(FindWindowSystem("win32")->Built());
    EXPECT_STREQ(FindWindowSystem("x11")->Option, "TORVANI_X11");
#endif
    const TWindowSystemEntry& reference = *FindWindowSystem("reference");
    EXPECT_TRUE(reference.Built());
    EXPECT_FALSE(reference.Record.Automatic);
    const std::string expected = std::string(TORVANI_WITH_WAYLAND ? "wayland, " : "") +
                                 (TORVANI_WITH_X11 ? "x11, " : "") +
#ifdef _WIN32
                                 "win32, " +
#endif
                                 "reference";
    EXPECT_EQ(BuiltInNames(), expected);
}
