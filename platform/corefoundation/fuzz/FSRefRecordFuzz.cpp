// Fuzz target: FSRef records from outside. The input is laid over a valid
// record of the root folder (XOR, byte by byte, up to the record's 80
// bytes), so that an empty input, or one of zero bytes, is the valid record
// itself. Exactly the unedited record names the root folder; every edit
// names nothing.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const FSRef& rootRecord() {
    static const FSRef record = [] {
        FSRef r;
        CFURLRef root = CFURLCreateWithString(nullptr, CFSTR("file:///"), nullptr);
        check(root && CFURLGetFSRef(root, &r));
        CFRelease(root);
        return r;
    }();
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FSRef record = rootRecord();
    bool edited = false;
    for (size_t i = 0; i < size && i < sizeof record.hidden; ++i) {
        record.hidden[i] ^= data[i];
        edited = edited || data[i] != 0;
    }
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &record);
    check((url != nullptr) == !edited);
    if (url) {
        check(CFEqual(CFURLGetString(url), CFSTR("file:///")));
        CFRelease(url);
    }
    return 0;
}
