// TORVANI_REFERENCE_SCREEN=DIR: what the reference desktop's screen showed of the main window at
// each refresh, written to DIR as screen-000001.bmp, screen-000002.bmp, … in the order shown. The
// files are written on a thread of their own, so that a slow disk delays the files, not the
// refreshes; past a bound of refreshes still to write, the refresh waits for the disk instead,
// so that none is left out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Bitmap.h"
#include "platform/File.h"

class TScreenRecord {
public:
    // Raises Exception("Cannot write to folder DIR: REASON") where the folder cannot be written.
    explicit TScreenRecord(const std::string& folder);
    // Writes what is still to be written, then ends the writer.
    ~TScreenRecord();
    TScreenRecord(const TScreenRecord&) = delete;
    TScreenRecord& operator=(const TScreenRecord&) = delete;

    // One refresh's picture of the client area, to be the next file.
    void Add(std::shared_ptr<const TBitmap> shown);
    // Takes no more pictures, and returns once every one added has been written, or has failed.
    void Finish();
    // The first failure to write, or "": once a file has failed, no more are written.
    std::string Failure();

    // How many refreshes may wait for the disk before a refresh waits too.
    static constexpr std::size_t MostWaiting = 120;

private:
    void Write();

    NewFilesFolder folder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<const TBitmap>> waiting_;
    std::uint64_t written_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::string failure_;
    std::thread writer_;
};
