#include "platform/reference/ScreenRecord.h"

#include <cstdio>
#include <vector>

#include "platform/Bmp.h"
#include "platform/SysUtils.h"

TScreenRecord::TScreenRecord(const std::string& folder) : folder_(folder), writer_([this] { Write(); })
{
}

TScreenRecord::~TScreenRecord()
{
    {
        const std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void TScreenRecord::Add(std::shared_ptr<const TBitmap> shown)
{
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [this] { return waiting_.size() < MostWaiting || !failure_.empty(); });
    if (!failure_.empty() || finished_)
        return;
    waiting_.push_back(std::move(shown));
    held.unlock();
    changed_.notify_all();
}

void TScreenRecord::Finish()
{
    std::unique_lock<std::mutex> held(lock_);
    finished_ = true;
    changed_.wait(held, [this] { return (waiting_.empty() && !writing_) || !failure_.empty(); });
}

std::string TScreenRecord::Failure()
{
    const std::lock_guard<std::mutex> held(lock_);
    return failure_;
}

void TScreenRecord::Write()
{
    std::unique_lock<std::mutex> held(lock_);
    while (true) {
        changed_.wait(held, [this] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty() || !failure_.empty())
            return;
        const std::shared_ptr<const TBitmap> shown = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        const std::uint64_t serial = ++written_;
        held.unlock();
        std::string failure;
        try {
            // The bitmap is shared with the screen, which never changes a picture it latched.
            TBitmap& pixels = const_cast<TBitmap&>(*shown);
            const std::vector<std::uint8_t> bytes = EncodeBmp24(pixels.Pixels());
            char name[32];
            std::snprintf(name, sizeof name, "screen-%06llu.bmp", static_cast<unsigned long long>(serial));
            folder_.Create(name, bytes.data(), bytes.size());
        } catch (const Exception& e) {
            failure = e.Message();
        }
        held.lock();
        writing_ = false;
        if (!failure.empty()) {
            failure_ = failure;
            waiting_.clear();
        }
        changed_.notify_all();
    }
}
