#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFStringArgument.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/system/CFSocketNativeHandle.h"
#include "cfobjects/system/CFStream.h"

namespace CoreFoundation {

class CFURL;

/// A platform read stream: bytes read from a socket, a file named by a URL,
/// or a byte buffer in memory (read in place; the wrapper holds the buffer,
/// whose size is locked meanwhile). Made not open; Open, Read, Close.
///
/// A wrapper that holds no reference answers without calling the platform:
/// Open, HasDataAvailable and SetProperty false, Read false with the empty
/// text, GetProperty a wrapper that holds no reference, Status 0.
class CFReadStream : public CFStream {
public:
    using CFStream::CFStream;
    using CFStream::Constructor;

    // Replaced slots of CFStream.

    /// Closes the platform stream (again, when closed before: the platform
    /// closes nothing twice); nothing without a reference.
    void Close() override;
    /// The property's value wrapped in the class of its type; a wrapper that
    /// holds no reference when the stream has no such property.
    std::shared_ptr<CFType> GetProperty(const CFStringArgument& name) const override;
    /// Opens the stream; the platform's answer.
    bool Open() override;
    /// Sets the property; the platform's answer. fw::NilObjectException for
    /// a nil value. The value's wrapper keeps its own reference.
    bool SetProperty(const CFStringArgument& name, const std::shared_ptr<CFType>& value) override;

    // Hooks.

    /// The read stream type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// The platform's status of the stream.
    std::int64_t Event_GetStatus() const override;

    // The class's own operations, in slot order.

    /// The read half of a stream pair over the socket (kept open).
    virtual void Constructor(CFSocketNativeHandle handle);
    /// A stream over the file the URL names. fw::NilObjectException for a
    /// nil URL; no reference for a URL that names no file.
    virtual void Constructor(const std::shared_ptr<CFURL>& url);
    /// A stream over the buffer's bytes, read in place. The buffer is kept
    /// (mData) before a nil buffer raises fw::NilObjectException.
    virtual void Constructor(const std::shared_ptr<fw::ByteBuffer>& buffer);
    /// Whether a read would give bytes (or the end) without waiting.
    virtual bool HasDataAvailable();
    /// One platform read of at most `maximumLength` bytes (at least 1, at
    /// most kMaximumReadLength): true with the bytes read, as text without
    /// an encoding (empty at the end of the stream); false with the empty
    /// text on an error. Fewer bytes than asked may come.
    virtual bool Read(std::int64_t maximumLength, fw::Text& text);

    /// The most bytes one Read asks the platform for.
    static constexpr std::int64_t kMaximumReadLength = 1 << 20;

    /// The platform's type identifier of read streams, asked once per run.
    static std::uint64_t ClassID();
};

}  // namespace CoreFoundation
