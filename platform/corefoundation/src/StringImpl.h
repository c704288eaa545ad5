// Strings inside the library: UTF-16 code units, either owned or (for
// constants) a view of static text. A mutable string owns its storage, with
// room for `capacity` units and a zero unit after them; editing may move it.
// A short immutable string keeps its text (and a zero unit after it) inside
// the object, right after the struct, and owns no other storage.
#pragma once

#include "Runtime.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct __CFString {
    tv::CFRuntimeBase base;
    std::u16string_view text;           // what the string holds: owned or static text
    std::unique_ptr<char16_t[]> owned;  // the text's storage unless static
    size_t capacity = 0;                // units `owned` has room for (mutable strings)
};

// The initializer of a statically defined constant string over a literal:
//   constinit __CFString name = TV_STATIC_STRING("text");
#define TV_STATIC_STRING(literal) \
    { tv::constantHeader(tv::kStringTypeID), std::u16string_view(u"" literal), nullptr }

// An exported constant string: the data symbol `symbol`, a CFStringRef to a
// static string over the literal, recorded as a static object. At namespace
// scope, outside any namespace:
//   TV_CONSTANT_STRING(kCFBundleIdentifierKey, "CFBundleIdentifier");
#define TV_CONSTANT_STRING(symbol, text)                                 \
    static constinit __CFString symbol##Object = TV_STATIC_STRING(text); \
    static TV_RECORD_STATIC_OBJECT(symbol##Object);                      \
    extern "C" const CFStringRef symbol = &symbol##Object

namespace tv {

// The constant string of UTF-8 text (Latin-1 when not valid UTF-8), made
// once per text and kept for the whole run; nullptr only when out of memory.
CFStringRef constantString(const char* cStr) noexcept;

// A new string of the bytes in the encoding, owned by the caller; nullptr
// when they are not valid in it. Throws std::bad_alloc.
CFStringRef stringFromBytes(CFStringEncoding encoding, const uint8_t* bytes, size_t size, bool externalRepresentation);

// A new string over text storage handed over (`length` units at `units`,
// a zero unit after them), owned by the caller. Throws std::bad_alloc.
CFStringRef adoptString(std::unique_ptr<char16_t[]> units, size_t length);

// Copies `bytes` bytes (piece to 2 * piece of them) as two pieces of
// `piece` bytes, the second ending where the bytes end.
template <size_t piece>
void copyTwoPieces(unsigned char* out, const unsigned char* in, size_t bytes) noexcept {
    unsigned char first[piece], last[piece];
    std::memcpy(first, in, piece);
    std::memcpy(last, in + bytes - piece, piece);
    std::memcpy(out, first, piece);
    std::memcpy(out + bytes - piece, last, piece);
}

// Copies `count` UTF-16 units from `from` (any 2-byte units) to `to`. Short
// text is moved in a few fixed-size pieces, without a call.
inline void copyUnits(char16_t* to, const void* from, size_t count) noexcept {
    const size_t bytes = count * sizeof(char16_t);
    auto* out = reinterpret_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (bytes > 32) {
        std::memcpy(out, in, bytes);
    } else if (bytes >= 16) {
        copyTwoPieces<16>(out, in, bytes);
    } else if (bytes >= 8) {
        copyTwoPieces<8>(out, in, bytes);
    } else if (bytes >= 4) {
        copyTwoPieces<4>(out, in, bytes);
    } else if (bytes == 2) {
        std::memcpy(out, in, 2);
    }
}

// Whether text of `length` units, with its zero unit, is kept inside the
// string object (the length is looked at first, so that the size cannot
// wrap around).
constexpr bool keptInside(size_t length) noexcept {
    return length < ObjectSlabs::kLargestBlock &&
           sizeof(__CFString) + (length + 1) * sizeof(char16_t) <= ObjectSlabs::kLargestBlock;
}

// A new short string of at most `maxLength` UTF-16 units, kept inside the
// object, which `fill(char16_t* units)` writes, answering how many it wrote:
// more than `maxLength` gives no string. Owned by the caller. Throws
// std::bad_alloc, also when `maxLength` units are not kept inside.
template <class Fill>
CFStringRef makeShortString(size_t maxLength, Fill&& fill) {
    if (!keptInside(maxLength)) throw std::bad_alloc();
    __CFString* s = newObject<__CFString>(kStringTypeID, Mutability::Immutable, (maxLength + 1) * sizeof(char16_t));
    auto* units = static_cast<char16_t*>(trailingBytesOf(s));
    const size_t length = fill(units);
    if (length > maxLength) {
        release(s);
        return nullptr;
    }
    units[length] = u'\0';
    s->text = std::u16string_view(units, length);
    return s;
}

// A new string of `length` UTF-16 units, which `fill(char16_t* units)`
// writes, owned by the caller. Short text is kept inside the object. Throws
// std::bad_alloc.
template <class Fill>
CFStringRef makeString(size_t length, Fill&& fill) {
    if (keptInside(length)) {
        return makeShortString(length, [&](char16_t* units) {
            fill(units);
            return length;
        });
    }
    auto storage = std::make_unique_for_overwrite<char16_t[]>(length + 1);
    fill(storage.get());
    storage[length] = u'\0';
    return adoptString(std::move(storage), length);
}

// A new string owned by the caller. Throws std::bad_alloc.
CFStringRef createString(std::u16string_view text);

// Gives a string made with new its own copy of the text.
void setOwnedText(__CFString* string, std::u16string_view text);

// Whether a range lies inside a string of `length` units.
constexpr bool rangeWithin(CFRange range, CFIndex length) noexcept {
    return range.location >= 0 && range.length >= 0 && range.location <= length &&
           range.length <= length - range.location;
}

// The string's text when cf is a string, else nullopt.
std::optional<std::u16string_view> stringText(CFTypeRef cf, const char* function) noexcept;

// The description of a value a collection holds: the text its
// copyDescription callback gives, else the value's address ("<0x...>").
std::u16string describeHeldValue(CFStringRef (*copyDescription)(const void*), const void* value);

// UTF-16 to UTF-8; nullopt when the text holds an unpaired surrogate.
std::optional<std::string> utf8(std::u16string_view text);
// UTF-16 to UTF-8 with '?' for unpaired surrogates.
std::string utf8Lossy(std::u16string_view text);
// UTF-8 to UTF-16; nullopt when the bytes are not valid UTF-8.
std::optional<std::u16string> utf16(std::string_view bytes);

}  // namespace tv
