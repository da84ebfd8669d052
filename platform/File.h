// Reading and writing files the way outside data must be met: only a regular file is ever read
// or written, and opening one never waits on a pipe, a device or anything else that could hold
// the program. Each operating system has its twin of this file's functions: platform/posix/ and
// platform/win32/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bmp.h"

// A regular file opened for reading, in binary. Names are UTF-8.
class InputFile final : public BmpSource {
public:
    // Raises EFOpenError with the name exactly as passed when it cannot be opened, names no
    // regular file, or holds a NUL (which would cut it short).
    explicit InputFile(const std::string& fileName);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) override;

private:
    std::intptr_t handle_; // a file descriptor, or a Windows HANDLE
    std::uint64_t size_ = 0;
    // Where the handle's own file pointer is, on Windows, which reads from it.
    [[maybe_unused]] std::uint64_t position_ = 0;
};

// Makes fileName hold exactly these bytes. Raises Exception("Cannot create file NAME") when it
// cannot, and before anything is written when the name is not a regular file.
void WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size);
