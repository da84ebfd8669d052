#include "platform/Bitmap.h"

#include <atomic>

std::uint64_t TBitmap::NewSerial()
{
    // Bitmaps are made on more than one thread: the reference desktop serves on its own.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void TBitmap::MakeOpaqueRuns() const
{
    runs_.Runs.clear();
    runs_.RowStart.assign(static_cast<std::size_t>(height_) + 1, 0);
    for (int y = 0; y < height_; ++y) {
        runs_.RowStart[static_cast<std::size_t>(y)] = runs_.Runs.size();
        const std::uint32_t* row = Row(y);
        int x = 0;
        while (x < width_) {
            while (x < width_ && row[x] == transparentColor_)
                ++x;
            const int left = x;
            while (x < width_ && row[x] != transparentColor_)
                ++x;
            if (x > left)
                runs_.Runs.push_back({left, x - left});
        }
    }
    runs_.RowStart[static_cast<std::size_t>(height_)] = runs_.Runs.size();
    runsValid_ = true;
}
