// Looking at the program's Win32 windows from inside the process, as the system sees them.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

#include "Drawings.h"
#include "WaitUntil.h"
#include "platform/Forms.h"

using namespace std::chrono_literals;

inline const std::wstring MainCaption = L"Перерисовка с невидимой страницы на видимую форму без мелькания ";
inline const std::wstring Title = L"Торвани";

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
