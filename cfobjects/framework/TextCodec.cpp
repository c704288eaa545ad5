/*
 * Converts between bytes and Unicode code points for Text: decoding produces Character entries
 * carrying byte ranges, encoding turns code points back into bytes, and Convert chains the two.
 * Unlabelled bytes and Latin-1 are read one byte per character, UTF-8 is handled by hand, and
 * every other encoding goes through an ICU converter chosen from the platform's IANA name. UTF-16
 * and UTF-32 without a byte order are resolved from a byte-order mark or the host order. Decoding
 * never fails outright: bad sequences become U+FFFD and an unopenable converter falls back to
 * Latin-1.
 */
#include "cfobjects/framework/TextCodec.h"

#include <bit>
#include <memory>
#include <string_view>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

namespace fw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// Lets unique_ptr close the ICU converter on every return path.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    Converter conv(ucnv_open(name, &err));
    // A failed open yields nullptr, which callers treat as an encoding they cannot convert.
    if (U_FAILURE(err)) return nullptr;
    return conv;
}

// The ICU converter for reading bytes in an encoding, and how many leading
// bytes (a byte-order mark) to skip.
const char* ReaderFor(std::uint32_t code, std::string_view bytes, std::size_t& skip) {
    skip = 0;
    // The mark is compared against at most its own length, so inputs shorter than the mark simply
    // do not match.
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    switch (code) {
        case TextEncoding::kUTF16:
            if (starts(std::string_view("\xFE\xFF", 2))) { skip = 2; return "UTF-16BE"; }
            if (starts(std::string_view("\xFF\xFE", 2))) { skip = 2; return "UTF-16LE"; }
            // Without a mark nothing is skipped and the host byte order is assumed.
            return kLittleEndianHost ? "UTF-16LE" : "UTF-16BE";
        case TextEncoding::kUTF32:
            if (starts(std::string_view("\x00\x00\xFE\xFF", 4))) { skip = 4; return "UTF-32BE"; }
            if (starts(std::string_view("\xFF\xFE\x00\x00", 4))) { skip = 4; return "UTF-32LE"; }
            return kLittleEndianHost ? "UTF-32LE" : "UTF-32BE";
        default:
            // Every other code, including the BE and LE variants, has a fixed byte order and is
            // looked up by name instead.
            return nullptr;
    }
}

// The ICU converter of an encoding: found by the IANA name the platform
// gives it, or nullptr when the encoding does not exist.
const char* ConverterName(std::uint32_t code) {
    switch (code) {
        // Writing uses host order and no byte-order mark.
        case TextEncoding::kUTF16: return kLittleEndianHost ? "UTF-16LE" : "UTF-16BE";
        case TextEncoding::kUTF32: return kLittleEndianHost ? "UTF-32LE" : "UTF-32BE";
        default: break;
    }
    auto enc = TextEncoding::FromCode(code);
    // An unavailable code or one the platform gives no IANA name cannot be converted.
    if (!enc || enc->Name().empty()) return nullptr;
    // For these IANA names ICU picks IBM's code pages; the platform converts
    // with Windows' (which hold the euro sign, for one).
    static constexpr std::pair<std::string_view, const char*> kWindowsPages[] = {
        {"cp936", "windows-936"}, {"cp949", "windows-949"}, {"cp950", "windows-950"}};
    for (const auto& [iana, converter] : kWindowsPages)
        if (enc->Name() == iana) return converter;
    // The view comes from the cache in TextEncoding::Name, whose strings are never removed, so the
    // pointer stays valid.
    return enc->Name().data();  // kept for the run, zero-terminated
}

void DecodeLatin1(std::string_view bytes, std::vector<TextCodec::Character>& out) {
    out.reserve(bytes.size());
    // Each byte value is its own code point: byte 0xE9 becomes U+00E9 with range [i, i+1).
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out.push_back({static_cast<unsigned char>(bytes[i]), i, i + 1});
}

