/*
 * Stores a resizable run of zero-filled bytes and reads and writes fixed-width integers,
 * floating-point numbers, pointers and text at byte offsets. Every access first goes through
 * Check, which rejects any range that does not lie wholly within the buffer. The integer and
 * floating-point accessors all funnel into ReadUnsigned and WriteUnsigned, which assemble or split
 * the bytes in the order given by mLittleEndian. SizeLock objects raise and lower a shared
 * counter, and SetSize refuses to reallocate while that counter is above zero, so the address from
 * Data() stays put for anything working on the bytes in place.
 */
#include "cfobjects/framework/ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/RuntimeException.h"

namespace fw {

namespace {

// std::make_unique for an array value-initialises its elements, which gives every new or grown
// block its zero fill; a requested size of 0 still gets a one-byte block.
std::unique_ptr<std::uint8_t[]> Allocate(std::int64_t size) {
    // One byte at least, so that Data() is never null.
    return std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(std::max<std::int64_t>(size, 1)));
}

}  // namespace

// The block is allocated before mSize is set, so a failed allocation leaves no size recorded
// without matching storage.
ByteBuffer::ByteBuffer(std::int64_t size) {
    if (size < 0) throw OutOfBoundsException("A byte buffer cannot have a negative size.");
    mBytes = Allocate(size);
    mSize = size;
}

ByteBuffer::~ByteBuffer() = default;

std::shared_ptr<ByteBuffer> ByteBuffer::Create(std::int64_t size) { return std::make_shared<ByteBuffer>(size); }

// Copies Bytes() as stored, with no conversion and no terminator; the IsEmpty guard keeps memcpy
// from being called for empty text.
std::shared_ptr<ByteBuffer> ByteBuffer::FromText(const Text& text) {
    auto buffer = Create(text.ByteLength());
    if (!text.IsEmpty()) std::memcpy(buffer->Data(), text.Bytes().data(), text.Bytes().size());
    return buffer;
}

// A null buffer is accepted and counts for nothing, just like a default-made lock.
ByteBuffer::SizeLock::SizeLock(std::shared_ptr<ByteBuffer> buffer) noexcept : mBuffer(std::move(buffer)) {
    if (mBuffer) ++mBuffer->mSizeLocks;
}

// Moving hands over the buffer without touching the counter; the emptied source's destructor then
// has nothing to decrement, so the count stays exact.
ByteBuffer::SizeLock::SizeLock(SizeLock&& other) noexcept : mBuffer(std::move(other.mBuffer)) {}

ByteBuffer::SizeLock& ByteBuffer::SizeLock::operator=(SizeLock&& other) noexcept {
    if (this != &other) {
        // The current buffer moves into `old`, whose destructor decrements that buffer's count at
        // the end of this block; the self-assignment guard keeps a self-move from dropping the
        // lock.
        SizeLock old(std::move(*this));
        mBuffer = std::move(other.mBuffer);
    }
    return *this;
}

ByteBuffer::SizeLock::~SizeLock() {
    if (mBuffer) --mBuffer->mSizeLocks;
}

// The steps run in this order for a reason: resizing to the current size returns early and so
// succeeds even under a lock, and the lock check comes before the allocation so a refusal changes
// nothing. For example, going from 4 to 6 bytes keeps the 4 old bytes and appends 2 zero bytes;
// going from 6 to 4 keeps the first 4.
void ByteBuffer::SetSize(std::int64_t size) {
    if (size < 0) throw OutOfBoundsException("A byte buffer cannot have a negative size.");
    if (size == mSize) return;
    if (mSizeLocks > 0) throw RuntimeException("The byte buffer's bytes are in use by a stream; its size cannot change.");
    auto bytes = Allocate(size);
    std::memcpy(bytes.get(), mBytes.get(), static_cast<std::size_t>(std::min(size, mSize)));
    mBytes = std::move(bytes);
    mSize = size;
}

// The test is written as `length > mSize - offset` rather than `offset + length > mSize` so that
// no sum can overflow. An offset equal to mSize passes only with length 0. For example, with size
// 8, offset 6 and length 4, 4 > 2 and it throws.
void ByteBuffer::Check(std::int64_t offset, std::int64_t length) const {
    if (offset < 0 || length < 0 || offset > mSize || length > mSize - offset)
        throw OutOfBoundsException(std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                                   " lie outside the buffer of " + std::to_string(mSize) + " bytes.");
}

// Shifts byte i into place by its position. For the bytes 01 02 03 04 read at width 4, the
// little-endian result is 0x04030201 and the big-endian result is 0x01020304.
std::uint64_t ByteBuffer::ReadUnsigned(std::int64_t offset, int width) const {
    Check(offset, width);
    const std::uint8_t* p = mBytes.get() + offset;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int shift = mLittleEndian ? 8 * i : 8 * (width - 1 - i);
        value |= static_cast<std::uint64_t>(p[i]) << shift;
    }
    return value;
}

