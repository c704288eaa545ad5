// Read and write streams: the status and error every stream keeps, the
// rules common to all kinds, and the public functions.
#include "StreamImpl.h"

#include "StringImpl.h"
#include "URLImpl.h"

#include <cerrno>
#include <string>

namespace tv::streams {

namespace {

// Pairs the address of an exported key constant with its enum value. The constant's text is read
// only at lookup time.
struct Key {
    const CFStringRef* constant;
    Property property;
};

const Key kKeys[] = {
    {&kCFStreamPropertyAppendToFile, Property::AppendToFile},
    {&kCFStreamPropertyDataWritten, Property::DataWritten},
    {&kCFStreamPropertyFileCurrentOffset, Property::FileCurrentOffset},
    {&kCFStreamPropertySocketNativeHandle, Property::SocketNativeHandle},
    {&kCFStreamPropertySocketRemoteHostName, Property::SocketRemoteHostName},
    {&kCFStreamPropertySocketRemotePortNumber, Property::SocketRemotePortNumber},
};

}  // namespace

// Matches by text, not by identity, so any string spelling a key's text finds it. A name with no
// text, or one matching none of the six keys, gives Unknown.
Property propertyNamed(CFStringRef name, const char* function) noexcept {
    const auto text = stringText(name, function);
    if (!text) return Property::Unknown;
    for (const Key& key : kKeys) {
        if (stringText(*key.constant, function) == *text) return key.property;
    }
    return Property::Unknown;
}

Stream::~Stream() = default;

bool Stream::open() noexcept {
    // Only a never-opened stream opens. After close, error or end, this returns false and leaves
    // the status as it was.
    if (state_ != kCFStreamStatusNotOpen) return false;
    if (!openTarget()) {
        // The kind's openTarget sets errno on failure, and that value becomes the stream's POSIX
        // error.
        fail(errno);
        return false;
    }
    // A write stream whose fixed buffer is already full, such as one created with capacity 0, goes
    // straight to at-end.
    state_ = full() ? kCFStreamStatusAtEnd : kCFStreamStatusOpen;
    return true;
}

void Stream::close() noexcept {
    // Being idempotent lets finalization close again after an explicit close. closeTarget also
    // runs on streams that were never opened or that failed.
    if (state_ == kCFStreamStatusClosed) return;
    closeTarget();
    state_ = kCFStreamStatusClosed;
}

CFStreamStatus Stream::status() noexcept {
    // Only an open stream is probed, and without waiting. A pending connection reports opening but
    // leaves state_ at open. A failed one turns the status to error and returns it.
    if (state_ == kCFStreamStatusOpen) {
        switch (connection(false)) {
        case Connection::Ready:
            break;
        case Connection::Pending:
            return kCFStreamStatusOpening;
        case Connection::Failed:
            fail(errno);
            break;
        }
    }
    return state_;
}

// Unlike status(), this waits for a pending connection to be made or to fail. It gives false for
// any state but open, at-end included.
bool Stream::ready() noexcept {
    if (state_ != kCFStreamStatusOpen) return false;
    switch (connection(true)) {
    case Connection::Ready:
        return true;
    case Connection::Failed:
        fail(errno);
        return false;
    case Connection::Pending:
        break;
    }
    return false;
}

CFIndex Stream::read(UInt8* buffer, CFIndex length) noexcept {
    // Bad arguments give -1 without touching the status.
    if (length < 0 || (!buffer && length > 0)) return -1;
    // At-end is checked before ready(), which would refuse it, so reads past the end keep
    // returning 0 rather than -1.
    if (state_ == kCFStreamStatusAtEnd) return 0;
    if (!ready()) return -1;
    // A zero-length read returns 0 only once the stream is ready, so a stream that is not open
    // still gives -1 here.
    if (length == 0) return 0;
    const CFIndex count = readBytes(buffer, length);
    if (count < 0) {
        fail(errno);
        return -1;
    }
    // A zero count from the kind means end of input. Later reads then return 0 through the at-end
    // check above.
    if (count == 0) state_ = kCFStreamStatusAtEnd;
    return count;
}

CFIndex Stream::write(const UInt8* buffer, CFIndex length) noexcept {
    if (length < 0 || (!buffer && length > 0)) return -1;
    if (state_ == kCFStreamStatusAtEnd) return 0;
    if (!ready()) return -1;
    if (length == 0) return 0;
    const CFIndex count = writeBytes(buffer, length);
    if (count < 0) {
        fail(errno);
        return -1;
    }
    // The count just written is still returned; only later writes see at-end and get 0.
    if (full()) state_ = kCFStreamStatusAtEnd;
    return count;
}

bool Stream::hasBytesAvailable() noexcept {
    // status() can turn the stream to error, or report opening while a connection is pending, and
    // both give false.
    return status() == kCFStreamStatusOpen && readable();
}

bool Stream::canAcceptBytes() noexcept {
    return status() == kCFStreamStatusOpen && writable();
}

// The defaults know no property. Kinds override them for the keys they support.
CFTypeRef Stream::copyProperty(Property) {
    return nullptr;
}

bool Stream::setProperty(Property, CFTypeRef) {
    return false;
}

bool Stream::isOpen() const noexcept {
    // At-end counts as open because the kind's target is still held until close.
    return state_ == kCFStreamStatusOpen || state_ == kCFStreamStatusAtEnd;
}

// Kinds that do not move bytes in this direction inherit an EBADF failure, which read() turns into
// the error status.
CFIndex Stream::readBytes(UInt8*, CFIndex) noexcept {
    errno = EBADF;
    return -1;
}

CFIndex Stream::writeBytes(const UInt8*, CFIndex) noexcept {
    errno = EBADF;
    return -1;
}

// Kinds without a connection are ready at once.
Connection Stream::connection(bool) noexcept {
    return Connection::Ready;
}

void Stream::fail(int error) noexcept {
    state_ = kCFStreamStatusError;
    // Only the POSIX domain is used, with errno as the code.
    error_ = CFStreamError{kCFStreamErrorDomainPOSIX, static_cast<SInt32>(error)};
}

CFReadStreamRef newReadStream(std::unique_ptr<Stream> stream) {
    // If newObject throws, the by-value stream parameter is destroyed, so the kind is not leaked.
    __CFReadStream* object = newObject<__CFReadStream>(kReadStreamTypeID);
    object->stream = std::move(stream);
    return object;
}

CFWriteStreamRef newWriteStream(std::unique_ptr<Stream> stream) {
    __CFWriteStream* object = newObject<__CFWriteStream>(kWriteStreamTypeID);
    object->stream = std::move(stream);
    return object;
}

}  // namespace tv::streams

