/*
 * Wraps a platform write stream. Each constructor creates the stream over a socket, a file URL or
 * a byte buffer and adopts the owned reference; callers then Open, Write and Close it. Every
 * operation first checks HoldsReference and returns a fixed answer (false, -1, 0 or an empty
 * wrapper) instead of calling the platform.
 */
#include "cfobjects/system/CFWriteStream.h"

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/values/CFBoolean.h"

namespace CoreFoundation {

namespace {

CFWriteStreamRef StreamRef(CFTypeRef ref) {
    // The stored handle is a pointer to const, while the write-stream functions take a mutable
    // stream, hence the const_cast.
    return static_cast<CFWriteStreamRef>(const_cast<void*>(ref));
}

}  // namespace

void CFWriteStream::Close() {
    if (!HoldsReference()) return;
    ::CFWriteStreamClose(StreamRef(Handle()));
}

std::shared_ptr<CFType> CFWriteStream::GetProperty(const CFStringArgument& name) const {
    // Wrapping nil gives callers a wrapper holding no reference rather than a nil pointer.
    if (!HoldsReference()) return NewObject(nullptr, HasOwnership(true), 0);
    return NewObject(::CFWriteStreamCopyProperty(StreamRef(Handle()), name.Get()), HasOwnership(true), 0);
}

bool CFWriteStream::Open() {
    if (!HoldsReference()) return false;
    return ::CFWriteStreamOpen(StreamRef(Handle()));
}

bool CFWriteStream::SetProperty(const CFStringArgument& name, const std::shared_ptr<CFType>& value) {
    // The nil check comes before the reference check, so a nil value raises even on a wrapper
    // holding no reference.
    if (!value) throw fw::NilObjectException();
    if (!HoldsReference()) return false;
    return ::CFWriteStreamSetProperty(StreamRef(Handle()), name.Get(), value->Handle());
}

std::uint64_t CFWriteStream::Event_ClassID() const {
    return ClassID();
}

std::int64_t CFWriteStream::Event_GetStatus() const {
    if (!HoldsReference()) return 0;
    return ::CFWriteStreamGetStatus(StreamRef(Handle()));
}

void CFWriteStream::Constructor(CFSocketNativeHandle handle) {
    CFWriteStreamRef stream = nullptr;
    ::CFStreamCreatePairWithSocket(nullptr, handle.descriptor, nullptr, &stream);
    Constructor(CFTypeRef(stream), HasOwnership(true));
}

void CFWriteStream::Constructor(const std::shared_ptr<CFURL>& url, bool append) {
    if (!url) throw fw::NilObjectException();
    const auto fileURL = static_cast<CFURLRef>(url->Handle());
    Constructor(CFTypeRef(::CFWriteStreamCreateWithFile(nullptr, fileURL)), HasOwnership(true));
    // This runs before the caller can Open the stream. Its boolean answer is dropped, so
    // construction never fails on append.
    if (append) SetProperty(kPropertyAppendToFile(), CFBoolean::GetTrue());
}

void CFWriteStream::Constructor(const std::shared_ptr<fw::ByteBuffer>& buffer) {
    // The platform stream writes straight into the buffer's memory without copying, so the wrapper
    // must keep the buffer alive as long as the stream.
    HoldData(buffer);
    if (!buffer) throw fw::NilObjectException();
    Constructor(CFTypeRef(::CFWriteStreamCreateWithBuffer(nullptr, buffer->Data(), buffer->Size())),
                HasOwnership(true));
}

bool CFWriteStream::IsReady() {
    if (!HoldsReference()) return false;
    return ::CFWriteStreamCanAcceptBytes(StreamRef(Handle()));
}

std::int64_t CFWriteStream::Write(const fw::Text& text) {
    if (!HoldsReference()) return -1;
    // The reference to the text's stored bytes stays valid for the whole platform call.
    const std::string& bytes = text.Bytes();
    // The platform's count is passed back unchanged, so bytes beyond a short write are simply not
    // written.
    return ::CFWriteStreamWrite(StreamRef(Handle()), reinterpret_cast<const UInt8*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()));
}

std::uint64_t CFWriteStream::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFWriteStreamGetTypeID(); });
}

}  // namespace CoreFoundation