// Decodes with ICU, one character at a time so that each keeps its byte
// range. Returns false when a sequence was invalid.
bool DecodeWith(const char* name, std::string_view bytes, std::size_t skip,
                std::vector<TextCodec::Character>& out) {
    Converter conv = Open(name);
    if (!conv) {
        // Falls back to one character per byte so that ranges still cover all the input.
        DecodeLatin1(bytes, out);
        return false;
    }
    UErrorCode err = U_ZERO_ERROR;
    // The stop callback makes ICU report each invalid sequence as an error instead of
    // substituting, so this loop can record the bad bytes itself.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    bool valid = true;
    const char* base = bytes.data();
    const char* src = base + skip;
    const char* limit = base + bytes.size();
    while (src < limit) {
        const char* before = src;
        err = U_ZERO_ERROR;
        UChar32 c = ucnv_getNextUChar(conv.get(), &src, limit, &err);
        // ucnv_getNextUChar reports with this error that no input is left.
        if (err == U_INDEX_OUTOFBOUNDS_ERROR) break;
        if (U_FAILURE(err)) {
            valid = false;
            // Always advances at least one byte so the loop cannot stall on a bad sequence.
            if (src <= before) src = before + 1;
            out.push_back({kReplacement, static_cast<std::size_t>(before - base), static_cast<std::size_t>(src - base)});
            // Clears the converter's partial state so the next character starts fresh.
            ucnv_resetToUnicode(conv.get());
            continue;
        }
        if (src <= before) {  // no progress: take the byte as invalid
            valid = false;
            src = before + 1;
            c = kReplacement;
        }
        out.push_back({static_cast<char32_t>(c), static_cast<std::size_t>(before - base),
                       static_cast<std::size_t>(src - base)});
    }
    return valid;
}

// UTF-8 by hand (the common case): an invalid sequence reads as one U+FFFD
// over its longest valid beginning, as Unicode recommends.
bool DecodeUTF8(std::string_view bytes, std::vector<TextCodec::Character>& out) {
    out.reserve(bytes.size());
    bool valid = true;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char b = at(i);
        // ASCII bytes are single characters.
        if (b < 0x80) {
            out.push_back({b, i, i + 1});
            ++i;
            continue;
        }
        int need = 0;
        char32_t c = 0;
        // Narrowing the first continuation byte rejects overlong forms and surrogates: after E0 it
        // must be A0..BF, after ED 80..9F, after F0 90..BF, and after F4 80..8F to stay at or
        // below U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        // A lead byte outside these ranges (80..C1, F5..FF) leaves need at 0, so it fails at once
        // and becomes one U+FFFD over that byte.
        std::size_t j = i + 1;
        bool ok = need > 0;
        for (int k = 0; ok && k < need; ++k, ++j) {
            const unsigned char lo = k == 0 ? low : 0x80;
            const unsigned char hi = k == 0 ? high : 0xBF;
            if (j >= n || at(j) < lo || at(j) > hi) {
                ok = false;
                break;
            }
            // For E2 82 AC: c starts as 0x2, then becomes 0x82, then 0x20AC.
            c = (c << 6) | (at(j) & 0x3F);
        }
        if (!ok) {
            valid = false;
            if (j == i) j = i + 1;
            // j stops at the first bad byte, so for E2 82 41 the U+FFFD covers E2 82 and 41 is
            // read next as 'A'.
            out.push_back({kReplacement, i, j});
            i = j;
            continue;
        }
        out.push_back({c, i, j});
        i = j;
    }
    return valid;
}

bool DecodeInto(std::string_view bytes, const std::optional<TextEncoding>& encoding,
                std::vector<TextCodec::Character>& out) {
    // Latin-1 is taken by hand since every byte is a valid character there.
    if (!encoding || encoding->Code() == TextEncoding::kISOLatin1) {
        DecodeLatin1(bytes, out);
        return true;
    }
    if (encoding->Code() == TextEncoding::kUTF8) return DecodeUTF8(bytes, out);
    std::size_t skip = 0;
    const char* name = ReaderFor(encoding->Code(), bytes, skip);
    // ReaderFor only answers for unmarked UTF-16 and UTF-32, so every other encoding is found by
    // name.
    if (!name) name = ConverterName(encoding->Code());
    if (!name) {
        // An encoding with no converter name is read as Latin-1, keeping one character per byte.
        DecodeLatin1(bytes, out);
        return true;
    }
    return DecodeWith(name, bytes, skip, out);
}

}  // namespace

