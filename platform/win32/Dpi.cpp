#include "platform/win32/Dpi.h"

#include <algorithm>

namespace {

template <class Function>
Function User32(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int SystemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

void BecomeDpiAware()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; the call fails, harmlessly, once the manifest
    // has set the awareness.
    const auto setContext = User32<SetContext>("SetProcessDpiAwarenessContext");
    if (setContext == nullptr || !setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))))
        SetProcessDPIAware();
}

int WindowDpi(HWND window)
{
    using GetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = User32<GetDpi>("GetDpiForWindow");
    const int dpi = getDpi != nullptr && window != nullptr ? static_cast<int>(getDpi(window)) : 0;
    return dpi > 0 ? dpi : SystemDpi();
}

SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi)
{
    using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = User32<Adjust>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, clientWidth, clientHeight};
    if (adjust == nullptr || !adjust(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

int CheckMarkWidth(int dpi)
{
    using Metrics = int(WINAPI*)(int, UINT);
    static const auto metrics = User32<Metrics>("GetSystemMetricsForDpi");
    if (metrics != nullptr)
        return metrics(SM_CXMENUCHECK, static_cast<UINT>(dpi));
    return MulDiv(GetSystemMetrics(SM_CXMENUCHECK), dpi, SystemDpi());
}

POINT FitToWorkArea(const RECT& wanted)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &monitor))
        return {wanted.left, wanted.top};
    const RECT& work = monitor.rcWork;
    const auto fit = [](LONG at, LONG size, LONG low, LONG high) { return std::max(low, std::min(at, high - size)); };
    return {fit(wanted.left, wanted.right - wanted.left, work.left, work.right),
            fit(wanted.top, wanted.bottom - wanted.top, work.top, work.bottom)};
}
