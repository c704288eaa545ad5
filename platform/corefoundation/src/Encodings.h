// Text encodings: the table of encodings and conversion to and from UTF-16
// through ICU.
#pragma once

#include <CoreFoundation/CFString.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv::encodings {

struct Encoding {
    CFStringEncoding encoding;
    const char* converterName;  // ICU's name (or an alias ICU knows)
    const char* ianaName;       // the IANA character-set name
};

// The table entry of an encoding, or nullptr when it is not in the table.
const Encoding* find(CFStringEncoding encoding) noexcept;

// Whether text can be converted to and from the encoding here.
bool available(CFStringEncoding encoding) noexcept;

// The available encodings, ending with kCFStringEncodingInvalidId.
const CFStringEncoding* availableList() noexcept;

// The encoding whose IANA name (or an alias of it) is `name`, or
// kCFStringEncodingInvalidId.
CFStringEncoding fromIANAName(std::string_view name) noexcept;

// UTF-16 code units in storage of their own (with a zero unit after them).
struct Text16 {
    std::unique_ptr<char16_t[]> units;
    size_t length = 0;
    std::u16string_view view() const noexcept { return {units.get(), length}; }
};

// Storage for `length` units, not yet set. Throws std::bad_alloc.
Text16 makeText16(size_t length);

// Bytes in the encoding to UTF-16; nullopt when the bytes are not valid in
// it or the encoding is not available. For UTF-16 and UTF-32 without a byte
// order, a leading byte-order mark sets the order and is dropped; without
// one the order is big-endian for an external representation and the host's
// otherwise. For UTF-8, an external representation drops a leading mark.
// Throws std::bad_alloc.
std::optional<Text16> decode(CFStringEncoding encoding, const uint8_t* bytes, size_t size,
                             bool externalRepresentation);

// What the decoders into a caller's storage answer for bytes that are not
// valid in their encoding. (A plain number: answering an optional costs a
// stall of the processor on these short paths.)
constexpr size_t kNotDecoded = SIZE_MAX;

// The bytes of the UTF-8 byte order mark at the start of the bytes: 3, or
// 0 when they do not start with one.
constexpr size_t utf8MarkBytes(const uint8_t* bytes, size_t size) noexcept {
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
}

// Well-formed UTF-8 (no overlong form, surrogate or value past U+10FFFF)
// decoded into `out`, which has room for `size` units: the units written,
// or kNotDecoded when the bytes are not well-formed.
size_t utf8Into(const uint8_t* bytes, size_t size, char16_t* out) noexcept;

// The leading ASCII bytes widened to UTF-16 units at `out`, eight at a
// time while they last: how many.
size_t widenASCII(const uint8_t* __restrict bytes, size_t size, char16_t* __restrict out) noexcept;

// ISO Latin-1 bytes widened to UTF-16 units at `out`.
void latin1Into(const uint8_t* bytes, size_t size, char16_t* out) noexcept;

// An upper bound of the bytes `length` UTF-16 code units need in the
// encoding (byte-order mark included), or kCFNotFound when unknown or too
// large.
CFIndex maximumSize(CFIndex length, CFStringEncoding encoding) noexcept;

// Converts text into `out`, which has room for `capacity` bytes; with no
// `out`, only counts the bytes (up to `capacity`; SIZE_MAX for no limit).
// A code point that the encoding cannot represent (or an unpaired
// surrogate) is replaced by `lossByte`, or ends the conversion when
// lossByte is 0. Stops before the first code point whose bytes would not
// fit (for a stateful encoding, with the bytes that return it to its
// initial state). Unmarked UTF-16 or UTF-32 starts with a byte-order mark in
// an external representation and whenever the text begins with U+FEFF or
// U+FFFE; an external UTF-8 representation of a text that begins with
// U+FEFF starts with a mark too. Either way, reading the bytes back gives
// the same text. nullopt when the encoding is not available. Throws
// std::bad_alloc.
struct EncodeResult {
    size_t byteCount = 0;       // bytes written (or counted)
    size_t unitsConverted = 0;  // UTF-16 code units of the text consumed
    bool complete = false;      // every unit converted without loss
};
std::optional<EncodeResult> encodeInto(CFStringEncoding encoding, std::u16string_view text, uint8_t lossByte,
                                       bool externalRepresentation, uint8_t* out, size_t capacity);

// The whole text in the encoding, as encodeInto converts it; nullopt when a
// code point cannot be converted (with lossByte 0) or the encoding is not
// available. Throws std::bad_alloc.
std::optional<std::string> encode(CFStringEncoding encoding, std::u16string_view text, uint8_t lossByte,
                                  bool externalRepresentation);

// The index of the text's first unpaired surrogate, or its length when
// every surrogate is paired.
size_t firstUnpaired(std::u16string_view text) noexcept;

// The width of one code unit of the encoding in bytes: 2 for UTF-16, 4 for
// UTF-32, 1 otherwise.
size_t unitWidth(CFStringEncoding encoding) noexcept;

}  // namespace tv::encodings
