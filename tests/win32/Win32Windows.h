// Looking at the program's Win32 windows from inside the process, as the system sees them, and
// what they show.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <windows.h>

#include "Drawings.h"
#include "WaitUntil.h"
#include "platform/Forms.h"

using namespace std::chrono_literals;

inline const std::wstring MainCaption = L"Перерисовка с невидимой страницы на видимую форму без мелькания ";
inline const std::wstring Title = L"Торвани";
// The caption of the form that tests/support/FailingFramesFixture.h shows.
inline const std::wstring FrameFormCaptionW = L"Кадры под окном ошибки";

inline std::wstring Text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A visible, not zero-sized top-level window of this process with that caption, or null. Safe to
// call from any thread.
inline HWND FindShownWindow(const std::wstring& caption)
{
    struct Search {
        const std::wstring* caption;
        HWND found;
    } search{&caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            RECT rect{};
            GetWindowRect(window, &rect);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) && rect.right > rect.left &&
                Text(window) == *s.caption) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first child of that class (the system's names: "Button", "Static") and, when given, text.
inline HWND FindChild(HWND parent, const wchar_t* className, const wchar_t* text = nullptr)
{
    return FindWindowExW(parent, nullptr, className, text);
}

// The exception box: the visible window captioned with the title that has an OK button.
inline HWND FindBox()
{
    HWND window = FindShownWindow(Title);
    return window != nullptr && FindChild(window, L"Button", L"OK") != nullptr ? window : nullptr;
}

inline RECT ClientRectOf(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A key as the window under the keyboard focus gets it from the system: pressed, then released.
inline void PostKey(HWND window, WPARAM key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
}

// What the client area of that window holds now, read back from the window.
inline TBitmap ClientPixels(HWND window, const TRect& rect)
{
    TBitmap shot(rect.Width(), rect.Height());
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), rect.Width(), -rect.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, target);
    HDC dc = GetDC(window);
    BitBlt(memory, 0, 0, rect.Width(), rect.Height(), dc, rect.Left, rect.Top, SRCCOPY);
    ReleaseDC(window, dc);
    GdiFlush();
    for (int y = 0; y < rect.Height(); ++y)
        for (int x = 0; x < rect.Width(); ++x)
            shot.Row(y)[x] = static_cast<const std::uint32_t*>(bits)[y * rect.Width() + x] & 0xFFFFFF;
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(target);
    return shot;
}
