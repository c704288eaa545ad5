/*
 * Implements Text on top of TextCodec: byte-level operations work on mBytes directly, while
 * character-level ones decode through TextCodec, whose Character entries keep each character's
 * byte range. Case-blind operations decode both texts and fold every code point; ReplaceAll and
 * Trim use the byte ranges to copy untouched bytes unchanged. Results normally keep this text's
 * label, except where the bytes are re-encoded (ConvertTo, ToHex, mixed Join).
 */
#include "cfobjects/framework/Text.h"

#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>

#include "cfobjects/framework/RuntimeException.h"
#include "cfobjects/framework/TextCodec.h"

namespace fw {

namespace {

// Simple folding maps one code point to one, so positions in the folded string are character
// positions of the text.
std::u32string Folded(const Text& text) {
    std::u32string chars = TextCodec::DecodeToString(text.Bytes(), text.Encoding());
    for (char32_t& c : chars) c = TextCodec::Fold(c);
    return chars;
}

// Maps memcmp or compare results of any size to -1, 0 or 1.
int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

// A null pointer gives the empty UTF-8 text rather than undefined behaviour.
Text::Text(const char* utf8) : mBytes(utf8 ? utf8 : ""), mEncoding(TextEncoding::UTF8()) {}
Text::Text(std::string_view utf8) : mBytes(utf8), mEncoding(TextEncoding::UTF8()) {}
Text::Text(const std::string& utf8) : mBytes(utf8), mEncoding(TextEncoding::UTF8()) {}
Text::Text(std::string&& utf8) : mBytes(std::move(utf8)), mEncoding(TextEncoding::UTF8()) {}

Text Text::FromBytes(std::string bytes, std::optional<TextEncoding> encoding) {
    return Text(std::move(bytes), encoding);
}

std::int64_t Text::Length() const {
    return static_cast<std::int64_t>(TextCodec::Decode(mBytes, mEncoding).size());
}

Text Text::LeftBytes(std::int64_t count) const {
    // Counts are bytes, so a cut may split a multi-byte character, which then decodes as U+FFFD;
    // for example count -3 gives 0 bytes and count 10 on a 4-byte text gives all 4.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, ByteLength()));
    return Text(mBytes.substr(0, n), mEncoding);
}

Text Text::RightBytes(std::int64_t count) const {
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, ByteLength()));
    // n is clamped to the size, so size - n never underflows.
    return Text(mBytes.substr(mBytes.size() - n), mEncoding);
}

Text Text::ConvertTo(const TextEncoding& encoding) const {
    return Text(TextCodec::Convert(mBytes, mEncoding, encoding), encoding);
}

Text Text::DefineEncoding(std::optional<TextEncoding> encoding) const { return Text(mBytes, encoding); }

std::string Text::ToUTF8() const { return TextCodec::Convert(mBytes, mEncoding, TextEncoding::UTF8()); }

bool Text::EqualsIgnoringCase(const Text& other) const {
    // A shortcut for identical label and bytes; otherwise both sides are decoded and folded, so
    // "É" as UTF-8 equals "é" as Latin-1.
    if (mEncoding == other.mEncoding && mBytes == other.mBytes) return true;
    return Folded(*this) == Folded(other);
}

int Text::CompareIgnoringCase(const Text& other) const {
    // std::u32string::compare orders by code point value, not by any locale collation.
    return Sign(Folded(*this).compare(Folded(other)));
}

std::int64_t Text::FindIgnoringCase(const Text& what) const {
    const std::u32string needle = Folded(what);
    // An empty needle is found at position 1 even in the empty text.
    if (needle.empty()) return 1;
    const std::u32string haystack = Folded(*this);
    const auto pos = haystack.find(needle);
    // Simple folding leaves 'ß' as it is, so "Straße" does not contain "SS" here and the result is
    // 0.
    return pos == std::u32string::npos ? 0 : static_cast<std::int64_t>(pos) + 1;
}

std::int64_t Text::FindBytes(const Text& what) const {
    // An empty needle makes find return 0, so the result is 1, matching FindIgnoringCase.
    const auto pos = mBytes.find(what.mBytes);
    return pos == std::string::npos ? 0 : static_cast<std::int64_t>(pos) + 1;
}

int Text::CompareBytes(const Text& other) const {
    const std::size_t common = std::min(mBytes.size(), other.mBytes.size());
    const int c = common ? std::memcmp(mBytes.data(), other.mBytes.data(), common) : 0;
    if (c != 0) return Sign(c);
    // With equal common bytes the longer text sorts after: "ab" against "abc" gives -1.
    return (mBytes.size() > other.mBytes.size()) - (mBytes.size() < other.mBytes.size());
}

