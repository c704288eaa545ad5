// Fuzz target: outside bytes read as a binary property list ("bplist00" is
// put in front of an input that does not begin with it). Reading with each
// mutability option either fails with a reason or gives a list of
// property-list values (see PListCheck.h).
#include "PListCheck.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kMagic[] = "bplist00";
    std::vector<uint8_t> bytes;
    if (size < 8 || std::memcmp(data, kMagic, 8) != 0) {
        bytes.assign(kMagic, kMagic + 8);
        bytes.insert(bytes.end(), data, data + size);
        data = bytes.data();
        size = bytes.size();
    }
    for (CFOptionFlags mutability : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                     kCFPropertyListMutableContainersAndLeaves}) {
        if (CFPropertyListRef list = plistfuzz::readChecked(data, size, mutability)) CFRelease(list);
    }
    return 0;
}
