// Reading and writing files the way outside data must be met: only a regular file is ever read
// or written, a file is written whole or not at all, and opening one never waits on a pipe, a
// device or anything else that could hold the program. Each operating system has its twin of
// this file's functions: platform/posix/ and platform/win32/.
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

// A file written whole or not at all. The bytes go to a new file beside the target; Commit
// flushes it to the disk and only then renames it over the target. Until then the target is as it
// was, and when anything fails, or the object goes without Commit, the new file is removed. Where
// the file system allows, the new file has no name until Commit (Linux's O_TMPFILE), so that not
// even a killed process leaves it behind; elsewhere it is named TemporaryName(its process, n), and
// the first writer of a process into a folder removes those of the folder whose process is gone.
// Every failure raises Exception("Cannot create file NAME: REASON"), the reason the system's, and
// a name that holds something other than a regular file (a folder, a FIFO, a device) raises it
// before anything is made. Names are UTF-8.
class OutputFile final {
public:
    explicit OutputFile(const std::string& fileName);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const std::uint8_t* data, std::size_t size);
    void Commit();

private:
    // Removes the new file, and raises the failure with its reason.
    [[noreturn]] void Fail(const std::string& reason);

    std::string fileName_;
    std::string target_; // the file the name stands for
    std::string temporary_;
    std::intptr_t handle_; // a file descriptor, or a Windows HANDLE
    bool named_ = true;    // false while the new file has no name yet (O_TMPFILE)
};

// The name a writer gives the new file beside its target where it cannot go unnamed:
// ".torvani-TAG-PID-N.tmp", short whatever the target's length, so that a target of the longest
// name the folder takes can still be written. TAG (8 hex digits) stands for the machine, and on
// Linux its PID namespace, where PID is a process; leftovers of a writer on another machine that
// shares the folder, or in another container, are never taken for this one's.
std::string TemporaryName(std::uint64_t processId, unsigned serial);

// Makes fileName hold exactly these bytes, or leaves it as it was (see OutputFile).
inline void WriteWholeFile(const std::string& fileName, const std::uint8_t* data, std::size_t size)
{
    OutputFile file(fileName);
    file.Write(data, size);
    file.Commit();
}

// A folder that a writer fills with new files, one after another, never replacing or reaching
// through anything already there: a name that is taken, by a file or a symbolic link planted in
// the folder, fails rather than being written through. The folder is opened once, so that what
// its name stands for cannot change under the writer. Names are UTF-8.
class NewFilesFolder final {
public:
    // Raises Exception("Cannot write to folder NAME: REASON") where it is not a folder this
    // process may make files in.
    explicit NewFilesFolder(const std::string& folderName);
    ~NewFilesFolder();
    NewFilesFolder(const NewFilesFolder&) = delete;
    NewFilesFolder& operator=(const NewFilesFolder&) = delete;

    // Makes the file `name` in the folder with exactly these bytes. Raises
    // Exception("Cannot create file FOLDER/NAME: REASON"), and leaves no part of it behind.
    void Create(const std::string& name, const std::uint8_t* data, std::size_t size);

private:
    std::string folderName_;
    std::intptr_t handle_; // the folder's descriptor; on Windows unused, the name is kept
};

// Bytes to standard output as they are, with no translation of line ends. Raises
// Exception("Cannot write to standard output") when they cannot all be written.
void WriteStandardOutput(const std::uint8_t* data, std::size_t size);

// Whether standard error is a terminal, where a line rewritten in place can show how far a long
// run has got. On Windows it is what _isatty says: a console, or another character device (NUL).
bool StandardErrorIsTerminal();
