// Fuzz target: whatever property list the input holds (in either format)
// is written and read back. In the binary format it always can be, and
// reads back equal; in XML, whenever it can be written (its strings and
// dates are ones XML carries), it reads back equal but for dates, which keep
// their whole seconds. Writing is deterministic, and writing what was read
// back gives the same bytes again.
#include "PListCheck.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using plistfuzz::check;

// The bytes of the list written in the format by CFPropertyListWrite to a
// stream over a buffer (a larger one when the stream was full), or an empty
// text when it is not written (the reason is then checked to be there).
std::string write(CFPropertyListRef list, CFPropertyListFormat format, bool* written) {
    for (size_t capacity = 1 << 16;; capacity *= 4) {
        std::string buffer(capacity, '\0');
        CFWriteStreamRef stream = CFWriteStreamCreateWithBuffer(nullptr, reinterpret_cast<UInt8*>(buffer.data()),
                                                                static_cast<CFIndex>(capacity));
        check(stream != nullptr && CFWriteStreamOpen(stream));
        CFErrorRef error = nullptr;
        const CFIndex count = CFPropertyListWrite(list, stream, format, 0, &error);
        CFWriteStreamClose(stream);
        CFRelease(stream);
        check((count == 0) == (error != nullptr));
        *written = count > 0;
        if (count > 0) return buffer.substr(0, static_cast<size_t>(count));
        const bool full = CFErrorGetCode(error) == kCFPropertyListWriteStreamError;
        CFStringRef description = CFErrorCopyDescription(error);
        check(description != nullptr && CFStringGetLength(description) > 0);
        CFRelease(description);
        CFRelease(error);
        if (!full) return {};
        check(capacity < (size_t(1) << 30));
    }
}

CFPropertyListRef read(const std::string& bytes) {
    return plistfuzz::readChecked(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  kCFPropertyListImmutable);
}

// How many values the list holds when every shared object is counted at
// each place it stands, up to a limit.
class Expansion {
public:
    static constexpr size_t kLimit = 200000;

    size_t count(CFTypeRef value) {
        const CFTypeID type = CFGetTypeID(value);
        if (type != CFArrayGetTypeID() && type != CFDictionaryGetTypeID()) return 1;
        if (auto it = counted_.find(value); it != counted_.end()) return it->second;
        size_t total = 1;
        for (CFTypeRef child : children(value)) total = std::min(kLimit, total + count(child));
        counted_[value] = total;
        return total;
    }

    static std::vector<CFTypeRef> children(CFTypeRef value) {
        std::vector<CFTypeRef> all;
        if (CFGetTypeID(value) == CFArrayGetTypeID()) {
            const auto array = static_cast<CFArrayRef>(value);
            for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) all.push_back(CFArrayGetValueAtIndex(array, i));
        } else {
            const auto dict = static_cast<CFDictionaryRef>(value);
            const auto count = static_cast<size_t>(CFDictionaryGetCount(dict));
            std::vector<const void*> keys(count), values(count);
            CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
            all.assign(keys.begin(), keys.end());
            all.insert(all.end(), values.begin(), values.end());
        }
        return all;
    }

private:
    std::map<CFTypeRef, size_t> counted_;
};

// Whether a copy read back holds the same values as the original, dates
// taken to their whole seconds when asked. Pairs of containers found equal
// are not compared again, so shared objects cost once.
class SameValues {
public:
    explicit SameValues(bool wholeSeconds) : wholeSeconds_(wholeSeconds) {}

    bool same(CFTypeRef original, CFTypeRef copy) {
        const CFTypeID type = CFGetTypeID(original);
        if (type != CFGetTypeID(copy)) return false;
        if (type == CFDateGetTypeID() && wholeSeconds_) {
            return std::floor(CFDateGetAbsoluteTime(static_cast<CFDateRef>(original))) ==
                   CFDateGetAbsoluteTime(static_cast<CFDateRef>(copy));
        }
        if (type == CFArrayGetTypeID()) {
            if (equal_.count({original, copy})) return true;
            const auto a = static_cast<CFArrayRef>(original), b = static_cast<CFArrayRef>(copy);
            if (CFArrayGetCount(a) != CFArrayGetCount(b)) return false;
            for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
                if (!same(CFArrayGetValueAtIndex(a, i), CFArrayGetValueAtIndex(b, i))) return false;
            }
            equal_.insert({original, copy});
            return true;
        }
        if (type == CFDictionaryGetTypeID()) {
            if (equal_.count({original, copy})) return true;
            const auto a = static_cast<CFDictionaryRef>(original), b = static_cast<CFDictionaryRef>(copy);
            const CFIndex count = CFDictionaryGetCount(a);
            if (count != CFDictionaryGetCount(b)) return false;
            std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
            CFDictionaryGetKeysAndValues(a, keys.data(), values.data());
            for (CFIndex i = 0; i < count; ++i) {
                const void* other = nullptr;
                if (!CFDictionaryGetValueIfPresent(b, keys[i], &other) || !same(values[i], other)) return false;
            }
            equal_.insert({original, copy});
            return true;
        }
        return CFEqual(original, copy);
    }

private:
    bool wholeSeconds_;
    std::set<std::pair<CFTypeRef, CFTypeRef>> equal_;
};

void roundTrip(CFPropertyListRef list, CFPropertyListFormat format) {
    bool written = false;
    const std::string bytes = write(list, format, &written);
    if (format == kCFPropertyListBinaryFormat_v1_0) check(written);
    if (!written) return;
    bool again = false;
    check(write(list, format, &again) == bytes);

    CFPropertyListRef back = read(bytes);
    check(back != nullptr);
    check(SameValues(format == kCFPropertyListXMLFormat_v1_0).same(list, back));
    check(write(back, format, &again) == bytes);
    CFRelease(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFPropertyListRef list = plistfuzz::readChecked(data, size, kCFPropertyListImmutable);
    if (!list) return 0;
    roundTrip(list, kCFPropertyListBinaryFormat_v1_0);
    // XML writes every shared object out at each place it stands.
    if (Expansion().count(list) < Expansion::kLimit) roundTrip(list, kCFPropertyListXMLFormat_v1_0);
    CFRelease(list);
    return 0;
}