// Only the low `width` bytes of `value` are written; the cast to uint8_t drops the higher bits.
void ByteBuffer::WriteUnsigned(std::int64_t offset, int width, std::uint64_t value) {
    Check(offset, width);
    std::uint8_t* p = mBytes.get() + offset;
    for (int i = 0; i < width; ++i) {
        const int shift = mLittleEndian ? 8 * i : 8 * (width - 1 - i);
        p[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

// The narrowing cast keeps the low byte as two's complement, so the byte 0xFF reads as -1.
std::int8_t ByteBuffer::Int8Value(std::int64_t offset) const {
    return static_cast<std::int8_t>(ReadUnsigned(offset, 1));
}
void ByteBuffer::SetInt8Value(std::int64_t offset, std::int8_t value) {
    WriteUnsigned(offset, 1, static_cast<std::uint8_t>(value));
}
std::uint8_t ByteBuffer::UInt8Value(std::int64_t offset) const {
    return static_cast<std::uint8_t>(ReadUnsigned(offset, 1));
}
void ByteBuffer::SetUInt8Value(std::int64_t offset, std::uint8_t value) { WriteUnsigned(offset, 1, value); }

std::int32_t ByteBuffer::Int32Value(std::int64_t offset) const {
    return static_cast<std::int32_t>(ReadUnsigned(offset, 4));
}
void ByteBuffer::SetInt32Value(std::int64_t offset, std::int32_t value) {
    WriteUnsigned(offset, 4, static_cast<std::uint32_t>(value));
}
std::uint32_t ByteBuffer::UInt32Value(std::int64_t offset) const {
    return static_cast<std::uint32_t>(ReadUnsigned(offset, 4));
}
void ByteBuffer::SetUInt32Value(std::int64_t offset, std::uint32_t value) { WriteUnsigned(offset, 4, value); }

std::int64_t ByteBuffer::Int64Value(std::int64_t offset) const {
    return static_cast<std::int64_t>(ReadUnsigned(offset, 8));
}
void ByteBuffer::SetInt64Value(std::int64_t offset, std::int64_t value) {
    WriteUnsigned(offset, 8, static_cast<std::uint64_t>(value));
}
std::uint64_t ByteBuffer::UInt64Value(std::int64_t offset) const { return ReadUnsigned(offset, 8); }
void ByteBuffer::SetUInt64Value(std::int64_t offset, std::uint64_t value) { WriteUnsigned(offset, 8, value); }

// bit_cast carries the IEEE bit pattern unchanged, so floating-point values also follow the
// byte-order flag.
double ByteBuffer::DoubleValue(std::int64_t offset) const {
    return std::bit_cast<double>(ReadUnsigned(offset, 8));
}
void ByteBuffer::SetDoubleValue(std::int64_t offset, double value) {
    WriteUnsigned(offset, 8, std::bit_cast<std::uint64_t>(value));
}
float ByteBuffer::SingleValue(std::int64_t offset) const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(ReadUnsigned(offset, 4)));
}
void ByteBuffer::SetSingleValue(std::int64_t offset, float value) {
    WriteUnsigned(offset, 4, std::bit_cast<std::uint32_t>(value));
}

// memcpy copies the bytes in the machine's own order and places no alignment demand on `offset`.
void* ByteBuffer::PtrValue(std::int64_t offset) const {
    Check(offset, sizeof(void*));
    void* value = nullptr;
    std::memcpy(&value, mBytes.get() + offset, sizeof value);
    return value;
}
void ByteBuffer::SetPtrValue(std::int64_t offset, const void* value) {
    Check(offset, sizeof(void*));
    std::memcpy(mBytes.get() + offset, &value, sizeof value);
}

Text ByteBuffer::CString(std::int64_t offset) const {
    // Length 0 lets `offset` equal the size; that case yields empty text.
    Check(offset, 0);
    const auto* begin = reinterpret_cast<const char*>(mBytes.get()) + offset;
    const auto available = static_cast<std::size_t>(mSize - offset);
    // The search is bounded by the bytes left, so a buffer with no zero byte is never read past
    // its end.
    const auto* zero = static_cast<const char*>(std::memchr(begin, 0, available));
    const std::size_t length = zero ? static_cast<std::size_t>(zero - begin) : available;
    return Text::FromBytes(std::string(begin, length));
}

Text ByteBuffer::StringValue(std::int64_t offset, std::int64_t length) const {
    Check(offset, length);
    return Text::FromBytes(
        std::string(reinterpret_cast<const char*>(mBytes.get()) + offset, static_cast<std::size_t>(length)));
}

// Only the text's bytes are overwritten; nothing after them changes and no terminator is added.
void ByteBuffer::SetStringValue(std::int64_t offset, const Text& text) {
    Check(offset, text.ByteLength());
    if (!text.IsEmpty()) std::memcpy(mBytes.get() + offset, text.Bytes().data(), text.Bytes().size());
}

}  // namespace fw