namespace {

using tv::streams::Stream;

// Null, or an object of another type, gives null. Every public read-stream function then treats
// the call as a no-op failure.
Stream* readStream(CFReadStreamRef cf, const char* function) noexcept {
    const auto* object = tv::asType<__CFReadStream>(cf, tv::kReadStreamTypeID, function);
    return object ? object->stream.get() : nullptr;
}

Stream* writeStream(CFWriteStreamRef cf, const char* function) noexcept {
    const auto* object = tv::asType<__CFWriteStream>(cf, tv::kWriteStreamTypeID, function);
    return object ? object->stream.get() : nullptr;
}

CFTypeRef copyProperty(Stream* stream, CFStringRef name, const char* function) noexcept {
    // A null stream covers both a null reference and one of the wrong type.
    if (!stream) return nullptr;
    const tv::streams::Property property = tv::streams::propertyNamed(name, function);
    if (property == tv::streams::Property::Unknown) return nullptr;
    return tv::guarded<CFTypeRef>(nullptr, [&] { return stream->copyProperty(property); });
}

bool setProperty(Stream* stream, CFStringRef name, CFTypeRef value, const char* function) noexcept {
    // A null value is rejected before the name is even looked up.
    if (!stream || !value) return false;
    const tv::streams::Property property = tv::streams::propertyNamed(name, function);
    if (property == tv::streams::Property::Unknown) return false;
    return tv::guarded(false, [&] { return stream->setProperty(property, value); });
}

template <class T>
void finalizeStream(tv::CFRuntimeBase* base) {
    // The stream is null for an object whose stream was never set. close() comes before
    // disposeTarget, as the kinds expect.
    auto* object = reinterpret_cast<T*>(base);
    if (object->stream) {
        object->stream->close();
        object->stream->disposeTarget();
    }
    tv::deleteObject<T>(base);
}

}  // namespace

namespace tv {

void readStreams::finalize(CFRuntimeBase* object) {
    finalizeStream<__CFReadStream>(object);
}

void writeStreams::finalize(CFRuntimeBase* object) {
    finalizeStream<__CFWriteStream>(object);
}

}  // namespace tv

extern "C" {

CFTypeID CFReadStreamGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kReadStreamTypeID;
}

CFTypeID CFWriteStreamGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kWriteStreamTypeID;
}