std::vector<TextCodec::Character> TextCodec::Decode(std::string_view bytes,
                                                    const std::optional<TextEncoding>& encoding) {
    std::vector<Character> out;
    DecodeInto(bytes, encoding, out);
    return out;
}

std::u32string TextCodec::DecodeToString(std::string_view bytes, const std::optional<TextEncoding>& encoding) {
    std::u32string out;
    // The byte ranges are dropped; only the code points are kept.
    for (const auto& ch : Decode(bytes, encoding)) out.push_back(ch.code);
    return out;
}

std::string TextCodec::Encode(std::u32string_view characters, const TextEncoding& encoding) {
    std::string out;
    if (encoding.Code() == TextEncoding::kUTF8) {
        out.reserve(characters.size());
        for (char32_t c : characters) {
            // Surrogates and values past U+10FFFF have no UTF-8 form and are written as U+FFFD (EF
            // BF BD).
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                // For example U+00E9 gives C3 A9.
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xF0 | (c >> 18)));
                out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
    if (encoding.Code() == TextEncoding::kISOLatin1) {
        out.reserve(characters.size());
        // Code points above U+00FF do not fit one Latin-1 byte and become '?'.
        for (char32_t c : characters) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        return out;
    }
    std::u16string units;
    units.reserve(characters.size());
    // ICU converts from UTF-16, so the code points are first turned into UTF-16 code units,
    // supplementary ones as surrogate pairs.
    for (char32_t c : characters) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x10000) {
            units.push_back(static_cast<char16_t>(c));
        } else {
            units.push_back(static_cast<char16_t>(U16_LEAD(c)));
            units.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    const char* name = ConverterName(encoding.Code());
    Converter conv = name ? Open(name) : nullptr;
    // An encoding without a usable converter yields empty bytes.
    if (!conv) return out;
    UErrorCode err = U_ZERO_ERROR;
    // Only single-byte-unit encodings get '?' as substitute; UTF-16 and UTF-32 targets keep ICU's
    // own substitute character.
    if (encoding.CodeUnitSize() == 1) ucnv_setSubstChars(conv.get(), "?", 1, &err);
    err = U_ZERO_ERROR;
    const auto* src = reinterpret_cast<const UChar*>(units.data());
    const auto length = static_cast<int32_t>(units.size());
    // This first call only measures: with no buffer ICU returns the needed length and sets
    // U_BUFFER_OVERFLOW_ERROR, which is expected here.
    int32_t needed = ucnv_fromUChars(conv.get(), nullptr, 0, src, length, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return out;
    err = U_ZERO_ERROR;
    // The measuring pass left state in the converter; resetting it keeps the real pass from
    // starting mid-sequence.
    ucnv_reset(conv.get());
    // The extra byte leaves ICU room for its terminator, which is dropped.
    std::string buffer(static_cast<std::size_t>(needed) + 1, '\0');
    int32_t written = ucnv_fromUChars(conv.get(), buffer.data(), needed + 1, src, length, &err);
    if (U_FAILURE(err)) return std::string();
    buffer.resize(static_cast<std::size_t>(written));
    return buffer;
}

std::string TextCodec::Convert(std::string_view bytes, const std::optional<TextEncoding>& from,
                               const TextEncoding& to) {
    // Identical labels copy the bytes unchanged, even invalid ones; unlabelled input is always
    // decoded as Latin-1.
    if (from && *from == to) return std::string(bytes);
    return Encode(DecodeToString(bytes, from), to);
}

char32_t TextCodec::Fold(char32_t c) {
    // ASCII is folded without calling ICU; only A to Z change.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // U_FOLD_CASE_DEFAULT gives the simple fold, so 'Σ' and 'ς' both become 'σ'.
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

}  // namespace fw
