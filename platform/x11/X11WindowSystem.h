// The X11 window system: FLTK for the windows, the check boxes, the box and the events; Xlib for
// the connection; MIT-SHM for the page; the Present extension for the screen's refresh. One
// connection, FLTK's, opened once and kept for the life of the process, so that pages in shared
// memory may outlive the window they were shown in.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/WindowSystem.h"

class TShmPage;
class TPresentClock;

// Defined in Record.cpp.
extern const TWindowSystemRecord X11Record;

class TX11WindowSystem : public TWindowSystem {
public:
    const TWindowSystemRecord& Record() const override { return X11Record; }
    std::unique_ptr<TNativeWindow> MakeWindow(TForm& form, TFormWindow& owner) override;
    std::unique_ptr<TPageMemory> AllocatePage(int width, int height) override;
    void DispatchPending() override;
    void WaitForEvents() override;
    void ShowExceptionBox(const std::string& caption, const std::string& text) override;
    std::string PageTransport() const override;

    // The pages and clocks alive, which the server's word on them is handed to.
    std::vector<TShmPage*> Pages;
    std::vector<TPresentClock*> Clocks;
};

// The one X11 window system: the one connected.
TX11WindowSystem& X11();

template <class T>
void Forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
