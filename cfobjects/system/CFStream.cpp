/*
 * Implements the stream base. The status tests are built on the Event_GetStatus hook, and
 * destruction closes the stream before the retain is given back. It also keeps cached lookups of
 * the platform's stream property keys and three creators of connected socket stream pairs. Each
 * creator asks the platform for a read and a write stream and passes both to AdoptPair, which
 * wraps them and still releases both if wrapping fails. Subclasses replace Close, Open, the
 * property methods and the status hook; the base versions here do nothing and answer false, nil or
 * 0.
 */
#include "cfobjects/system/CFStream.h"

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/system/CFReadStream.h"
#include "cfobjects/system/CFSocketSignature.h"
#include "cfobjects/system/CFWriteStream.h"

namespace CoreFoundation {

namespace {

constexpr std::int64_t kStatusOpen = kCFStreamStatusOpen;
constexpr std::int64_t kStatusAtEnd = kCFStreamStatusAtEnd;
constexpr std::int64_t kStatusError = kCFStreamStatusError;

CFStringRef PropertyKey(ClassCache<CFStringRef>& cache, const char* name) {
    // The key is looked up by its constant's name only on the first call; later calls answer from
    // the cache that each getter keeps as a function-local static.
    return cache.Get([name] { return CFConstant(name); });
}

// Wrappers over the pair the platform made (Create rule: both are handed
// over), stored in the out parameters.
void AdoptPair(CFReadStreamRef read, CFWriteStreamRef write, std::shared_ptr<CFReadStream>& readStream,
               std::shared_ptr<CFWriteStream>& writeStream) {
    std::shared_ptr<CFReadStream> readWrapper;
    // If the read wrapper cannot be made, the write stream is released here, since nothing else
    // owns it yet. Once the read wrapper exists, a failure making the write wrapper releases the
    // read stream as that wrapper is dropped.
    try {
        readWrapper = CFType::New<CFReadStream>(CFTypeRef(read), HasOwnership(true));
    } catch (...) {
        if (write) ::CFRelease(write);
        throw;
    }
    auto writeWrapper = CFType::New<CFWriteStream>(CFTypeRef(write), HasOwnership(true));
    // The out parameters are set only after both wrappers exist, so a throw leaves them as they
    // were.
    readStream = std::move(readWrapper);
    writeStream = std::move(writeWrapper);
}

}  // namespace

void CFStream::Destructor() {
    // Close runs before CFType::Destructor so that a subclass still holds its platform stream
    // while closing it.
    Close();
    CFType::Destructor();
}

void CFStream::Close() {}

std::shared_ptr<CFType> CFStream::GetProperty(const CFStringArgument&) const {
    return nullptr;
}

bool CFStream::HadError() const {
    return Event_GetStatus() == kStatusError;
}

bool CFStream::IsAtEnd() const {
    // Status 6 (closed) and 7 (error) both count as at end.
    return Event_GetStatus() >= kStatusAtEnd;
}

bool CFStream::IsOpen() const {
    const std::int64_t status = Event_GetStatus();
    // Status 5 (at end) passes both this test and IsAtEnd; status 1 (opening) passes neither.
    return status >= kStatusOpen && status <= kStatusAtEnd;
}

bool CFStream::Open() {
    return false;
}

bool CFStream::SetProperty(const CFStringArgument&, const std::shared_ptr<CFType>&) {
    return false;
}

std::int64_t CFStream::Status() const {
    return Event_GetStatus();
}

std::int64_t CFStream::Event_GetStatus() const {
    return 0;
}

CFStringRef CFStream::kPropertyAppendToFile() {
    static ClassCache<CFStringRef> cache;
    return PropertyKey(cache, "kCFStreamPropertyAppendToFile");
}

CFStringRef CFStream::kPropertyDataWritten() {
    static ClassCache<CFStringRef> cache;
    return PropertyKey(cache, "kCFStreamPropertyDataWritten");
}

CFStringRef CFStream::kPropertyFileCurrentOffset() {
    static ClassCache<CFStringRef> cache;
    return PropertyKey(cache, "kCFStreamPropertyFileCurrentOffset");
}

CFStringRef CFStream::kPropertySocketNativeHandle() {
    static ClassCache<CFStringRef> cache;
    return PropertyKey(cache, "kCFStreamPropertySocketNativeHandle");
}

CFStringRef CFStream::kPropertySocketRemoteHostName() {
    static ClassCache<CFStringRef> cache;
    return PropertyKey(cache, "kCFStreamPropertySocketRemoteHostName");
}

CFStringRef CFStream::kPropertySocketRemotePortNumber() {
    static ClassCache<CFStringRef> cache;
    return PropertyKey(cache, "kCFStreamPropertySocketRemotePortNumber");
}

void CFStream::NewBoundPairFromHostAddress(const fw::Text& host, std::int64_t port,
                                           std::shared_ptr<CFReadStream>& readStream,
                                           std::shared_ptr<CFWriteStream>& writeStream) {
    CFReadStreamRef read = nullptr;
    CFWriteStreamRef write = nullptr;
    // A port the platform's 32-bit argument would wrap, or one no socket
    // has, makes no streams.
    if (port >= 1 && port <= 65535) {
        // The host text is converted to UTF-8 before the platform string for the call is made from
        // it.
        const fw::PlatformString hostString{fw::Text(host.ToUTF8())};
        ::CFStreamCreatePairWithSocketToHost(nullptr, hostString.Get(), static_cast<UInt32>(port), &read, &write);
    }
    AdoptPair(read, write, readStream, writeStream);
}

void CFStream::NewBoundPairFromNativeSocket(CFSocketNativeHandle handle, std::shared_ptr<CFReadStream>& readStream,
                                            std::shared_ptr<CFWriteStream>& writeStream) {
    CFReadStreamRef read = nullptr;
    CFWriteStreamRef write = nullptr;
    ::CFStreamCreatePairWithSocket(nullptr, handle.descriptor, &read, &write);
    AdoptPair(read, write, readStream, writeStream);
}

void CFStream::NewBoundPairFromSocket(const std::shared_ptr<CFSocketSignature>& signature,
                                      std::shared_ptr<CFReadStream>& readStream,
                                      std::shared_ptr<CFWriteStream>& writeStream) {
    if (!signature) throw fw::NilObjectException();
    // Reference raises for a signature without a block before any stream is asked for.
    const ::CFSocketSignature* record = signature->Reference();
    CFReadStreamRef read = nullptr;
    CFWriteStreamRef write = nullptr;
    ::CFStreamCreatePairWithPeerSocketSignature(nullptr, record, &read, &write);
    AdoptPair(read, write, readStream, writeStream);
}

void CFStream::HoldData(const std::shared_ptr<fw::ByteBuffer>& buffer) {
    mData = buffer;
    // The lock is taken on the same buffer that is now stored in mData, so the kept bytes and the
    // lock always match.
    mDataSizeLock = fw::ByteBuffer::SizeLock(buffer);
}

}  // namespace CoreFoundation
