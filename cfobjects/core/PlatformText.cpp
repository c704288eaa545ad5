#include "cfobjects/core/PlatformText.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace CoreFoundation {

TemporaryString::TemporaryString(const fw::Text& text) {
    const std::string& bytes = text.Bytes();
    const CFStringEncoding encoding =
        text.Encoding() ? text.Encoding()->Code() : static_cast<CFStringEncoding>(kCFStringEncodingISOLatin1);
    mString = ::CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                        static_cast<CFIndex>(bytes.size()), encoding, false);
}

TemporaryString::~TemporaryString() noexcept {
    if (mString) ::CFRelease(mString);
}

fw::Text TemporaryString::ToText(CFStringRef string) {
    if (!string) return {};
    const CFIndex length = ::CFStringGetLength(string);
    const CFIndex maximum = ::CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
    if (maximum <= 0) return {};
    std::string buffer(static_cast<std::size_t>(maximum) + 1, '\0');
    if (!::CFStringGetCString(string, buffer.data(), maximum + 1, kCFStringEncodingUTF8)) return {};
    buffer.resize(buffer.find('\0'));
    return fw::Text::FromBytes(std::move(buffer), fw::TextEncoding::UTF8());
}

fw::Text TypeIDDescription(CFTypeID typeID) {
    CFStringRef description = ::CFCopyTypeIDDescription(typeID);
    if (!description) return {};
    fw::Text text = TemporaryString::ToText(description);
    ::CFRelease(description);
    return text;
}

std::string HexAddress(const void* address) {
    char digits[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(digits, sizeof digits, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
    return digits;
}

}  // namespace CoreFoundation
