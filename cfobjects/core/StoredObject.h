#pragma once

#include <CoreFoundation/CoreFoundation.h>

namespace CoreFoundation {

/// The platform object reference stored at `address`, an address of an
/// exported data symbol as CFBundle::DataPointerNotRetained gives it. Nil
/// when the address is nil or when what is stored there is not a platform
/// object: a symbol that holds a number or a structure is read as nil, its
/// bits never followed as an address. Nothing is retained.
CFTypeRef ObjectStoredAt(const void* address);

}  // namespace CoreFoundation
