#include "cfobjects/core/StoredObject.h"

#include <cstring>

namespace CoreFoundation {

CFTypeRef ObjectStoredAt(const void* address) {
    if (!address) return nullptr;
    // The symbol need not be aligned for a pointer.
    CFTypeRef value = nullptr;
    std::memcpy(&value, address, sizeof value);
    // Asked of the platform without reading through the value.
    return ::TVCFIsObject(value) ? value : nullptr;
}

}  // namespace CoreFoundation
