#include "platform/win32/RefreshClock.h"

#include <dwmapi.h>

#include <cstdint>

namespace {

template <class Function>
Function Lookup(HMODULE module, const char* name)
{
    return module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                             : nullptr;
}

// dwmapi.dll and the vertical-blank wait in gdi32.dll are looked up when first needed, so that
// the program starts on a system without them and imports no DLL beyond every Windows' own.
struct TDwm {
    HMODULE module = LoadSystemLibrary(L"dwmapi.dll");
    HRESULT(WINAPI* compositionEnabled)(BOOL*) =
        Lookup<decltype(compositionEnabled)>(module, "DwmIsCompositionEnabled");
    HRESULT(WINAPI* flush)() = Lookup<decltype(flush)>(module, "DwmFlush");
    HRESULT(WINAPI* timing)(HWND, DWM_TIMING_INFO*) =
        Lookup<decltype(timing)>(module, "DwmGetCompositionTimingInfo");

    // From the system's folder only, never one beside the program or in the pictures' folder.
    static HMODULE LoadSystemLibrary(const wchar_t* name)
    {
        constexpr DWORD SearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
        return LoadLibraryExW(name, nullptr, SearchSystem32);
    }
};

const TDwm& Dwm()
{
    static const TDwm dwm;
    return dwm;
}

// The kernel-mode display interface's vertical-blank wait, as gdi32 exports it since Vista; the
// structures are declared here as the driver kit has them.
using KmtHandle = UINT;
struct KmtOpenAdapterFromHdc {
    HDC hDc;
    KmtHandle hAdapter;
    LUID AdapterLuid;
    UINT VidPnSourceId;
};
struct KmtWaitForVerticalBlankEvent {
    KmtHandle hAdapter;
    KmtHandle hDevice;
    UINT VidPnSourceId;
};
using KmtOpenFn = LONG(APIENTRY*)(KmtOpenAdapterFromHdc*);
using KmtWaitFn = LONG(APIENTRY*)(const KmtWaitForVerticalBlankEvent*);

class TVerticalBlank {
public:
    TVerticalBlank()
    {
        HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
        const auto open = Lookup<KmtOpenFn>(gdi, "D3DKMTOpenAdapterFromHdc");
        wait_ = Lookup<KmtWaitFn>(gdi, "D3DKMTWaitForVerticalBlankEvent");
        if (open == nullptr || wait_ == nullptr)
            return;
        HDC screen = GetDC(nullptr);
        KmtOpenAdapterFromHdc adapter{};
        adapter.hDc = screen;
        usable_ = screen != nullptr && open(&adapter) == 0;
        if (screen != nullptr)
            ReleaseDC(nullptr, screen);
        event_ = {adapter.hAdapter, 0, adapter.VidPnSourceId};
    }

    bool Usable() const { return usable_; }
    // False where there is no such wait, or it failed once: it is not tried again.
    bool Wait()
    {
        usable_ = usable_ && wait_(&event_) == 0;
        return usable_;
    }

private:
    KmtWaitFn wait_ = nullptr;
    KmtWaitForVerticalBlankEvent event_{};
    bool usable_ = false;
};

std::int64_t Now()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

std::int64_t CounterFrequency()
{
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}

bool DesktopComposes()
{
    BOOL enabled = FALSE;
    return Dwm().compositionEnabled != nullptr && SUCCEEDED(Dwm().compositionEnabled(&enabled)) && enabled;
}

// The compositor's next composition, else the display's next vertical blank. The system's waits
// take no request: asking only marks the wait.
class TDesktopClock : public TRefreshClock {
public:
    void RequestRefresh() override { waiting_ = true; }
    bool Waiting() override { return waiting_; }
    bool AwaitRefresh(Clock::time_point) override
    {
        waiting_ = false;
        return (DesktopComposes() && Flush()) || verticalBlank_.Wait();
    }
    std::string Name() const override { return DesktopComposes() ? "the desktop's compositor (DWM)" : "the vertical blank"; }

    bool Usable() { return (DesktopComposes() && Dwm().flush != nullptr) || verticalBlank_.Usable(); }

private:
    // A DwmFlush that returns at once, again and again, waits for nothing (a stand-in that only
    // reports success): it is not taken for a clock after that.
    bool Flush()
    {
        constexpr int StandIn = 8;
        if (flushesThatDidNotWait_ >= StandIn || Dwm().flush == nullptr)
            return false;
        const std::int64_t start = Now();
        if (FAILED(Dwm().flush()))
            return false;
        const bool waited = Now() - start > CounterFrequency() / 2000; // half a millisecond
        flushesThatDidNotWait_ = waited ? 0 : flushesThatDidNotWait_ + 1;
        return waited || flushesThatDidNotWait_ < StandIn;
    }

    bool waiting_ = false;
    int flushesThatDidNotWait_ = 0;
    TVerticalBlank verticalBlank_;
};

} // namespace

TRefreshClock* DesktopClock()
{
    static TDesktopClock clock;
    static const bool usable = clock.Usable();
    return usable ? &clock : nullptr;
}

double DisplayRefreshRate()
{
    DWM_TIMING_INFO timing{};
    timing.cbSize = sizeof timing;
    if (Dwm().timing != nullptr && SUCCEEDED(Dwm().timing(nullptr, &timing)) && timing.rateRefresh.uiNumerator > 0 &&
        timing.rateRefresh.uiDenominator > 0)
        return static_cast<double>(timing.rateRefresh.uiNumerator) / timing.rateRefresh.uiDenominator;
    HDC screen = GetDC(nullptr);
    const int hertz = screen != nullptr ? GetDeviceCaps(screen, VREFRESH) : 0;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    // 0 and 1 stand for the hardware's default rate.
    return hertz > 1 ? hertz : 0;
}

void PushToScreen(HWND window)
{
    GdiFlush();
    // Wine keeps a window's GDI drawing in memory of its own and puts it on the X server when the
    // thread finds its message queue empty; a look for a message that nothing sends finds it so
    // without taking anything from the queue. On Windows GdiFlush has done it all, and the look
    // costs next to nothing.
    MSG message;
    PeekMessageW(&message, window, WM_APP + 0x3FFF, WM_APP + 0x3FFF, PM_NOREMOVE | PM_NOYIELD);
}

void AwaitScreen()
{
    // Wine puts that memory on the X server without waiting for the server to read it, and the
    // next drawing writes into the same memory; so no drawing starts before the server has read
    // the last. A screen pixel read is a round trip to the same server, which has then done every
    // put before it. Windows needs no such wait: once GdiFlush returns, GDI is done.
    static const bool underWine =
        Lookup<void (*)()>(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    static const HDC screen = underWine ? GetDC(nullptr) : nullptr;
    if (screen != nullptr)
        GetPixel(screen, 0, 0);
}
