#include "WestonUser.h"

#include <thread>

#include "WaitUntil.h"

using namespace std::chrono_literals;

std::optional<TRect> SettledArea(const std::function<std::optional<TRect>()>& where,
                                 std::chrono::milliseconds timeout)
{
    std::optional<TRect> area;
    if (!WaitUntil([&] { return (area = where()).has_value(); }, timeout))
        return std::nullopt;
    std::optional<TRect> before;
    WaitUntil(
        [&] {
            before = area;
            std::this_thread::sleep_for(20ms);
            area = where();
            return area == before;
        },
        2s);
    return area;
}

void ClickAt(const TWaylandDesktop& desktop, int x, int y)
{
    TXClient client(desktop.XDisplay());
    desktop.WakePointer(client);
    client.Click(x, y);
}

void KeyTo(const TWaylandDesktop& desktop, const TRect& area, const std::string& keysym)
{
    TXClient client(desktop.XDisplay());
    desktop.WakePointer(client);
    client.MovePointer((area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2);
    client.Key(keysym);
}

void ClickCloseBox(const TWaylandDesktop& desktop, const TRect& area)
{
    ClickAt(desktop, area.Right - TitleBarHeight / 2, area.Top - TitleBarHeight / 2);
}

// Moved in steps: weston's move follows the pointer's motion.
void DragWindow(const TWaylandDesktop& desktop, const TRect& area, int dx, int dy)
{
    TXClient client(desktop.XDisplay());
    desktop.WakePointer(client);
    const int x = area.Left + 8, y = area.Top + 8;
    client.MovePointer(x, y);
    std::this_thread::sleep_for(30ms);
    client.HoldKey("Super_L", true);
    client.PressButton();
    constexpr int Steps = 10;
    for (int i = 1; i <= Steps; ++i) {
        std::this_thread::sleep_for(15ms);
        client.MovePointer(x + dx * i / Steps, y + dy * i / Steps);
    }
    std::this_thread::sleep_for(30ms);
    client.ReleaseButton();
    client.HoldKey("Super_L", false);
}

std::optional<TRect> TitleBarShown(const TWaylandDesktop& desktop, const TRect& area,
                                   const std::function<std::optional<TRect>()>& where)
{
    if (area.Top >= TitleBarHeight)
        return area;
    DragWindow(desktop, area, 0, TitleBarHeight + 10 - area.Top);
    return SettledArea(where);
}

void PointerBeside(const TWaylandDesktop& desktop, const TRect& area)
{
    TXClient client(desktop.XDisplay());
    const int beside = area.Left > 40 ? 10 : area.Right + 20;
    client.MovePointer(beside, (area.Top + area.Bottom) / 2);
    std::this_thread::sleep_for(50ms);
}
