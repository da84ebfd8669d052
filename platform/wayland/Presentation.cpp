#include "platform/wayland/Presentation.h"

#include <algorithm>
#include <cstdio>

#include <wayland-client.h>

#include "platform/WindowSystemChoice.h"
#include "platform/wayland/WaylandWindowSystem.h"
#include "presentation-time-client-protocol.h"

namespace {

// How long the window's end waits for the feedback of its last commits: a refresh or two.
constexpr std::chrono::milliseconds Linger{200};

} // namespace

std::unique_ptr<TPresentationTally> TPresentationTally::MakeIfTracing()
{
    if (!Tracing() || Wayland().Presentation == nullptr)
        return nullptr;
    return std::unique_ptr<TPresentationTally>(new TPresentationTally(Wayland().Presentation));
}

TPresentationTally::TPresentationTally(wp_presentation* presentation)
    : presentation_(static_cast<wp_presentation*>(wl_proxy_create_wrapper(presentation)))
{
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(presentation_), Wayland().PaceQueue);
}

TPresentationTally::~TPresentationTally()
{
    for (const std::unique_ptr<TAsked>& asked : outstanding_)
        wp_presentation_feedback_destroy(asked->Feedback);
    wl_proxy_wrapper_destroy(presentation_);
}

void TPresentationTally::Committing(wl_surface* surface, bool erased, bool early, bool outOfView)
{
    static const wp_presentation_feedback_listener listener{
        [](void*, struct wp_presentation_feedback*, wl_output*) {}, Presented, Discarded};
    const Clock::time_point now = Clock::now();
    if (committed_ == 0)
        first_ = now;
    last_ = now;
    ++committed_;
    erasedCommitted_ += erased;
    early_ += early;
    earlyOutOfView_ += early && outOfView;
    auto asked = std::make_unique<TAsked>(TAsked{wp_presentation_feedback(presentation_, surface), this, erased});
    wp_presentation_feedback_add_listener(asked->Feedback, &listener, asked.get());
    outstanding_.push_back(std::move(asked));
}

void TPresentationTally::Presented(void* data, struct wp_presentation_feedback* feedback, std::uint32_t, std::uint32_t,
                                   std::uint32_t, std::uint32_t refresh, std::uint32_t, std::uint32_t, std::uint32_t)
{
    TPresentationTally& tally = *static_cast<TAsked*>(data)->Tally;
    if (refresh != 0)
        tally.refresh_ = 1e9 / refresh;
    tally.Answered(feedback, true);
}

void TPresentationTally::Discarded(void* data, struct wp_presentation_feedback* feedback)
{
    static_cast<TAsked*>(data)->Tally->Answered(feedback, false);
}

void TPresentationTally::Answered(struct wp_presentation_feedback* feedback, bool presented)
{
    const auto it = std::find_if(outstanding_.begin(), outstanding_.end(), [feedback](const auto& asked) {
        return asked->Feedback == feedback;
    });
    if (it == outstanding_.end())
        return;
    TCounts& counts = (*it)->Erased ? erases_ : pages_;
    ++(presented ? counts.Presented : counts.Discarded);
    wp_presentation_feedback_destroy(feedback);
    outstanding_.erase(it);
}

void TPresentationTally::Report(double callbackRate)
{
    if (reported_)
        return;
    reported_ = true;
    const Clock::time_point deadline = Clock::now() + Linger;
    while (!outstanding_.empty() && Clock::now() < deadline)
        Wayland().ReadEvents(10);
    const double seconds = std::chrono::duration<double>(last_ - first_).count();
    const double perSecond = committed_ > 1 && seconds > 0 ? (committed_ - 1) / seconds : 0;
    std::fprintf(stderr,
                 "torvani trace: %d pages committed in %.2f s (%.2f a second), %d before the last one's frame "
                 "callback (%d of them out of view); %d presented, %d discarded, %d unanswered; "
                 "erased: %d of %d presented, %d discarded; "
                 "frame callbacks at %.2f Hz, the output refreshing at %.2f Hz\n",
                 committed_, seconds, perSecond, early_, earlyOutOfView_, pages_.Presented + erases_.Presented,
                 pages_.Discarded + erases_.Discarded, static_cast<int>(outstanding_.size()), erases_.Presented,
                 erasedCommitted_, erases_.Discarded, callbackRate, refresh_);
}
