// Data: runs of bytes, immutable and mutable, under one type identifier.
#include "Runtime.h"

#include <CoreFoundation/CFData.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

struct __CFData {
    tv::CFRuntimeBase base;
    std::vector<UInt8> bytes;
    CFIndex capacity;  // the most bytes mutable data may hold; 0: no limit
};

namespace {

// What CFDataGetBytePtr gives for empty data: a valid address, never read.
constexpr UInt8 kNoBytes[1] = {0};

// The hash looks at this many bytes at most (with the length), so that
// hashing large data stays cheap; equal data still hashes equal.
constexpr size_t kHashedBytes = 80;

const __CFData* asData(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFData>(cf, tv::kDataTypeID, function);
}

__CFData* editableData(CFTypeRef cf, const char* function) noexcept {
    return tv::editable<__CFData>(cf, tv::kDataTypeID, function);
}

// Whether the range lies within `size` bytes.
bool within(CFRange range, size_t size) noexcept {
    if (range.location < 0 || range.length < 0) return false;
    const auto location = static_cast<size_t>(range.location);
    return location <= size && static_cast<size_t>(range.length) <= size - location;
}

// Whether bytes given for an edit are usable: a count of 0 or more, and an
// address unless the count is 0.
bool usableBytes(const UInt8* bytes, CFIndex length) noexcept {
    return length >= 0 && (bytes != nullptr || length == 0);
}

// Whether the data may hold `size` bytes after an edit.
bool fits(const __CFData* data, size_t size) noexcept {
    if (size > static_cast<size_t>(std::numeric_limits<CFIndex>::max())) return false;
    return data->capacity == 0 || size <= static_cast<size_t>(data->capacity);
}

// Whether the bytes [bytes, bytes + length) lie in the data's own storage,
// which an edit may move.
bool insideStorage(const __CFData* data, const UInt8* bytes, CFIndex length) noexcept {
    if (length == 0 || data->bytes.capacity() == 0) return false;
    const std::less<const UInt8*> before;
    const UInt8* begin = data->bytes.data();
    const UInt8* end = begin + data->bytes.capacity();
    return before(begin, bytes + length) && before(bytes, end);
}

// Replaces `range` (within the data) by `length` new bytes; the caller has
// checked the arguments. Throws std::bad_alloc, leaving the data as it was.
void replace(__CFData* data, CFRange range, const UInt8* bytes, CFIndex length) {
    std::vector<UInt8> copy;
    if (insideStorage(data, bytes, length)) {
        copy.assign(bytes, bytes + length);
        bytes = copy.data();
    }
    std::vector<UInt8>& v = data->bytes;
    const auto at = v.begin() + range.location;
    if (length > range.length) {
        v.insert(at + range.length, static_cast<size_t>(length - range.length), 0);
    } else if (length < range.length) {
        v.erase(at + length, at + range.length);
    }
    if (length > 0) std::memcpy(v.data() + range.location, bytes, static_cast<size_t>(length));
}

__CFData* newData(tv::Mutability mutability, CFIndex capacity) {
    __CFData* data = tv::newObject<__CFData>(tv::kDataTypeID, mutability);
    data->capacity = capacity;
    return data;
}

}  // namespace

namespace tv {

bool data::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    return reinterpret_cast<const __CFData*>(a)->bytes == reinterpret_cast<const __CFData*>(b)->bytes;
}

CFHashCode data::hash(const CFRuntimeBase* object) {
    const std::vector<UInt8>& bytes = reinterpret_cast<const __CFData*>(object)->bytes;
    const CFHashCode head = hashMemory(bytes.data(), std::min(bytes.size(), kHashedBytes));
    return head ^ static_cast<CFHashCode>(bytes.size());
}

