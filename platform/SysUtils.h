// The exception family. Everything the program can fail with is an Exception carrying a
// user-facing message; EAbort is the one the message loop drops without a box.
#pragma once

#include <string>

class Exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    virtual ~Exception() = default;
    const std::string& Message() const { return message_; }
    // The file a read failure is about, where the message does not name it; empty otherwise.
    // The tools name it, the program's box shows the message as it stands.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

private:
    std::string message_;
    std::string fileName_;
};

class EAbort : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};

class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

// The message is the same for every refusal, as the user sees it; the reason says which check
// refused the file, for the tools and the tests.
class EInvalidGraphic : public Exception {
public:
    explicit EInvalidGraphic(std::string reason) : Exception("Bitmap image is not valid"), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

class EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception("Out of system resources") {}
    using Exception::Exception;
};

// The text the exception box shows: a full stop is appended unless the message is empty or
// already ends in a byte at or below '.', so "!", "." and a trailing space are left alone.
std::string ExceptionBoxText(const std::string& message);
