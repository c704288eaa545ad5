// Fuzz target: bytes from outside in any available encoding. Creation either
// fails or gives a string that converts to UTF-8 within the maximum size
// and, for the Unicode encodings, back to the same text.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool isUnicode(CFStringEncoding e) {
    return e == kCFStringEncodingUTF8 || e == kCFStringEncodingUTF16 || e == kCFStringEncodingUTF16BE ||
           e == kCFStringEncodingUTF16LE || e == kCFStringEncodingUTF32 || e == kCFStringEncodingUTF32BE ||
           e == kCFStringEncodingUTF32LE;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t count = 0;
    const CFStringEncoding* list = CFStringGetListOfAvailableEncodings();
    while (list[count] != kCFStringEncodingInvalidId) ++count;
    const CFStringEncoding encoding = list[data[0] % count];
    const bool external = data[1] & 1;

    CFStringRef s = CFStringCreateWithBytes(nullptr, data + 2, static_cast<CFIndex>(size - 2), encoding, external);
    if (!s) return 0;
    const CFIndex length = CFStringGetLength(s);
    const CFIndex maximum = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
    check(maximum >= 0);
    std::vector<char> utf8(static_cast<size_t>(maximum) + 1);
    check(CFStringGetCString(s, utf8.data(), maximum + 1, kCFStringEncodingUTF8));

    if (isUnicode(encoding)) {
        CFIndex used = 0;
        check(CFStringGetBytes(s, CFRangeMake(0, length), encoding, 0, external, nullptr, 0, &used) == length);
        std::vector<UInt8> bytes(static_cast<size_t>(used) + 1);
        CFStringGetBytes(s, CFRangeMake(0, length), encoding, 0, external, bytes.data(), used, &used);
        CFStringRef back = CFStringCreateWithBytes(nullptr, bytes.data(), used, encoding, external);
        check(back && CFEqual(back, s));
        CFRelease(back);
    }
    CFRelease(s);
    return 0;
}
