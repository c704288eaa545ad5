#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Text.h"

namespace fw {

/// The framework's byte buffer: a run of bytes with a size, shared by
/// std::shared_ptr (every holder sees the same bytes).
///
/// A new buffer is zero-filled. Data() stays at one address while the size
/// does not change; setting the size moves the bytes to a new block, keeping
/// the common part and zero-filling any growth. Data() is never null, also
/// for a buffer of size 0.
///
/// While something works on the bytes in place (a stream over them), it
/// holds a SizeLock on the buffer: setting a new size then raises
/// RuntimeException and changes nothing, so the bytes never move under it.
///
/// Typed reads and writes take a byte offset and follow the byte-order flag
/// (LittleEndian(), little-endian by default); pointers are always read and
/// written in the machine's own order, since they are handed to the
/// platform as they stand. Any access that does not lie wholly within the
/// buffer raises OutOfBoundsException.
class ByteBuffer : public Object {
public:
    /// A zero-filled buffer of `size` bytes; OutOfBoundsException for a
    /// negative size.
    /// Keeps a buffer's size (and so its bytes' address) fixed, and the
    /// buffer alive, for as long as it lives. A default-made lock holds no
    /// buffer.
    class SizeLock {
    public:
        SizeLock() noexcept = default;
        explicit SizeLock(std::shared_ptr<ByteBuffer> buffer) noexcept;
        SizeLock(SizeLock&& other) noexcept;
        SizeLock& operator=(SizeLock&& other) noexcept;
        ~SizeLock();

    private:
        std::shared_ptr<ByteBuffer> mBuffer;
    };

    explicit ByteBuffer(std::int64_t size = 0);
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() override;

    static std::shared_ptr<ByteBuffer> Create(std::int64_t size);
    /// A buffer holding the text's bytes exactly as stored (in its own
    /// encoding, no terminator).
    static std::shared_ptr<ByteBuffer> FromText(const Text& text);

    std::int64_t Size() const noexcept { return mSize; }
    /// New size (0 or more, else OutOfBoundsException); see the class note.
    /// A new size raises RuntimeException, changing nothing, while a
    /// SizeLock holds the buffer.
    void SetSize(std::int64_t size);

    std::uint8_t* Data() noexcept { return mBytes.get(); }
    const std::uint8_t* Data() const noexcept { return mBytes.get(); }

    bool LittleEndian() const noexcept { return mLittleEndian; }
    void SetLittleEndian(bool littleEndian) noexcept { mLittleEndian = littleEndian; }

    std::int8_t Int8Value(std::int64_t offset) const;
    void SetInt8Value(std::int64_t offset, std::int8_t value);
    std::uint8_t UInt8Value(std::int64_t offset) const;
    void SetUInt8Value(std::int64_t offset, std::uint8_t value);
    std::int32_t Int32Value(std::int64_t offset) const;
    void SetInt32Value(std::int64_t offset, std::int32_t value);
    std::uint32_t UInt32Value(std::int64_t offset) const;
    void SetUInt32Value(std::int64_t offset, std::uint32_t value);
    std::int64_t Int64Value(std::int64_t offset) const;
    void SetInt64Value(std::int64_t offset, std::int64_t value);
    std::uint64_t UInt64Value(std::int64_t offset) const;
    void SetUInt64Value(std::int64_t offset, std::uint64_t value);
    double DoubleValue(std::int64_t offset) const;
    void SetDoubleValue(std::int64_t offset, double value);
    float SingleValue(std::int64_t offset) const;
    void SetSingleValue(std::int64_t offset, float value);
    void* PtrValue(std::int64_t offset) const;
    void SetPtrValue(std::int64_t offset, const void* value);

    /// The bytes from `offset` up to (not including) the first zero byte,
    /// or to the end when there is none; text without an encoding.
    Text CString(std::int64_t offset) const;
    /// `length` bytes from `offset`, as text without an encoding.
    Text StringValue(std::int64_t offset, std::int64_t length) const;
    /// Writes the text's bytes (as stored, no terminator) at `offset`.
    void SetStringValue(std::int64_t offset, const Text& text);

private:
    void Check(std::int64_t offset, std::int64_t length) const;
    std::uint64_t ReadUnsigned(std::int64_t offset, int width) const;
    void WriteUnsigned(std::int64_t offset, int width, std::uint64_t value);

    std::unique_ptr<std::uint8_t[]> mBytes;
    std::int64_t mSize = 0;
    bool mLittleEndian = true;
    std::int64_t mSizeLocks = 0;
};

}  // namespace fw
