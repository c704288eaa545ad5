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

/// A platform write stream: bytes written to a socket, to a file named by a
/// URL (truncated at Open, or appended to), or into a byte buffer in memory
/// (written in place, at most its size; the wrapper holds the buffer, whose
/// size is locked meanwhile). Made not open; Open, Write, Close.
///
/// A wrapper that holds no reference answers without calling the platform:
/// Open, IsReady and SetProperty false, Write -1, GetProperty a wrapper that
/// holds no reference, Status 0.
class CFWriteStream : public CFStream {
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

    /// The write stream type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// The platform's status of the stream.
    std::int64_t Event_GetStatus() const override;

    // The class's own operations, in slot order.

    /// The write half of a stream pair over the socket (kept open).
    virtual void Constructor(CFSocketNativeHandle handle);
    /// A stream over the file the URL names; with `append`, the stream is
    /// asked (through SetProperty) to append to the file instead of
    /// truncating it, and writes as one made without it when it refuses.
    /// fw::NilObjectException for a nil URL; no reference for a URL that
    /// names no file.
    virtual void Constructor(const std::shared_ptr<CFURL>& url, bool append);
    /// A stream into the buffer's bytes, written in place. The buffer is
    /// kept (mData) before a nil buffer raises fw::NilObjectException.
    virtual void Constructor(const std::shared_ptr<fw::ByteBuffer>& buffer);
    /// Whether a write would take bytes without waiting.
    virtual bool IsReady();
    /// One platform write of the text's bytes as stored (no conversion, no
    /// terminator): the platform's count, which may be less than the text
    /// holds (0 once a buffer is full), or negative on an error.
    virtual std::int64_t Write(const fw::Text& text);

    /// The platform's type identifier of write streams, asked once per run.
    static std::uint64_t ClassID();
};

}  // namespace CoreFoundation
