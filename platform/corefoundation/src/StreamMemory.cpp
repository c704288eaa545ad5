// Streams over bytes in memory, read and written in place.
#include "StreamImpl.h"

#include <algorithm>
#include <cstring>

namespace tv::streams {

namespace {

// Serves bytes from the current position onward: each read copies what is left up to the amount
// asked for, and the position only moves forward.
class MemoryReadStream final : public Stream {
public:
    MemoryReadStream(const UInt8* bytes, CFIndex length, CFAllocatorRef deallocator)
        : bytes_(bytes), length_(length), deallocator_(deallocator) {}

    // Frees the bytes through the given deallocator unless it is kCFAllocatorNull. Nulling the
    // pointer afterwards keeps a second dispose from freeing them again.
    void disposeTarget() noexcept override {
        if (deallocator_ != kCFAllocatorNull && bytes_) {
            CFAllocatorDeallocate(deallocator_, const_cast<UInt8*>(bytes_));
        }
        bytes_ = nullptr;
    }

protected:
    bool openTarget() noexcept override { return true; }
    void closeTarget() noexcept override {}

    CFIndex readBytes(UInt8* buffer, CFIndex length) noexcept override {
        // Clipped to what remains. With 10 bytes at position 8, a request for 5 gives 2; at the
        // end it gives 0, the end-of-data result.
        const CFIndex count = std::min(length, length_ - position_);
        if (count > 0) std::memcpy(buffer, bytes_ + position_, static_cast<size_t>(count));
        position_ += count;
        return count;
    }

    // False once every byte has been handed out.
    bool readable() noexcept override { return position_ < length_; }

private:
    const UInt8* bytes_;
    CFIndex length_;
    CFIndex position_ = 0;
    CFAllocatorRef deallocator_;
};

// Fills the caller's buffer from the front and never writes past its capacity. The buffer stays
// the caller's: it is not freed here.
class MemoryWriteStream final : public Stream {
public:
    MemoryWriteStream(UInt8* buffer, CFIndex capacity) : buffer_(buffer), capacity_(capacity) {}

protected:
    bool openTarget() noexcept override { return true; }
    void closeTarget() noexcept override {}

    CFIndex writeBytes(const UInt8* buffer, CFIndex length) noexcept override {
        // With capacity 4 and position 3, a write of 10 bytes stores 1; once full, every write
        // returns 0.
        const CFIndex count = std::min(length, capacity_ - position_);
        if (count > 0) std::memcpy(buffer_ + position_, buffer, static_cast<size_t>(count));
        position_ += count;
        return count;
    }

    bool full() const noexcept override { return position_ == capacity_; }

private:
    UInt8* buffer_;
    CFIndex capacity_;
    CFIndex position_ = 0;
};

}  // namespace

std::unique_ptr<Stream> memoryReadStream(const UInt8* bytes, CFIndex length, CFAllocatorRef bytesDeallocator) {
    return std::make_unique<MemoryReadStream>(bytes, length, bytesDeallocator);
}

std::unique_ptr<Stream> memoryWriteStream(UInt8* buffer, CFIndex capacity) {
    return std::make_unique<MemoryWriteStream>(buffer, capacity);
}

}  // namespace tv::streams
