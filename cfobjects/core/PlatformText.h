#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// The platform's name of a type identifier (CFCopyTypeIDDescription), its
/// copy released after conversion; the empty text when the platform gives
/// none, and nothing is released then.
fw::Text TypeIDDescription(CFTypeID typeID);

/// An address in hexadecimal digits, upper case, without leading zeros, as
/// the layer's error messages show references.
std::string HexAddress(const void* address);

}  // namespace CoreFoundation
