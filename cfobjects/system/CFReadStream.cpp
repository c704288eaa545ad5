/*
 * Wraps a platform read stream held through the CFStream base. The three Constructor overloads
 * create the stream from a socket, a file URL or a byte buffer, and pass it to the base
 * constructor as owned. A caller then opens, reads and closes it. Every operation checks
 * HoldsReference and, without a reference, answers false, 0, empty text or a wrapper with no
 * reference. Read sizes its buffer from the request, clamped to 1..kMaximumReadLength, and shrinks
 * it to the byte count the platform reports.
 */
#include "cfobjects/system/CFReadStream.h"

#include <algorithm>
#include <string>

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFURL.h"

namespace CoreFoundation {

namespace {

// The platform's stream functions take a non-const CFReadStreamRef, while the stored handle points
// to const.
CFReadStreamRef StreamRef(CFTypeRef ref) {
    return static_cast<CFReadStreamRef>(const_cast<void*>(ref));
}

}  // namespace

void CFReadStream::Close() {
    if (!HoldsReference()) return;
    ::CFReadStreamClose(StreamRef(Handle()));
}

std::shared_ptr<CFType> CFReadStream::GetProperty(const CFStringArgument& name) const {
    // NewObject on a null reference still gives a wrapper that holds no reference, not nil.
    if (!HoldsReference()) return NewObject(nullptr, HasOwnership(true), 0);
    // A Copy result is owned by the caller, so it is adopted. When the property is missing, the
    // null result gives a wrapper with no reference.
    return NewObject(::CFReadStreamCopyProperty(StreamRef(Handle()), name.Get()), HasOwnership(true), 0);
}

bool CFReadStream::Open() {
    if (!HoldsReference()) return false;
    return ::CFReadStreamOpen(StreamRef(Handle()));
}

bool CFReadStream::SetProperty(const CFStringArgument& name, const std::shared_ptr<CFType>& value) {
    // The nil test comes before the reference test, so a nil value raises even on a stream with no
    // reference.
    if (!value) throw fw::NilObjectException();
    if (!HoldsReference()) return false;
    return ::CFReadStreamSetProperty(StreamRef(Handle()), name.Get(), value->Handle());
}

std::uint64_t CFReadStream::Event_ClassID() const {
    return ClassID();
}

std::int64_t CFReadStream::Event_GetStatus() const {
    if (!HoldsReference()) return 0;
    return ::CFReadStreamGetStatus(StreamRef(Handle()));
}

void CFReadStream::Constructor(CFSocketNativeHandle handle) {
    CFReadStreamRef stream = nullptr;
    ::CFStreamCreatePairWithSocket(nullptr, handle.descriptor, &stream, nullptr);
    Constructor(CFTypeRef(stream), HasOwnership(true));
}

void CFReadStream::Constructor(const std::shared_ptr<CFURL>& url) {
    if (!url) throw fw::NilObjectException();
    const auto fileURL = static_cast<CFURLRef>(url->Handle());
    // The created stream is adopted. A null result leaves the wrapper with no reference.
    Constructor(CFTypeRef(::CFReadStreamCreateWithFile(nullptr, fileURL)), HasOwnership(true));
}

void CFReadStream::Constructor(const std::shared_ptr<fw::ByteBuffer>& buffer) {
    // The stream reads the buffer's bytes in place, so holding the buffer here keeps them alive as
    // long as the wrapper.
    HoldData(buffer);
    if (!buffer) throw fw::NilObjectException();
    // The platform must never free the buffer's bytes: without its null
    // allocator to say so, no stream is made.
    const CFAllocatorRef keepBytes = kCFAllocatorNull();
    // Returning here skips the base Constructor, so the wrapper holds no reference.
    if (!keepBytes) return;
    Constructor(CFTypeRef(::CFReadStreamCreateWithBytesNoCopy(nullptr, buffer->Data(), buffer->Size(), keepBytes)),
                HasOwnership(true));
}

bool CFReadStream::HasDataAvailable() {
    if (!HoldsReference()) return false;
    return ::CFReadStreamHasBytesAvailable(StreamRef(Handle()));
}

bool CFReadStream::Read(std::int64_t maximumLength, fw::Text& text) {
    text = fw::Text();
    if (!HoldsReference()) return false;
    // For example, a maximumLength of 0 asks for 1 byte, and 5000000 asks for at most 1048576. The
    // buffer is zero-filled first.
    std::string bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(maximumLength, 1, kMaximumReadLength)), '\0');
    const CFIndex count = ::CFReadStreamRead(StreamRef(Handle()), reinterpret_cast<UInt8*>(bytes.data()),
                                             static_cast<CFIndex>(bytes.size()));
    // A negative count is a platform error. The text stays empty, as it was set at the top.
    if (count < 0) return false;
    // A count of 0 means the end of the stream: the text stays empty and the answer is true.
    bytes.resize(static_cast<std::size_t>(count));
    text = fw::Text::FromBytes(std::move(bytes));
    return true;
}

std::uint64_t CFReadStream::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFReadStreamGetTypeID(); });
}

}  // namespace CoreFoundation