std::u16string data::describe(const CFRuntimeBase* object) {
    // The bytes in hexadecimal; of long data only the first and last ones.
    constexpr size_t kShown = 24, kHead = 16, kTail = 8;
    const std::vector<UInt8>& bytes = reinterpret_cast<const __CFData*>(object)->bytes;
    std::string text = "{length = " + std::to_string(bytes.size()) + ", bytes = 0x";
    auto hex = [&text](UInt8 byte) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    };
    if (bytes.size() <= kShown) {
        for (UInt8 byte : bytes) hex(byte);
    } else {
        for (size_t i = 0; i < kHead; ++i) hex(bytes[i]);
        text += " ... ";
        for (size_t i = bytes.size() - kTail; i < bytes.size(); ++i) hex(bytes[i]);
    }
    text += "}";
    return ascii16(text);
}

void data::finalize(CFRuntimeBase* object) {
    deleteObject<__CFData>(object);
}

}  // namespace tv

extern "C" {

CFTypeID CFDataGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kDataTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length) {
    TV_COUNT_CALL();
    if (!usableBytes(bytes, length) || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFDataRef>(nullptr, [&] {
        std::vector<UInt8> copy(bytes, bytes + length);
        __CFData* data = newData(tv::Mutability::Immutable, 0);
        data->bytes = std::move(copy);
        return data;
    });
}

CFIndex CFDataGetLength(CFDataRef theData) {
    TV_COUNT_CALL();
    const __CFData* data = asData(theData, __func__);
    return data ? static_cast<CFIndex>(data->bytes.size()) : 0;
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
    TV_COUNT_CALL();
    const __CFData* data = asData(theData, __func__);
    if (!data || !buffer || !within(range, data->bytes.size()) || range.length == 0) return;
    std::memcpy(buffer, data->bytes.data() + range.location, static_cast<size_t>(range.length));
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
    TV_COUNT_CALL();
    const __CFData* data = asData(theData, __func__);
    if (!data) return nullptr;
    return data->bytes.empty() ? kNoBytes : data->bytes.data();
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity) {
    TV_COUNT_CALL();
    if (capacity < 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFMutableDataRef>(nullptr, [&] { return newData(tv::Mutability::Mutable, capacity); });
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef theData) {
    TV_COUNT_CALL();
    const __CFData* source = asData(theData, __func__);
    if (!source || capacity < 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    if (capacity != 0 && static_cast<size_t>(capacity) < source->bytes.size()) return nullptr;
    return tv::guarded<CFMutableDataRef>(nullptr, [&] {
        std::vector<UInt8> copy = source->bytes;
        __CFData* data = newData(tv::Mutability::Mutable, capacity);
        data->bytes = std::move(copy);
        return data;
    });
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
    TV_COUNT_CALL();
    __CFData* data = editableData(theData, __func__);
    if (!data || !usableBytes(bytes, length) || length == 0) return;
    const size_t size = data->bytes.size();
    if (static_cast<size_t>(length) > std::numeric_limits<size_t>::max() - size || !fits(data, size + length)) return;
    tv::guarded<bool>(false, [&] {
        if (insideStorage(data, bytes, length)) {
            const std::vector<UInt8> copy(bytes, bytes + length);
            data->bytes.insert(data->bytes.end(), copy.begin(), copy.end());
        } else {
            data->bytes.insert(data->bytes.end(), bytes, bytes + length);
        }
        return true;
    });
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
    TV_COUNT_CALL();
    __CFData* data = editableData(theData, __func__);
    if (!data || !within(range, data->bytes.size()) || range.length == 0) return;
    replace(data, range, nullptr, 0);  // shrinking allocates nothing
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength) {
    TV_COUNT_CALL();
    __CFData* data = editableData(theData, __func__);
    if (!data || !within(range, data->bytes.size()) || !usableBytes(newBytes, newLength)) return;
    // The new size, size - range.length + newLength, without overflow.
    const size_t kept = data->bytes.size() - static_cast<size_t>(range.length);
    if (static_cast<size_t>(newLength) > std::numeric_limits<size_t>::max() - kept || !fits(data, kept + newLength)) {
        return;
    }
    tv::guarded<bool>(false, [&] {
        replace(data, range, newBytes, newLength);
        return true;
    });
}

}  // extern "C"
