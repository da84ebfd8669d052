#include "platform/win32/ApplicationWindow.h"

#include "platform/Forms.h"
#include "platform/win32/ExceptionBox.h"
#include "platform/win32/Process.h"
#include "platform/win32/Text.h"

namespace {

constexpr wchar_t ApplicationClass[] = L"TorvaniApplication";

HWND applicationWindow = nullptr;
HWND mainWindow = nullptr;
bool mainHiddenByMinimize = false;

// The taskbar's side of the program: closing from there closes the main form, going down and
// coming back take the main form along, and whatever activates this window really means the
// main form, or the box in front of it.
LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (mainWindow != nullptr && wParam == SIZE_MINIMIZED && IsWindowVisible(mainWindow)) {
            ShowWindow(mainWindow, SW_HIDE);
            mainHiddenByMinimize = true;
        } else if (mainWindow != nullptr && wParam == SIZE_RESTORED && mainHiddenByMinimize) {
            mainHiddenByMinimize = false;
            ShowWindow(mainWindow, SW_SHOW);
        }
        return 0;
    case WM_CLOSE:
        if (mainWindow != nullptr)
            PostMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETFOCUS:
        if (OpenExceptionBox() != nullptr)
            SetFocus(OpenExceptionBox());
        else if (mainWindow != nullptr && IsWindowVisible(mainWindow))
            SetFocus(mainWindow);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

HWND ApplicationWindow()
{
    if (applicationWindow == nullptr) {
        SetUpProcess();
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = ApplicationProc;
            windowClass.hInstance = Instance();
            windowClass.lpszClassName = ApplicationClass;
            return RegisterClassExW(&windowClass) != 0;
        }();
        (void)registered;
        const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
        const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
        applicationWindow = CreateWindowExW(0, ApplicationClass, Widen(Application->Title()).c_str(),
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                                            x, y, 0, 0, nullptr, nullptr, Instance(), nullptr);
    }
    return applicationWindow;
}

void SetMainWindow(HWND window)
{
    mainWindow = window;
}

HWND MainWindow()
{
    return mainWindow;
}
