// Fuzz target: URL texts from outside, alone or relative to a base text.
// Input: one flag byte, then the text; with flag bit 0 set, the base text,
// a NUL byte and the reference text. Every text is read as ISO Latin-1, so
// any bytes make a string. A text either makes no URL or a URL that keeps
// it, resolves to an absolute URL that is itself a valid URL text, and
// answers every component and path question within its buffers.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

CFStringRef latin1(const uint8_t* data, size_t size) {
    return CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(size), kCFStringEncodingISOLatin1, false);
}

void release(CFTypeRef cf) {
    if (cf) CFRelease(cf);
}

void exercise(CFURLRef url) {
    CFURLRef absolute = CFURLCopyAbsoluteURL(url);
    check(absolute != nullptr);
    check(CFURLGetBaseURL(absolute) == nullptr);
    CFURLRef again = CFURLCreateWithString(nullptr, CFURLGetString(absolute), nullptr);
    check(again != nullptr && CFEqual(again, absolute) && CFHash(again) == CFHash(absolute));
    release(again);
    release(absolute);

    const CFStringRef copies[] = {
        CFURLCopyScheme(url),   CFURLCopyHostName(url), CFURLCopyNetLocation(url),           CFURLCopyUserName(url),
        CFURLCopyPassword(url), CFURLCopyQueryString(url, nullptr), CFURLCopyQueryString(url, CFSTR("&=")),
    };
    for (CFStringRef s : copies) {
        check(s == nullptr || CFGetTypeID(s) == CFStringGetTypeID());
        release(s);
    }
    check(CFURLGetPortNumber(url) >= -1);
    (void)CFURLCanBeDecomposed(url);

    for (const bool resolve : {false, true}) {
        std::vector<UInt8> buffer(4096, 0x7f);
        if (CFURLGetFileSystemRepresentation(url, resolve, buffer.data(), static_cast<CFIndex>(buffer.size()))) {
            const size_t length = strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size());
            check(length > 0 && length < buffer.size());
            std::vector<UInt8> exact(length + 1, 0x7f);
            check(CFURLGetFileSystemRepresentation(url, resolve, exact.data(), static_cast<CFIndex>(length + 1)));
            check(std::memcmp(exact.data(), buffer.data(), length + 1) == 0);
            check(!CFURLGetFileSystemRepresentation(url, resolve, exact.data(), static_cast<CFIndex>(length)));
        } else {
            check(buffer[0] == 0x7f);
        }
    }

    CFURLRef appended = CFURLCreateCopyAppendingPathComponent(nullptr, url, CFSTR("a b"), true);
    if (appended) {
        check(CFURLGetBaseURL(appended) == CFURLGetBaseURL(url));
        CFURLRef appendedAbsolute = CFURLCopyAbsoluteURL(appended);
        check(appendedAbsolute != nullptr);
        release(appendedAbsolute);
    }
    release(appended);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool withBase = data[0] & 1;
    ++data;
    --size;
    CFURLRef base = nullptr;
    if (withBase) {
        const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
        if (!nul) return 0;
        CFStringRef baseText = latin1(data, static_cast<size_t>(nul - data));
        base = CFURLCreateWithString(nullptr, baseText, nullptr);
        release(baseText);
        size -= static_cast<size_t>(nul - data) + 1;
        data = nul + 1;
        if (!base) return 0;
        exercise(base);
    }
    CFStringRef text = latin1(data, size);
    check(text != nullptr);
    CFURLRef url = CFURLCreateWithString(nullptr, text, base);
    if (url) {
        check(CFEqual(CFURLGetString(url), text));
        CFURLRef same = CFURLCreateWithString(nullptr, text, base);
        check(same && CFEqual(same, url) && CFHash(same) == CFHash(url));
        release(same);
        exercise(url);
    }
    release(url);
    release(text);
    release(base);
    return 0;
}
