#include "cfobjects/core/PlatformText.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "cfobjects/framework/PlatformString.h"

namespace CoreFoundation {

fw::Text TypeIDDescription(CFTypeID typeID) {
    // A copy that may be nil: adopted only when there is one.
    const fw::PlatformString description = fw::PlatformString::Adopt(::CFCopyTypeIDDescription(typeID));
    return description.ToText();
}

std::string HexAddress(const void* address) {
    char digits[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(digits, sizeof digits, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
    return digits;
}

}  // namespace CoreFoundation
