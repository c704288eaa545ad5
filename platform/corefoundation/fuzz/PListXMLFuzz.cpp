// Fuzz target: outside bytes read as a property list, in particular XML.
// Reading with each mutability option either fails with a reason or gives a
// list of property-list values (see PListCheck.h).
//
// In builds with the test hooks, the XML reader's two tokenizers are also
// set against each other: whatever the fast scanner reads alone, expat reads
// alone into the same list (equal, of the same kinds of value and equally
// mutable); whatever it declines, expat answers as it always does.
#include "PListCheck.h"

#ifdef TREVALUNE_CF_TEST_HOOKS
#include <CoreFoundation/TVTestHooks.h>
#endif

namespace {

using plistfuzz::check;

#ifdef TREVALUNE_CF_TEST_HOOKS

// Whether two values are alike beyond CFEqual: the same types, integers and
// reals told apart, and the same mutability, all the way down.
bool alike(CFTypeRef a, CFTypeRef b) {
    const CFTypeID type = CFGetTypeID(a);
    if (type != CFGetTypeID(b) || !CFEqual(a, b)) return false;
    if ((TVCFEditRefusal(a) == nullptr) != (TVCFEditRefusal(b) == nullptr)) return false;
    if (type == CFNumberGetTypeID()) {
        return CFNumberIsFloatType(static_cast<CFNumberRef>(a)) == CFNumberIsFloatType(static_cast<CFNumberRef>(b));
    }
    if (type == CFArrayGetTypeID()) {
        const auto x = static_cast<CFArrayRef>(a), y = static_cast<CFArrayRef>(b);
        for (CFIndex i = 0; i < CFArrayGetCount(x); ++i) {
            if (!alike(CFArrayGetValueAtIndex(x, i), CFArrayGetValueAtIndex(y, i))) return false;
        }
    } else if (type == CFDictionaryGetTypeID()) {
        const auto x = static_cast<CFDictionaryRef>(a), y = static_cast<CFDictionaryRef>(b);
        const CFIndex count = CFDictionaryGetCount(x);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(x, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            const void* other = nullptr;
            if (!CFDictionaryGetValueIfPresent(y, keys[i], &other) || !alike(values[i], other)) return false;
        }
    }
    return true;
}

void compareTokenizers(const uint8_t* data, size_t size, CFOptionFlags mutability) {
    CFDataRef bytes = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
    check(bytes != nullptr);
    CFPropertyListRef scanned = TVCFPropertyListCreateWithXMLTokenizers(bytes, mutability, kTVCFXMLScannerOnly, nullptr);
    if (scanned) {
        CFPropertyListRef expat = TVCFPropertyListCreateWithXMLTokenizers(bytes, mutability, kTVCFXMLExpatOnly, nullptr);
        check(expat != nullptr && alike(scanned, expat));
        CFRelease(expat);
        CFRelease(scanned);
    }
    CFRelease(bytes);
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (CFOptionFlags mutability : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                     kCFPropertyListMutableContainersAndLeaves}) {
        if (CFPropertyListRef list = plistfuzz::readChecked(data, size, mutability)) CFRelease(list);
#ifdef TREVALUNE_CF_TEST_HOOKS
        compareTokenizers(data, size, mutability);
#endif
    }
    return 0;
}
