#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFStringArgument.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/system/CFSocketNativeHandle.h"

namespace CoreFoundation {

class CFReadStream;
class CFSocketSignature;
class CFWriteStream;

/// The common base of the read and write stream wrappers: the stream status
/// and its three tests, closing on destruction, the byte buffer a stream
/// over memory works on, the platform's property keys, and the creators of
/// connected socket stream pairs. Users make one of the two subclasses; a
/// CFStream offers no construction of its own.
///
/// Status values (the platform's): 0 not open, 1 opening, 2 open, 3 reading,
/// 4 writing, 5 at end, 6 closed, 7 error. The tests are ranges: IsOpen is
/// 2 to 5, IsAtEnd 5 and above, HadError 7; so a stream at its end is open
/// and at end at once, and a closed or failed one is at end.
class CFStream : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;

    // Replaced slot of CFType.

    /// Closes the stream (through Close), then gives the wrapper's retain
    /// back.
    void Destructor() override;

    // The class's own operations, in slot order. The subclasses replace
    // Close, GetProperty, Open and SetProperty.

    /// Closes nothing here.
    virtual void Close();
    /// Nil here.
    virtual std::shared_ptr<CFType> GetProperty(const CFStringArgument& name) const;
    /// Whether the status is 7 (error).
    virtual bool HadError() const;
    /// Whether the status is 5 or more (at end, closed, error).
    virtual bool IsAtEnd() const;
    /// Whether the status is 2 to 5 (open, reading, writing, at end).
    virtual bool IsOpen() const;
    /// Opens nothing here: false.
    virtual bool Open();
    /// Sets nothing here: false.
    virtual bool SetProperty(const CFStringArgument& name, const std::shared_ptr<CFType>& value);
    /// The GetStatus hook's answer, asked anew at each call.
    virtual std::int64_t Status() const;

    // Hook that subclasses supply.

    /// The stream's current status; 0 by default.
    virtual std::int64_t Event_GetStatus() const;

    /// The platform's property keys. Each is read once per run and kept by
    /// the class: the reference is borrowed (the caller neither releases it
    /// nor keeps it past a reset of the class-level caches). Nil when the
    /// first lookup failed.
    static CFStringRef kPropertyAppendToFile();
    static CFStringRef kPropertyDataWritten();
    static CFStringRef kPropertyFileCurrentOffset();
    static CFStringRef kPropertySocketNativeHandle();
    static CFStringRef kPropertySocketRemoteHostName();
    static CFStringRef kPropertySocketRemotePortNumber();

    /// Connected socket stream pairs. Each fills both out parameters with
    /// new wrappers (never nil) that own their platform streams; a stream
    /// the platform does not make gives a wrapper that holds no reference.
    ///
    /// To a host (name or numeric address) and port; a port outside 1 to
    /// 65535 makes no streams, without a platform call.
    static void NewBoundPairFromHostAddress(const fw::Text& host, std::int64_t port,
                                            std::shared_ptr<CFReadStream>& readStream,
                                            std::shared_ptr<CFWriteStream>& writeStream);
    /// Over a socket the caller has and keeps open.
    static void NewBoundPairFromNativeSocket(CFSocketNativeHandle handle, std::shared_ptr<CFReadStream>& readStream,
                                             std::shared_ptr<CFWriteStream>& writeStream);
    /// To the socket the signature names. fw::NilObjectException for a nil
    /// signature or one made without arguments, leaving the out parameters
    /// as they were.
    static void NewBoundPairFromSocket(const std::shared_ptr<CFSocketSignature>& signature,
                                       std::shared_ptr<CFReadStream>& readStream,
                                       std::shared_ptr<CFWriteStream>& writeStream);

protected:
    /// Construction that keeps no reference; not for users.
    void Constructor() noexcept {}

    /// Keeps the buffer in mData for the wrapper's life, its size locked so
    /// that the bytes the platform stream works on never move; nil keeps
    /// nothing.
    void HoldData(const std::shared_ptr<fw::ByteBuffer>& buffer);

    /// The byte buffer a stream over memory works on; nil for other streams.
    std::shared_ptr<fw::ByteBuffer> mData;

private:
    fw::ByteBuffer::SizeLock mDataSizeLock;
};

}  // namespace CoreFoundation
