#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// Text to and from platform strings, through linked platform calls.
///
/// TemporaryString holds a platform string made from a text for the length
/// of one platform call and releases it when it goes out of scope. Text
/// without an encoding is read as ISO Latin-1; bytes that are not valid in
/// the text's encoding give a nil string.
class TemporaryString {
public:
    explicit TemporaryString(const fw::Text& text);
    ~TemporaryString() noexcept;
    TemporaryString(const TemporaryString&) = delete;
    TemporaryString& operator=(const TemporaryString&) = delete;

    CFStringRef Get() const noexcept { return mString; }

    /// The characters of a platform string as UTF-8 text; the empty text for
    /// nil or when the string cannot be converted.
    static fw::Text ToText(CFStringRef string);

private:
    CFStringRef mString = nullptr;
};

/// The platform's name of a type identifier (CFCopyTypeIDDescription), its
/// copy released after conversion; the empty text when the platform gives
/// none, and nothing is released then.
fw::Text TypeIDDescription(CFTypeID typeID);

/// The address in hexadecimal digits, upper case, without leading zeros.
std::string HexAddress(const void* address);

}  // namespace CoreFoundation
