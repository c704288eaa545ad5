// Strings inside the library: UTF-16 code units, either owned or (for
// constants) a view of static text.
#pragma once

#include "Runtime.h"

#include <optional>
#include <string>
#include <string_view>

struct __CFString {
    tv::CFRuntimeBase base;
    std::u16string_view text;  // what the string holds; refers to storage or to static text
    std::u16string storage;
};

namespace tv {

// A constant string over static text, for statically defined constants.
constexpr __CFString staticString(std::u16string_view text) {
    return __CFString{constantHeader(kStringTypeID), text, {}};
}

// The constant string of UTF-8 text (Latin-1 when not valid UTF-8), made
// once per text and kept for the whole run; nullptr only when out of memory.
CFStringRef constantString(const char* cStr) noexcept;

// A new string owned by the caller. Throws std::bad_alloc.
CFStringRef createString(std::u16string&& text);

// The string's text when cf is a string, else nullopt.
std::optional<std::u16string_view> stringText(CFTypeRef cf, const char* function) noexcept;

// UTF-16 to UTF-8; nullopt when the text holds an unpaired surrogate.
std::optional<std::string> utf8(std::u16string_view text);
// UTF-16 to UTF-8 with '?' for unpaired surrogates.
std::string utf8Lossy(std::u16string_view text);
// UTF-8 to UTF-16; nullopt when the bytes are not valid UTF-8.
std::optional<std::u16string> utf16(std::string_view bytes);

}  // namespace tv
