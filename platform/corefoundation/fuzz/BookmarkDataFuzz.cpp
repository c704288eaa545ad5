// Fuzz target: bookmark data from outside. Input: one flag byte, then the
// data; flag bit 0 resolves relative to the root folder, bit 1 passes a key
// list. The data either resolves to an absolute file URL without an error,
// or gives NULL with a POSIX-domain error and leaves the stale flag as it
// was; never both.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void release(CFTypeRef cf) {
    if (cf) CFRelease(cf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    CFDataRef bookmark = CFDataCreate(nullptr, data + 1, static_cast<CFIndex>(size - 1));
    check(bookmark != nullptr);
    CFURLRef root = (flags & 1) ? CFURLCreateWithString(nullptr, CFSTR("file:///"), nullptr) : nullptr;
    const void* keyValues[] = {kCFURLNameKey};
    CFArrayRef keys = (flags & 2) ? CFArrayCreate(nullptr, keyValues, 1, &kCFTypeArrayCallBacks) : nullptr;

    Boolean stale = 2;
    CFErrorRef error = nullptr;
    CFURLRef url = CFURLCreateByResolvingBookmarkData(nullptr, bookmark, 0, root, keys, &stale, &error);
    check((url == nullptr) != (error == nullptr));
    if (url) {
        check(stale == 0 || stale == 1);
        check(CFURLGetBaseURL(url) == nullptr);
        std::vector<UInt8> path(300 * 1024, 0x7f);
        check(CFURLGetFileSystemRepresentation(url, true, path.data(), static_cast<CFIndex>(path.size())));
        check(path[0] == '/');
        CFStringRef scheme = CFURLCopyScheme(url);
        check(scheme && CFEqual(scheme, CFSTR("file")));
        release(scheme);
    } else {
        check(stale == 2);
        check(CFEqual(CFErrorGetDomain(error), kCFErrorDomainPOSIX));
        check(CFErrorGetCode(error) != 0);
    }
    release(error);
    release(url);
    release(keys);
    release(root);
    release(bookmark);
    return 0;
}
