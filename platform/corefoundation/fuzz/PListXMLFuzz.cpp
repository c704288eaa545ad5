// Fuzz target: outside bytes read as a property list, in particular XML.
// Reading with each mutability option either fails with a reason or gives a
// list of property-list values (see PListCheck.h).
#include "PListCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (CFOptionFlags mutability : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                     kCFPropertyListMutableContainersAndLeaves}) {
        if (CFPropertyListRef list = plistfuzz::readChecked(data, size, mutability)) CFRelease(list);
    }
    return 0;
}
