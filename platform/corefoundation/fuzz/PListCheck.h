// What the property-list fuzz targets check of a list read from their input:
// a failure comes with a reason, and a list holds only the kinds of value a
// property list may hold, keys that are strings, and nesting within the
// readers' bound. Shared objects are looked at once.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace plistfuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

constexpr int kMaxDepth = 512;

class ListCheck {
public:
    void walk(CFTypeRef value, int depth) {
        const CFTypeID type = CFGetTypeID(value);
        if (type == CFStringGetTypeID() || type == CFNumberGetTypeID() || type == CFBooleanGetTypeID() ||
            type == CFDateGetTypeID() || type == CFDataGetTypeID()) {
            return;
        }
        check(type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID());
        check(depth < kMaxDepth);
        if (!seen_.insert(value).second) return;
        if (type == CFArrayGetTypeID()) {
            const auto array = static_cast<CFArrayRef>(value);
            for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) walk(CFArrayGetValueAtIndex(array, i), depth + 1);
            return;
        }
        const auto dict = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dict);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            check(CFGetTypeID(keys[i]) == CFStringGetTypeID());
            walk(values[i], depth + 1);
        }
    }

private:
    std::set<CFTypeRef> seen_;
};

// Reads the bytes with the mutability option; checks the answer and gives
// the list (owned by the caller) or NULL.
inline CFPropertyListRef readChecked(const uint8_t* data, size_t size, CFOptionFlags mutability) {
    CFDataRef bytes = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
    check(bytes != nullptr);
    CFStringRef error = nullptr;
    CFPropertyListRef list = CFPropertyListCreateFromXMLData(nullptr, bytes, mutability, &error);
    CFRelease(bytes);
    check((list == nullptr) == (error != nullptr));
    if (error) {
        check(CFStringGetLength(error) > 0);
        CFRelease(error);
        return nullptr;
    }
    ListCheck().walk(list, 0);
    return list;
}

}  // namespace plistfuzz