Text Text::ToHex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(mBytes.size() * 2);
    for (unsigned char byte : mBytes) {
        // Each byte gives its high nibble first: 0xA7 becomes "A7".
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return Text(std::move(hex), TextEncoding::UTF8());
}

Text Text::FromHex(const Text& hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const std::string& in = hex.Bytes();
    // Digits are read by byte, so any non-ASCII character fails the digit test and raises the
    // second error.
    if (in.size() % 2 != 0) throw RuntimeException("The hexadecimal text has an odd number of digits.");
    std::string bytes;
    bytes.reserve(in.size() / 2);
    for (std::size_t i = 0; i < in.size(); i += 2) {
        const int hi = digit(in[i]);
        const int lo = digit(in[i + 1]);
        if (hi < 0 || lo < 0) throw RuntimeException("The text is not hexadecimal.");
        bytes.push_back(static_cast<char>((hi << 4) | lo));
    }
    // The result carries no label, since the hex digits say nothing about an encoding.
    return Text(std::move(bytes), std::nullopt);
}

Text Text::ReplaceAll(const Text& find, const Text& replacement) const {
    // The needle is decoded as code points, so it matches across encodings, but the comparison is
    // exact: case counts.
    const std::u32string needle = TextCodec::DecodeToString(find.mBytes, find.mEncoding);
    if (needle.empty() || mBytes.empty()) return *this;
    const auto chars = TextCodec::Decode(mBytes, mEncoding);
    // Unlabelled text is read as Latin-1, so the replacement is converted to Latin-1 bytes for it.
    const TextEncoding target = mEncoding.value_or(TextEncoding::ISOLatin1());
    const std::string newBytes = TextCodec::Convert(replacement.mBytes, replacement.mEncoding, target);

    // Bytes before the first character (a skipped byte-order mark) are copied first so they
    // survive.
    std::string out = chars.empty() ? mBytes : mBytes.substr(0, chars.front().begin);
    std::size_t i = 0;
    while (i < chars.size()) {
        bool match = i + needle.size() <= chars.size();
        // Matching resumes after a replaced run, so "aaa" with "aa" replaced gives one replacement
        // and a trailing "a".
        for (std::size_t k = 0; match && k < needle.size(); ++k) match = chars[i + k].code == needle[k];
        if (match) {
            out += newBytes;
            i += needle.size();
        } else {
            out.append(mBytes, chars[i].begin, chars[i].end - chars[i].begin);
            ++i;
        }
    }
    return Text(std::move(out), mEncoding);
}

Text Text::Join(const std::vector<Text>& parts, const Text& separator) {
    // Three states: unset means no non-empty text seen yet, nullopt inside means unlabelled, a
    // value means that encoding.
    std::optional<std::optional<TextEncoding>> shared;
    bool mixed = false;
    auto note = [&](const Text& t) {
        if (t.IsEmpty()) return;
        if (!shared) shared = t.mEncoding;
        else if (*shared != t.mEncoding) mixed = true;
    };
    for (const auto& part : parts) note(part);
    // The separator only appears between parts, so it counts only when there are at least two.
    if (parts.size() > 1) note(separator);

    std::string out;
    if (!mixed) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) out += separator.mBytes;
            out += parts[i].mBytes;
        }
        // If every text was empty the result is labelled UTF-8.
        return Text(std::move(out), shared ? *shared : std::optional<TextEncoding>(TextEncoding::UTF8()));
    }
    // Mixed labels, e.g. a UTF-8 part and a Latin-1 part, are each converted so the joined bytes
    // are all valid UTF-8.
    const std::string sep = separator.ToUTF8();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i].ToUTF8();
    }
    return Text(std::move(out), TextEncoding::UTF8());
}

Text Text::Trim() const {
    const auto chars = TextCodec::Decode(mBytes, mEncoding);
    // u_isUWhiteSpace tests Unicode's White_Space property, which includes U+00A0 and U+3000 as
    // well as ASCII spaces.
    auto isSpace = [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; };
    std::size_t first = 0;
    while (first < chars.size() && isSpace(chars[first].code)) ++first;
    std::size_t last = chars.size();
    while (last > first && isSpace(chars[last - 1].code)) --last;
    // When nothing is trimmed the same bytes and label are returned without copying character by
    // character.
    if (first == 0 && last == chars.size()) return *this;
    // A byte-order mark in front of the first character stays.
    std::string out = chars.empty() ? std::string() : mBytes.substr(0, chars.front().begin);
    // When the text is all white space first equals last and only any leading mark remains.
    if (first < last) out.append(mBytes, chars[first].begin, chars[last - 1].end - chars[first].begin);
    return Text(std::move(out), mEncoding);
}

Text Text::EndOfLine() { return Text("\n"); }

}  // namespace fw
