// Streams inside the library: one Stream object per read or write stream,
// of a kind (file, memory, socket) that says where the bytes go. The common
// part keeps the status and the error, and the rules that hold for every
// kind; each kind moves the bytes.
#pragma once

#include "Runtime.h"

#include <CoreFoundation/CFStream.h>

#include <memory>

namespace tv::streams {

// The standard property keys, known by their text.
enum class Property {
    Unknown,
    AppendToFile,
    DataWritten,
    FileCurrentOffset,
    SocketNativeHandle,
    SocketRemoteHostName,
    SocketRemotePortNumber,
};

// The key a property name's text spells (Unknown for another text, and for
// NULL or what is no string).
Property propertyNamed(CFStringRef name, const char* function) noexcept;

// Whether a connection is there yet (always, but for sockets being connected).
enum class Connection { Ready, Pending, Failed };

class Stream {
public:
    virtual ~Stream();

    // Opens a stream that was never opened; false (and the error status)
    // when it cannot be.
    bool open() noexcept;
    // Closes the stream for good; once only, whatever its status.
    void close() noexcept;
    CFStreamStatus status() noexcept;
    CFStreamError error() const noexcept { return error_; }

    // One transfer: the count, 0 at the end (read) or when full (write),
    // -1 on an error or when the stream is not open.
    CFIndex read(UInt8* buffer, CFIndex length) noexcept;
    CFIndex write(const UInt8* buffer, CFIndex length) noexcept;
    bool hasBytesAvailable() noexcept;
    bool canAcceptBytes() noexcept;

    // The property's value (owned by the caller), or NULL.
    virtual CFTypeRef copyProperty(Property property);
    virtual bool setProperty(Property property, CFTypeRef value);

protected:
    // Whether the stream was opened and is not closed (nor failed).
    bool isOpen() const noexcept;
    bool isNotOpen() const noexcept { return state_ == kCFStreamStatusNotOpen; }

    // Each kind's part. Failures answer false or -1 with errno set.
    virtual bool openTarget() noexcept = 0;
    virtual void closeTarget() noexcept = 0;
    virtual CFIndex readBytes(UInt8* buffer, CFIndex length) noexcept;
    virtual CFIndex writeBytes(const UInt8* buffer, CFIndex length) noexcept;
    virtual bool readable() noexcept { return true; }
    virtual bool writable() noexcept { return true; }
    // A fixed buffer with no room left (write streams over memory).
    virtual bool full() const noexcept { return false; }
    // Whether the connection is made; with `wait`, waits until it is made
    // or has failed. Failed sets errno.
    virtual Connection connection(bool wait) noexcept;

public:
    // Lets go of what the stream holds beyond its own life (the bytes a
    // memory stream was given to free); run once when its object is freed,
    // after close().
    virtual void disposeTarget() noexcept {}

private:
    // Notes the failure (errno), turning the status to error.
    void fail(int error) noexcept;
    // Whether the stream may transfer now, waiting for its connection.
    bool ready() noexcept;

    CFStreamStatus state_ = kCFStreamStatusNotOpen;
    CFStreamError error_{0, 0};
};

// The kinds of streams. Each throws std::bad_alloc.
std::unique_ptr<Stream> fileStream(const char* path, bool writing);
std::unique_ptr<Stream> memoryReadStream(const UInt8* bytes, CFIndex length, CFAllocatorRef bytesDeallocator);
std::unique_ptr<Stream> memoryWriteStream(UInt8* buffer, CFIndex capacity);

}  // namespace tv::streams

struct __CFReadStream {
    tv::CFRuntimeBase base;
    std::unique_ptr<tv::streams::Stream> stream;
};

struct __CFWriteStream {
    tv::CFRuntimeBase base;
    std::unique_ptr<tv::streams::Stream> stream;
};

namespace tv::streams {

// New stream objects over a stream, owned by the caller. Throw
// std::bad_alloc.
CFReadStreamRef newReadStream(std::unique_ptr<Stream> stream);
CFWriteStreamRef newWriteStream(std::unique_ptr<Stream> stream);

}  // namespace tv::streams
