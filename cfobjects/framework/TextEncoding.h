#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fw {

/// A text encoding, named by the platform's string-encoding number (the
/// numbers Core Foundation uses, e.g. 0x08000100 for UTF-8). The encodings
/// that exist are exactly those the platform can convert
/// (CFStringIsEncodingAvailable), so text and platform strings agree;
/// FromCode answers nothing for any other number.
///
/// UTF16 and UTF32 without a byte order are read in the byte order their
/// byte-order mark gives (little-endian without one) and written
/// little-endian without a mark.
class TextEncoding {
public:
    static constexpr std::uint32_t kMacRoman = 0x0000;
    static constexpr std::uint32_t kISOLatin1 = 0x0201;
    static constexpr std::uint32_t kASCII = 0x0600;
    static constexpr std::uint32_t kUTF8 = 0x08000100;
    static constexpr std::uint32_t kUTF16 = 0x0100;
    static constexpr std::uint32_t kUTF16BE = 0x10000100;
    static constexpr std::uint32_t kUTF16LE = 0x14000100;
    static constexpr std::uint32_t kUTF32 = 0x0c000100;
    static constexpr std::uint32_t kUTF32BE = 0x18000100;
    static constexpr std::uint32_t kUTF32LE = 0x1c000100;

    static TextEncoding UTF8() { return TextEncoding(kUTF8); }
    static TextEncoding ASCII() { return TextEncoding(kASCII); }
    static TextEncoding ISOLatin1() { return TextEncoding(kISOLatin1); }
    static TextEncoding MacRoman() { return TextEncoding(kMacRoman); }
    static TextEncoding UTF16() { return TextEncoding(kUTF16); }
    static TextEncoding UTF16BE() { return TextEncoding(kUTF16BE); }
    static TextEncoding UTF16LE() { return TextEncoding(kUTF16LE); }
    static TextEncoding UTF32() { return TextEncoding(kUTF32); }
    static TextEncoding UTF32BE() { return TextEncoding(kUTF32BE); }
    static TextEncoding UTF32LE() { return TextEncoding(kUTF32LE); }

    /// The encoding with that platform number, or nothing when the number
    /// names no encoding of the table.
    static std::optional<TextEncoding> FromCode(std::uint32_t code);

    /// Every encoding that exists, in the platform's order.
    static std::vector<TextEncoding> All();

    /// The platform's string-encoding number.
    std::uint32_t Code() const noexcept { return mCode; }

    /// The encoding's IANA character-set name ("UTF-8", "macintosh", ...),
    /// as the platform gives it.
    std::string_view Name() const noexcept;

    /// Bytes per code unit: 2 for the UTF-16 family, 4 for UTF-32, else 1.
    int CodeUnitSize() const noexcept;

    friend bool operator==(const TextEncoding&, const TextEncoding&) = default;

private:
    explicit constexpr TextEncoding(std::uint32_t code) : mCode(code) {}
    std::uint32_t mCode;
};

}  // namespace fw
