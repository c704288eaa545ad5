// Streams over files: the file is opened by Open (a write stream truncates
// it, or appends to it when asked before), read and written with one system
// call per transfer, and closed by Close.
#include "StreamImpl.h"

#include <CoreFoundation/CFNumber.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace tv::streams {

namespace {

// The offset a number gives: a whole number of 0 or more.
std::optional<off_t> offsetOf(CFTypeRef value) {
    // Only integer numbers are accepted. Floats are refused even when they hold a whole value.
    if (CFGetTypeID(value) != CFNumberGetTypeID() || CFNumberIsFloatType(static_cast<CFNumberRef>(value))) {
        return std::nullopt;
    }
    SInt64 offset = 0;
    // Negative offsets are refused, so an offset set before open is never negative.
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &offset) || offset < 0) {
        return std::nullopt;
    }
    return static_cast<off_t>(offset);
}

// The returned number is owned by the caller, as copyProperty requires.
CFNumberRef offsetNumber(off_t offset) {
    const SInt64 value = offset;
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
}

class FileStream final : public Stream {
public:
    FileStream(std::string path, bool writing) : path_(std::move(path)), writing_(writing) {}

    CFTypeRef copyProperty(Property property) override {
        switch (property) {
        case Property::FileCurrentOffset:
            // While the file is open, its current position comes straight from the descriptor, so
            // it reflects every read or write so far.
            if (fd_ >= 0) {
                const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
                return offset < 0 ? nullptr : offsetNumber(offset);
            }
            // Before open, this is the pending offset, or 0 when none was set. After close or a
            // failed open there is no offset and the result is NULL.
            return isNotOpen() ? offsetNumber(offset_.value_or(0)) : nullptr;
        case Property::AppendToFile:
            if (!writing_) return nullptr;
            return CFRetain(append_ ? kCFBooleanTrue : kCFBooleanFalse);
        default:
            return nullptr;
        }
    }

    bool setProperty(Property property, CFTypeRef value) override {
        switch (property) {
        case Property::FileCurrentOffset: {
            const auto offset = offsetOf(value);
            if (!offset) return false;
            // An open file is moved at once. Before open the offset is kept for openTarget; after
            // close it is refused.
            if (fd_ >= 0) return ::lseek(fd_, *offset, SEEK_SET) >= 0;
            if (!isNotOpen()) return false;
            offset_ = offset;
            return true;
        }
        case Property::AppendToFile:
            // The append mode only means something for write streams and only before open, because
            // it chooses the flags openTarget uses.
            if (!writing_ || !isNotOpen() || CFGetTypeID(value) != CFBooleanGetTypeID()) return false;
            append_ = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
            return true;
        default:
            return false;
        }
    }

protected:
    bool openTarget() noexcept override {
        // A write stream creates the file if needed. It truncates the file unless append was set,
        // in which case O_APPEND makes every write go to the end whatever the offset.
        const int flags = writing_ ? O_WRONLY | O_CREAT | (append_ ? O_APPEND : O_TRUNC) : O_RDONLY;
        fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0666);
        if (fd_ < 0) return false;
        // A pending offset is applied right after opening. Reads then start there, and so do
        // writes unless appending.
        if (offset_ && ::lseek(fd_, *offset_, SEEK_SET) < 0) {
            // errno is saved around closeTarget because close() may change it, and open() reports
            // the lseek failure.
            const int error = errno;
            closeTarget();
            errno = error;
            return false;
        }
        return true;
    }

    void closeTarget() noexcept override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    CFIndex readBytes(UInt8* buffer, CFIndex length) noexcept override {
        ssize_t count;
        do {
            // Interrupted calls are retried. A zero count at end of file makes Stream::read switch
            // to at-end.
            count = ::read(fd_, buffer, static_cast<size_t>(length));
        } while (count < 0 && errno == EINTR);
        return count;
    }

    CFIndex writeBytes(const UInt8* buffer, CFIndex length) noexcept override {
        ssize_t count;
        do {
            // One write call per transfer, so the count can be smaller than `length`.
            count = ::write(fd_, buffer, static_cast<size_t>(length));
        } while (count < 0 && errno == EINTR);
        return count;
    }

private:
    std::string path_;
    bool writing_;
    bool append_ = false;
    std::optional<off_t> offset_;  // where Open is to put the file
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<Stream> fileStream(const char* path, bool writing) {
    return std::make_unique<FileStream>(path, writing);
}

}  // namespace tv::streams
