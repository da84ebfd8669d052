// What became of the window's page commits, for the trace: with TORVANI_TRACE=1, where the
// compositor offers wp_presentation, each commit that changes the page asks for feedback, and the
// window's end prints one line of what was presented, what was discarded, how often the frame
// callbacks came, and the output's refresh rate as the presentations tell it. Measuring only:
// nothing here paces anything (kwin gives no feedback at all), and without the trace no feedback
// is asked for.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_surface;
struct wp_presentation;
struct wp_presentation_feedback;

class TPresentationTally {
public:
    using Clock = std::chrono::steady_clock;

    // Null without the trace, or where the compositor has no wp_presentation.
    static std::unique_ptr<TPresentationTally> MakeIfTracing();
    ~TPresentationTally();
    TPresentationTally(const TPresentationTally&) = delete;
    TPresentationTally& operator=(const TPresentationTally&) = delete;

    // Before the commit of `surface` that shows a new page, or takes the page away (`erased`);
    // `early`: the last commit's frame callback had not come yet; `outOfView`: the window counts
    // as out of view for that, and the commit waited for it no longer.
    void Committing(wl_surface* surface, bool erased, bool early, bool outOfView);
    // The trace's line, once the feedback still due has come (or a moment has passed).
    void Report(double callbackRate);

private:
    struct TCounts {
        int Presented = 0;
        int Discarded = 0;
    };
    struct TAsked {
        wp_presentation_feedback* Feedback;
        TPresentationTally* Tally;
        bool Erased;
    };

    explicit TPresentationTally(wp_presentation* presentation);
    static void Presented(void* data, wp_presentation_feedback* feedback, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
    static void Discarded(void* data, wp_presentation_feedback* feedback);
    void Answered(wp_presentation_feedback* feedback, bool presented);

    wp_presentation* presentation_; // a wrapper on the pace queue, so that waits take the feedback
    std::vector<std::unique_ptr<TAsked>> outstanding_;
    TCounts pages_, erases_;
    int committed_ = 0, erasedCommitted_ = 0, early_ = 0, earlyOutOfView_ = 0;
    double refresh_ = 0; // the output's, as the last presentation told it; 0 where none did
    Clock::time_point first_{}, last_{};
    bool reported_ = false;
};