CFReadStreamRef CFReadStreamCreateWithFile(CFAllocatorRef allocator, CFURLRef fileURL) {
    TV_COUNT_CALL();
    // The file is not touched here. Only the absolute path is stored, and the file is opened by
    // CFReadStreamOpen.
    if (!fileURL || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFReadStreamRef>(nullptr, [&]() -> CFReadStreamRef {
        const auto path = tv::urls::absoluteFilePath(fileURL, __func__);
        if (!path) return nullptr;
        return tv::streams::newReadStream(tv::streams::fileStream(path->c_str(), false));
    });
}

CFWriteStreamRef CFWriteStreamCreateWithFile(CFAllocatorRef allocator, CFURLRef fileURL) {
    TV_COUNT_CALL();
    if (!fileURL || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFWriteStreamRef>(nullptr, [&]() -> CFWriteStreamRef {
        const auto path = tv::urls::absoluteFilePath(fileURL, __func__);
        if (!path) return nullptr;
        return tv::streams::newWriteStream(tv::streams::fileStream(path->c_str(), true));
    });
}

CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                                  CFAllocatorRef bytesDeallocator) {
    TV_COUNT_CALL();
    // Length 0 with null bytes is accepted and gives an empty stream.
    if (length < 0 || (!bytes && length > 0) || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFReadStreamRef>(nullptr, [&] {
        return tv::streams::newReadStream(tv::streams::memoryReadStream(bytes, length, bytesDeallocator));
    });
}

CFWriteStreamRef CFWriteStreamCreateWithBuffer(CFAllocatorRef allocator, UInt8* buffer, CFIndex bufferCapacity) {
    TV_COUNT_CALL();
    // Capacity 0 with a null buffer is accepted and gives a stream that is full as soon as it
    // opens.
    if (bufferCapacity < 0 || (!buffer && bufferCapacity > 0) || !tv::allocatorCanAllocate(allocator)) {
        return nullptr;
    }
    return tv::guarded<CFWriteStreamRef>(nullptr, [&] {
        return tv::streams::newWriteStream(tv::streams::memoryWriteStream(buffer, bufferCapacity));
    });
}

Boolean CFReadStreamOpen(CFReadStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = readStream(stream, __func__);
    return s && s->open();
}

void CFReadStreamClose(CFReadStreamRef stream) {
    TV_COUNT_CALL();
    if (Stream* s = readStream(stream, __func__)) s->close();
}

CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = readStream(stream, __func__);
    // An invalid reference reports not-open, the same as a fresh stream.
    return s ? s->status() : CFStreamStatus{kCFStreamStatusNotOpen};
}

CFStreamError CFReadStreamGetError(CFReadStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = readStream(stream, __func__);
    // An invalid reference gives the empty error (domain 0, code 0).
    return s ? s->error() : CFStreamError{0, 0};
}

CFTypeRef CFReadStreamCopyProperty(CFReadStreamRef stream, CFStringRef propertyName) {
    TV_COUNT_CALL();
    return copyProperty(readStream(stream, __func__), propertyName, __func__);
}

Boolean CFReadStreamSetProperty(CFReadStreamRef stream, CFStringRef propertyName, CFTypeRef propertyValue) {
    TV_COUNT_CALL();
    return setProperty(readStream(stream, __func__), propertyName, propertyValue, __func__);
}

CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength) {
    TV_COUNT_CALL();
    Stream* s = readStream(stream, __func__);
    return s ? s->read(buffer, bufferLength) : -1;
}

Boolean CFReadStreamHasBytesAvailable(CFReadStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = readStream(stream, __func__);
    return s && s->hasBytesAvailable();
}

Boolean CFWriteStreamOpen(CFWriteStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = writeStream(stream, __func__);
    return s && s->open();
}

void CFWriteStreamClose(CFWriteStreamRef stream) {
    TV_COUNT_CALL();
    if (Stream* s = writeStream(stream, __func__)) s->close();
}

CFStreamStatus CFWriteStreamGetStatus(CFWriteStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = writeStream(stream, __func__);
    return s ? s->status() : CFStreamStatus{kCFStreamStatusNotOpen};
}

CFStreamError CFWriteStreamGetError(CFWriteStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = writeStream(stream, __func__);
    return s ? s->error() : CFStreamError{0, 0};
}

CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef stream, CFStringRef propertyName) {
    TV_COUNT_CALL();
    return copyProperty(writeStream(stream, __func__), propertyName, __func__);
}

Boolean CFWriteStreamSetProperty(CFWriteStreamRef stream, CFStringRef propertyName, CFTypeRef propertyValue) {
    TV_COUNT_CALL();
    return setProperty(writeStream(stream, __func__), propertyName, propertyValue, __func__);
}

CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength) {
    TV_COUNT_CALL();
    Stream* s = writeStream(stream, __func__);
    // -1 for an invalid reference, the same as a write on a stream that is not open.
    return s ? s->write(buffer, bufferLength) : -1;
}

Boolean CFWriteStreamCanAcceptBytes(CFWriteStreamRef stream) {
    TV_COUNT_CALL();
    Stream* s = writeStream(stream, __func__);
    return s && s->canAcceptBytes();
}

}  // extern "C"
