// Fuzz target: outside text read as a UUID. Reading either fails or gives a
// UUID whose text form is the input with its letters in upper case, and
// whose bytes make the same UUID again.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

char upper(uint8_t c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = static_cast<CFIndex>(size);
    // The bytes as UTF-8, or else as Latin-1, which reads any bytes.
    CFStringRef text = CFStringCreateWithBytes(nullptr, data, length, kCFStringEncodingUTF8, false);
    if (!text) text = CFStringCreateWithBytes(nullptr, data, length, kCFStringEncodingISOLatin1, false);
    check(text != nullptr);

    CFUUIDRef uuid = CFUUIDCreateFromString(nullptr, text);
    CFRelease(text);
    if (!uuid) return 0;

    CFStringRef form = CFUUIDCreateString(nullptr, uuid);
    check(form != nullptr);
    char ascii[64] = {};
    check(CFStringGetCString(form, ascii, sizeof ascii, kCFStringEncodingASCII));
    CFRelease(form);
    check(std::strlen(ascii) == size);
    for (size_t i = 0; i < size; ++i) check(ascii[i] == upper(data[i]));

    const CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
    CFUUIDRef again = CFUUIDCreateFromUUIDBytes(nullptr, bytes);
    check(again != nullptr && CFEqual(again, uuid) && CFHash(again) == CFHash(uuid));
    const CFUUIDBytes bytesAgain = CFUUIDGetUUIDBytes(again);
    check(std::memcmp(&bytes, &bytesAgain, sizeof bytes) == 0);
    CFRelease(again);
    CFRelease(uuid);
    return 0;
}
