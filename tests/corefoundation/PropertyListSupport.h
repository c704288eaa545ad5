// Helpers of the property-list tests: reading bytes, writing values, and
// making the values to write.
#pragma once

#include "CFTestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace plisttest {

inline std::string text(CFStringRef s) {
    return s ? utf8Of(s) : std::string();
}

// The list the bytes hold, read with the mutability option; nil and the
// reason in *error when they hold none.
inline CFOwned<CFPropertyListRef> readList(const std::string& bytes, CFOptionFlags mutability = 0,
                                           std::string* error = nullptr) {
    CFOwned<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    CFStringRef reason = nullptr;
    CFOwned<CFPropertyListRef> list(CFPropertyListCreateFromXMLData(nullptr, data.get(), mutability, &reason));
    CFOwned<CFStringRef> owned(reason);
    if (error) *error = text(reason);
    return list;
}

// The bytes of the list written in the format by CFPropertyListWrite to a
// stream over a buffer (a larger one when the stream was full); empty and
// the reason in *error when it was not written.
inline std::string writeList(CFPropertyListRef list, CFPropertyListFormat format, std::string* error = nullptr) {
    for (size_t capacity = 4096;; capacity *= 8) {
        std::string buffer(capacity, '\0');
        CFOwned<CFWriteStreamRef> stream(
            CFWriteStreamCreateWithBuffer(nullptr, reinterpret_cast<UInt8*>(buffer.data()), static_cast<CFIndex>(capacity)));
        EXPECT_TRUE(CFWriteStreamOpen(stream.get()));
        CFErrorRef failure = nullptr;
        const CFIndex written = CFPropertyListWrite(list, stream.get(), format, 0, &failure);
        CFOwned<CFErrorRef> owned(failure);
        CFWriteStreamClose(stream.get());
        EXPECT_EQ(written == 0, failure != nullptr);
        if (written > 0) {
            if (error) error->clear();
            return buffer.substr(0, static_cast<size_t>(written));
        }
        if (failure && CFErrorGetCode(failure) == kCFPropertyListWriteStreamError && capacity < (size_t(1) << 28)) {
            continue;
        }
        CFOwned<CFStringRef> description(failure ? CFErrorCopyDescription(failure) : nullptr);
        if (error) *error = text(description.get());
        return {};
    }
}

inline CFOwned<CFNumberRef> integer(int64_t value) {
    return CFOwned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

inline CFOwned<CFNumberRef> integer128(int64_t high, uint64_t low) {
    const CFSInt128Struct value{high, low};
    return CFOwned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt128Type, &value));
}

inline CFOwned<CFNumberRef> real(double value) {
    return CFOwned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value));
}

inline CFOwned<CFDateRef> date(CFAbsoluteTime time) {
    return CFOwned<CFDateRef>(CFDateCreate(nullptr, time));
}

inline CFOwned<CFDataRef> makeData(const std::string& bytes) {
    return CFOwned<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

inline CFOwned<CFArrayRef> array(std::initializer_list<CFTypeRef> values) {
    std::vector<const void*> items(values.begin(), values.end());
    return CFOwned<CFArrayRef>(
        CFArrayCreate(nullptr, items.data(), static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks));
}

inline CFOwned<CFDictionaryRef> dictionary(std::initializer_list<std::pair<CFTypeRef, CFTypeRef>> pairs) {
    std::vector<const void*> keys, values;
    for (const auto& [key, value] : pairs) {
        keys.push_back(key);
        values.push_back(value);
    }
    return CFOwned<CFDictionaryRef>(CFDictionaryCreate(nullptr, keys.data(), values.data(),
                                                       static_cast<CFIndex>(keys.size()),
                                                       &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks));
}

// The big-endian bytes of a value.
inline std::string bigEndian(uint64_t value, unsigned width) {
    std::string bytes(width, '\0');
    for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<char>(value >> (8 * (width - 1 - i)));
    return bytes;
}

// A binary property list assembled by hand from its objects' bytes, with
// the smallest offsets, references of `refSize` bytes and root `top`.
inline std::string binaryList(const std::vector<std::string>& objects, unsigned refSize = 1, uint64_t top = 0) {
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const uint64_t tableOffset = bytes.size();
    const unsigned offsetSize = tableOffset <= 0xFF ? 1 : (tableOffset <= 0xFFFF ? 2 : 4);
    for (uint64_t offset : offsets) bytes += bigEndian(offset, offsetSize);
    bytes += std::string(6, '\0');
    bytes += static_cast<char>(offsetSize);
    bytes += static_cast<char>(refSize);
    bytes += bigEndian(objects.size(), 8);
    bytes += bigEndian(top, 8);
    bytes += bigEndian(tableOffset, 8);
    return bytes;
}

// Fields of the trailer, by their offset from its start.
enum TrailerField : size_t {
    kOffsetSize = 6,
    kRefSize = 7,
    kObjectCount = 8,
    kTopObject = 16,
    kTableOffset = 24,
};

inline std::string withTrailerField(std::string bytes, TrailerField field, uint64_t value) {
    const unsigned width = field < kObjectCount ? 1 : 8;
    bytes.replace(bytes.size() - 32 + field, width, bigEndian(value, width));
    return bytes;
}

}  // namespace plisttest
