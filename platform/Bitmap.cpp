#include "platform/Bitmap.h"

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
