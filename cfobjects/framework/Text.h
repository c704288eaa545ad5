#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfobjects/framework/TextEncoding.h"

namespace fw {

/// The framework's text: a run of bytes with an optional encoding label.
///
/// Texts made from C++ string literals are UTF-8. Texts made from bytes
/// carry the encoding they are given, or none. Wherever characters are
/// needed (lengths, case-blind comparison and search, conversion), text
/// without an encoding is read as ISO Latin-1: each byte is one character,
/// so nothing is lost. Invalid byte sequences read as U+FFFD.
///
/// Case-blind operations fold each character with Unicode's simple case
/// folding (so 'É' and 'é' are equal, and so are 'Σ', 'σ' and 'ς'), and
/// compare characters, not bytes: equal texts in different encodings compare
/// equal.
class Text {
public:
    /// The empty text, without an encoding.
    Text() = default;
    /// UTF-8 text from C++ characters.
    Text(const char* utf8);
    Text(std::string_view utf8);
    Text(const std::string& utf8);
    Text(std::string&& utf8);

    /// The bytes as given, labelled with the encoding (or none).
    static Text FromBytes(std::string bytes, std::optional<TextEncoding> encoding = std::nullopt);

    const std::string& Bytes() const noexcept { return mBytes; }
    const std::optional<TextEncoding>& Encoding() const noexcept { return mEncoding; }
    bool IsEmpty() const noexcept { return mBytes.empty(); }

    /// The number of bytes.
    std::int64_t ByteLength() const noexcept { return static_cast<std::int64_t>(mBytes.size()); }
    /// The number of characters (Unicode code points).
    std::int64_t Length() const;

    /// The first / last `count` bytes (all of them when count is larger;
    /// none when it is 0 or negative), with the same label.
    Text LeftBytes(std::int64_t count) const;
    Text RightBytes(std::int64_t count) const;

    /// The text re-encoded into `encoding`; the bytes are kept as they are
    /// when the text already has that encoding. Characters the encoding
    /// cannot hold become '?'.
    Text ConvertTo(const TextEncoding& encoding) const;
    /// The same bytes with another label (or none); no conversion.
    Text DefineEncoding(std::optional<TextEncoding> encoding) const;
    /// The text's characters as UTF-8 bytes (the bytes as they are when the
    /// text is labelled UTF-8).
    std::string ToUTF8() const;

    /// Case-blind equality and three-way comparison (-1, 0, 1) of the
    /// characters.
    bool EqualsIgnoringCase(const Text& other) const;
    int CompareIgnoringCase(const Text& other) const;
    /// The 1-based character position of the first case-blind occurrence of
    /// `what`, 0 when there is none (1 for the empty text).
    std::int64_t FindIgnoringCase(const Text& what) const;

    /// The 1-based byte position of the first occurrence of `what`'s bytes,
    /// 0 when there is none (1 for the empty text). No conversion.
    std::int64_t FindBytes(const Text& what) const;
    /// Byte-for-byte three-way comparison (-1, 0, 1); labels are ignored.
    int CompareBytes(const Text& other) const;
    bool EqualsBytes(const Text& other) const { return mBytes == other.mBytes; }

    /// The bytes as hexadecimal digits, two per byte, upper case, no
    /// separators (a UTF-8 text).
    Text ToHex() const;
    /// The bytes that hexadecimal text spells (digits of either case), with
    /// no encoding. Raises RuntimeException for an odd number of digits or a
    /// character that is not a hexadecimal digit.
    static Text FromHex(const Text& hex);

    /// Every occurrence of `find` (matched character for character, case
    /// counts) replaced by `replacement`, written in this text's encoding.
    /// The other bytes are kept as they are. An empty `find` changes nothing.
    Text ReplaceAll(const Text& find, const Text& replacement) const;

    /// The parts with the separator between them (none after the last). When
    /// all share one encoding the bytes are joined as they are; otherwise
    /// every part is converted to UTF-8 first.
    static Text Join(const std::vector<Text>& parts, const Text& separator);

    /// The text without leading and trailing white space (Unicode's
    /// White_Space characters); the remaining bytes are kept as they are.
    Text Trim() const;

    /// The platform's line ending: "\n".
    static Text EndOfLine();

private:
    Text(std::string bytes, std::optional<TextEncoding> encoding)
        : mBytes(std::move(bytes)), mEncoding(encoding) {}

    std::string mBytes;
    std::optional<TextEncoding> mEncoding;
};

}  // namespace fw
