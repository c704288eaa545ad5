#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfobjects/framework/TextEncoding.h"

namespace fw {

/// The character level under Text (internal to the framework): decoding
/// bytes in an encoding into characters that remember their byte ranges,
/// encoding characters, and case folding. Bytes without an encoding are
/// read as ISO Latin-1, one character per byte. Invalid byte sequences read
/// as U+FFFD; characters an encoding cannot hold are written as '?'.
class TextCodec {
public:
    /// One decoded character and the bytes [begin, end) it came from.
    struct Character {
        char32_t code;
        std::size_t begin;
        std::size_t end;
    };

    static std::vector<Character> Decode(std::string_view bytes, const std::optional<TextEncoding>& encoding);
    static std::u32string DecodeToString(std::string_view bytes, const std::optional<TextEncoding>& encoding);
    static std::string Encode(std::u32string_view characters, const TextEncoding& encoding);

    /// The bytes re-encoded; unchanged when both encodings are the same.
    static std::string Convert(std::string_view bytes, const std::optional<TextEncoding>& from, const TextEncoding& to);

    /// The simple (one-to-one) Unicode case fold of a character.
    static char32_t Fold(char32_t c);
};

}  // namespace fw
