// Text encodings. ASCII, ISO Latin-1 and the UTF-16 and UTF-32 families are
// converted here directly; UTF-8 is validated by ICU; every other encoding
// goes through an ICU converter.
#include "Encodings.h"

#include <CoreFoundation/CFStringEncodingExt.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace tv::encodings {

namespace {

const Encoding kEncodings[] = {
    {kCFStringEncodingUTF8, "UTF-8", "UTF-8"},
    {kCFStringEncodingASCII, "US-ASCII", "US-ASCII"},
    {kCFStringEncodingISOLatin1, "ISO-8859-1", "ISO-8859-1"},
    {kCFStringEncodingMacRoman, "macos-0_2-10.2", "macintosh"},
    {kCFStringEncodingWindowsLatin1, "windows-1252", "windows-1252"},
    {kCFStringEncodingUTF16, "UTF-16", "UTF-16"},
    {kCFStringEncodingUTF16BE, "UTF-16BE", "UTF-16BE"},
    {kCFStringEncodingUTF16LE, "UTF-16LE", "UTF-16LE"},
    {kCFStringEncodingUTF32, "UTF-32", "UTF-32"},
    {kCFStringEncodingUTF32BE, "UTF-32BE", "UTF-32BE"},
    {kCFStringEncodingUTF32LE, "UTF-32LE", "UTF-32LE"},
    {kCFStringEncodingUTF7, "UTF-7", "UTF-7"},

    {kCFStringEncodingMacCentralEurRoman, "macos-29-10.2", "x-mac-centraleurroman"},
    {kCFStringEncodingMacCyrillic, "macos-7_3-10.2", "x-mac-cyrillic"},
    {kCFStringEncodingMacGreek, "macos-6_2-10.4", "x-mac-greek"},
    {kCFStringEncodingMacTurkish, "macos-35-10.2", "x-mac-turkish"},

    {kCFStringEncodingISOLatin2, "ISO-8859-2", "ISO-8859-2"},
    {kCFStringEncodingISOLatin3, "ISO-8859-3", "ISO-8859-3"},
    {kCFStringEncodingISOLatin4, "ISO-8859-4", "ISO-8859-4"},
    {kCFStringEncodingISOLatinCyrillic, "ISO-8859-5", "ISO-8859-5"},
    {kCFStringEncodingISOLatinArabic, "ISO-8859-6", "ISO-8859-6"},
    {kCFStringEncodingISOLatinGreek, "ISO-8859-7", "ISO-8859-7"},
    {kCFStringEncodingISOLatinHebrew, "ISO-8859-8", "ISO-8859-8"},
    {kCFStringEncodingISOLatin5, "ISO-8859-9", "ISO-8859-9"},
    {kCFStringEncodingISOLatin6, "ISO-8859-10", "ISO-8859-10"},
    {kCFStringEncodingISOLatinThai, "ISO-8859-11", "ISO-8859-11"},
    {kCFStringEncodingISOLatin7, "ISO-8859-13", "ISO-8859-13"},
    {kCFStringEncodingISOLatin8, "ISO-8859-14", "ISO-8859-14"},
    {kCFStringEncodingISOLatin9, "ISO-8859-15", "ISO-8859-15"},
    {kCFStringEncodingISOLatin10, "ISO-8859-16", "ISO-8859-16"},

    {kCFStringEncodingDOSLatinUS, "ibm-437", "IBM437"},
    {kCFStringEncodingDOSGreek, "ibm-737", "IBM737"},
    {kCFStringEncodingDOSBalticRim, "ibm-775", "IBM775"},
    {kCFStringEncodingDOSLatin1, "ibm-850", "IBM850"},
    {kCFStringEncodingDOSLatin2, "ibm-852", "IBM852"},
    {kCFStringEncodingDOSCyrillic, "ibm-855", "IBM855"},
    {kCFStringEncodingDOSTurkish, "ibm-857", "IBM857"},
    {kCFStringEncodingDOSRussian, "ibm-866", "IBM866"},
    {kCFStringEncodingDOSThai, "windows-874", "windows-874"},
    {kCFStringEncodingDOSJapanese, "cp932", "cp932"},
    {kCFStringEncodingDOSChineseSimplif, "windows-936", "cp936"},
    {kCFStringEncodingDOSKorean, "windows-949", "cp949"},
    {kCFStringEncodingDOSChineseTrad, "windows-950", "cp950"},

    {kCFStringEncodingWindowsLatin2, "windows-1250", "windows-1250"},
    {kCFStringEncodingWindowsCyrillic, "windows-1251", "windows-1251"},
    {kCFStringEncodingWindowsGreek, "windows-1253", "windows-1253"},
    {kCFStringEncodingWindowsLatin5, "windows-1254", "windows-1254"},
    {kCFStringEncodingWindowsHebrew, "windows-1255", "windows-1255"},
    {kCFStringEncodingWindowsArabic, "windows-1256", "windows-1256"},
    {kCFStringEncodingWindowsBalticRim, "windows-1257", "windows-1257"},
    {kCFStringEncodingWindowsVietnamese, "windows-1258", "windows-1258"},

    {kCFStringEncodingGBK_95, "GBK", "GBK"},
    {kCFStringEncodingGB_18030_2000, "GB18030", "GB18030"},
    {kCFStringEncodingISO_2022_JP, "ISO-2022-JP", "ISO-2022-JP"},
    {kCFStringEncodingISO_2022_KR, "ISO-2022-KR", "ISO-2022-KR"},
    {kCFStringEncodingEUC_JP, "EUC-JP", "EUC-JP"},
    {kCFStringEncodingEUC_CN, "GB2312", "GB2312"},
    {kCFStringEncodingEUC_KR, "EUC-KR", "EUC-KR"},
    {kCFStringEncodingShiftJIS, "Shift_JIS", "Shift_JIS"},
    {kCFStringEncodingKOI8_R, "KOI8-R", "KOI8-R"},
    {kCFStringEncodingBig5, "Big5", "Big5"},
    {kCFStringEncodingHZ_GB_2312, "HZ-GB-2312", "HZ-GB-2312"},
    {kCFStringEncodingBig5_HKSCS_1999, "Big5-HKSCS", "Big5-HKSCS"},
    {kCFStringEncodingKOI8_U, "KOI8-U", "KOI8-U"},
    {kCFStringEncodingEBCDIC_CP037, "ibm-37", "IBM037"},
};

enum class Family { Converter, ASCII, Latin1, UTF8, UTF16, UTF32 };
enum class Order { Host, Big, Little };

Family familyOf(CFStringEncoding encoding) noexcept {
    switch (encoding) {
        case kCFStringEncodingASCII: return Family::ASCII;
        case kCFStringEncodingISOLatin1: return Family::Latin1;
        case kCFStringEncodingUTF8: return Family::UTF8;
        case kCFStringEncodingUTF16:
        case kCFStringEncodingUTF16BE:
        case kCFStringEncodingUTF16LE: return Family::UTF16;
        case kCFStringEncodingUTF32:
        case kCFStringEncodingUTF32BE:
        case kCFStringEncodingUTF32LE: return Family::UTF32;
        default: return Family::Converter;
    }
}

// The byte order an encoding names; Host for the unmarked UTF-16 and UTF-32.
Order orderOf(CFStringEncoding encoding) noexcept {
    switch (encoding) {
        case kCFStringEncodingUTF16BE:
        case kCFStringEncodingUTF32BE: return Order::Big;
        case kCFStringEncodingUTF16LE:
        case kCFStringEncodingUTF32LE: return Order::Little;
        default: return Order::Host;
    }
}

constexpr Order kHostOrder = std::endian::native == std::endian::big ? Order::Big : Order::Little;

struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first invalid or unmappable character.
Converter openConverter(const char* name) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return nullptr;
    return c;
}

struct Availability {
    std::vector<CFStringEncoding> list;           // ends with kCFStringEncodingInvalidId
    std::array<int8_t, std::size(kEncodings)> maxCharSize{};  // 0: not available
};

const Availability& availability() noexcept {
    static const Availability* table = [] {
        auto* a = new Availability;
        for (size_t i = 0; i < std::size(kEncodings); ++i) {
            const Encoding& e = kEncodings[i];
            int8_t size = 0;
            switch (familyOf(e.encoding)) {
                case Family::ASCII:
                case Family::Latin1: size = 1; break;
                case Family::UTF8: size = 3; break;
                case Family::UTF16: size = 2; break;
                case Family::UTF32: size = 4; break;
                case Family::Converter:
                    if (Converter c = openConverter(e.converterName)) size = ucnv_getMaxCharSize(c.get());
                    break;
            }
            a->maxCharSize[i] = size;
            if (size > 0) a->list.push_back(e.encoding);
        }
        a->list.push_back(kCFStringEncodingInvalidId);
        return a;
    }();
    return *table;
}

int maxCharSize(CFStringEncoding encoding) noexcept {
    const Encoding* e = find(encoding);
    return e ? availability().maxCharSize[static_cast<size_t>(e - kEncodings)] : 0;
}

uint32_t readUnit(const uint8_t* p, size_t width, Order order) noexcept {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        const size_t index = order == Order::Big ? i : width - 1 - i;
        value = (value << 8) | p[index];
    }
    return value;
}

void appendUnit(std::string& out, uint32_t value, size_t width, Order order) {
    char bytes[4];
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = 8 * (order == Order::Big ? width - 1 - i : i);
        bytes[i] = static_cast<char>((value >> shift) & 0xff);
    }
    out.append(bytes, width);
}

// The byte order of unmarked UTF-16/UTF-32 bytes: from a byte-order mark
// (which is then skipped), else big-endian for an external representation
// and the host's otherwise.
Order detectOrder(const uint8_t*& bytes, size_t& size, size_t width, bool external) noexcept {
    if (size >= width) {
        const uint32_t big = readUnit(bytes, width, Order::Big);
        const uint32_t little = readUnit(bytes, width, Order::Little);
        if (big == 0xFEFF || little == 0xFEFF) {
            bytes += width;
            size -= width;
            return big == 0xFEFF ? Order::Big : Order::Little;
        }
    }
    return external ? Order::Big : kHostOrder;
}

std::optional<std::u16string> decodeUTF16(const uint8_t* bytes, size_t size, Order order, bool external) {
    if (order == Order::Host) order = detectOrder(bytes, size, 2, external);
    if (size % 2 != 0) return std::nullopt;
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(readUnit(bytes + 2 * i, 2, order));
    // Well-formed only: every surrogate in a pair.
    for (size_t i = 0; i < text.size(); ++i) {
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            ++i;
        } else if (U16_IS_SURROGATE(text[i])) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::u16string> decodeUTF32(const uint8_t* bytes, size_t size, Order order, bool external) {
    if (order == Order::Host) order = detectOrder(bytes, size, 4, external);
    if (size % 4 != 0) return std::nullopt;
    std::u16string text;
    text.reserve(size / 4);
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t c = readUnit(bytes + i, 4, order);
        if (c > 0x10FFFF || U_IS_SURROGATE(c)) return std::nullopt;
        if (c <= 0xFFFF) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            text.push_back(static_cast<char16_t>(U16_LEAD(c)));
            text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return text;
}

std::optional<std::u16string> decodeUTF8(const uint8_t* bytes, size_t size, bool external) {
    if (external && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        size -= 3;
    }
    if (size == 0) return std::u16string();
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    const auto* src = reinterpret_cast<const char*>(bytes);
    const auto length = static_cast<int32_t>(size);
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, src, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string text(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(text.data(), needed, nullptr, src, length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return text;
}

std::optional<std::u16string> decodeWithConverter(const Encoding& e, const uint8_t* bytes, size_t size) {
    if (size == 0) return std::u16string();
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) return std::nullopt;
    Converter c = openConverter(e.converterName);
    if (!c) return std::nullopt;
    const auto* src = reinterpret_cast<const char*>(bytes);
    const auto length = static_cast<int32_t>(size);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = ucnv_toUChars(c.get(), nullptr, 0, src, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string text(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(c.get());
    ucnv_toUChars(c.get(), text.data(), needed, src, length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return text;
}

// One code point of the text: its value, the code units it takes, and
// whether it is an unpaired surrogate.
struct CodePoint {
    UChar32 value;
    size_t units;
    bool unpaired;
};

CodePoint codePointAt(std::u16string_view text, size_t i) noexcept {
    const char16_t unit = text[i];
    if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
        return {static_cast<UChar32>(U16_GET_SUPPLEMENTARY(unit, text[i + 1])), 2, false};
    }
    return {unit, 1, static_cast<bool>(U16_IS_SURROGATE(unit))};
}

// Appends the bytes of one code point in an encoding converted here;
// false when the encoding cannot represent it.
bool encodeDirect(Family family, Order order, const CodePoint& cp, std::string& out) {
    if (cp.unpaired) return false;
    const auto c = static_cast<uint32_t>(cp.value);
    switch (family) {
        case Family::ASCII:
            if (c > 0x7F) return false;
            out.push_back(static_cast<char>(c));
            return true;
        case Family::Latin1:
            if (c > 0xFF) return false;
            out.push_back(static_cast<char>(c));
            return true;
        case Family::UTF8: {
            char bytes[4];
            int32_t length = 0;
            UBool error = false;
            U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, 4, static_cast<UChar32>(c), error);
            if (error) return false;
            out.append(bytes, static_cast<size_t>(length));
            return true;
        }
        case Family::UTF16:
            if (c <= 0xFFFF) {
                appendUnit(out, c, 2, order);
            } else {
                appendUnit(out, U16_LEAD(c), 2, order);
                appendUnit(out, U16_TRAIL(c), 2, order);
            }
            return true;
        case Family::UTF32: appendUnit(out, c, 4, order); return true;
        case Family::Converter: return false;
    }
    return false;
}

// Feeds UTF-16 units to a converter; false when one cannot be converted.
bool feed(UConverter* c, const char16_t* units, size_t count, bool flush, std::string& out) {
    const UChar* source = units;
    const UChar* sourceLimit = units + count;
    char buffer[256];
    for (;;) {
        char* target = buffer;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(c, &target, buffer + sizeof buffer, &source, sourceLimit, nullptr, flush, &status);
        out.append(buffer, static_cast<size_t>(target - buffer));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        return U_SUCCESS(status);
    }
}

Converter cloneConverter(UConverter* c) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    Converter copy(ucnv_clone(c, &status));
    return U_SUCCESS(status) ? std::move(copy) : nullptr;
}

std::optional<EncodeResult> encodeWithConverter(const Encoding& e, std::u16string_view text, uint8_t lossByte,
                                                CFIndex limit) {
    // Whole text at once, when it converts and fits.
    {
        Converter c = openConverter(e.converterName);
        if (!c) return std::nullopt;
        bool pairsOnly = true;
        for (size_t i = 0; i < text.size() && pairsOnly; i += codePointAt(text, i).units) {
            pairsOnly = !codePointAt(text, i).unpaired;
        }
        EncodeResult r;
        if (pairsOnly && feed(c.get(), text.data(), text.size(), true, r.bytes) &&
            (limit < 0 || r.bytes.size() <= static_cast<size_t>(limit))) {
            r.unitsConverted = text.size();
            r.complete = true;
            return r;
        }
    }
    // Code point by code point: each goes to a copy of the converter first,
    // so a character that cannot be converted or does not fit (with the bytes
    // that end a stateful encoding) leaves the state as it was.
    Converter c = openConverter(e.converterName);
    if (!c) return std::nullopt;
    EncodeResult r;
    bool lossy = false;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        Converter next = cloneConverter(c.get());
        if (!next) return std::nullopt;
        std::string chunk;
        bool ok = !cp.unpaired && feed(next.get(), text.data() + i, cp.units, false, chunk);
        if (!ok) {
            if (lossByte == 0) break;
            next = cloneConverter(c.get());
            if (!next) return std::nullopt;
            chunk.clear();
            const char16_t substitute = lossByte;
            if (!feed(next.get(), &substitute, 1, false, chunk)) {
                next = cloneConverter(c.get());
                if (!next) return std::nullopt;
                chunk.assign(1, static_cast<char>(lossByte));
            }
            lossy = true;
        }
        if (limit >= 0) {
            std::string ending;
            if (Converter end = cloneConverter(next.get())) feed(end.get(), nullptr, 0, true, ending);
            if (r.bytes.size() + chunk.size() + ending.size() > static_cast<size_t>(limit)) break;
        }
        r.bytes += chunk;
        c = std::move(next);
        i += cp.units;
        r.unitsConverted = i;
    }
    feed(c.get(), nullptr, 0, true, r.bytes);
    r.complete = !lossy && r.unitsConverted == text.size();
    return r;
}

}  // namespace

const Encoding* find(CFStringEncoding encoding) noexcept {
    for (const Encoding& e : kEncodings) {
        if (e.encoding == encoding) return &e;
    }
    return nullptr;
}

bool available(CFStringEncoding encoding) noexcept {
    return maxCharSize(encoding) > 0;
}

const CFStringEncoding* availableList() noexcept {
    return availability().list.data();
}

CFStringEncoding fromIANAName(std::string_view name) noexcept {
    const std::string wanted(name);
    for (const Encoding& e : kEncodings) {
        if (ucnv_compareNames(wanted.c_str(), e.ianaName) == 0 && available(e.encoding)) return e.encoding;
    }
    // An alias: compare ICU's converter for it with each encoding's.
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getAlias(wanted.c_str(), 0, &status);
    if (U_FAILURE(status) || !canonical) return kCFStringEncodingInvalidId;
    for (const Encoding& e : kEncodings) {
        UErrorCode s = U_ZERO_ERROR;
        const char* other = ucnv_getAlias(e.converterName, 0, &s);
        if (U_SUCCESS(s) && other && ucnv_compareNames(canonical, other) == 0 && available(e.encoding)) {
            return e.encoding;
        }
    }
    return kCFStringEncodingInvalidId;
}

std::optional<std::u16string> decode(CFStringEncoding encoding, const uint8_t* bytes, size_t size,
                                     bool externalRepresentation) {
    if (!available(encoding)) return std::nullopt;
    switch (familyOf(encoding)) {
        case Family::ASCII: {
            std::u16string text(size, u'\0');
            for (size_t i = 0; i < size; ++i) {
                if (bytes[i] > 0x7F) return std::nullopt;
                text[i] = bytes[i];
            }
            return text;
        }
        case Family::Latin1: return std::u16string(bytes, bytes + size);
        case Family::UTF8: return decodeUTF8(bytes, size, externalRepresentation);
        case Family::UTF16: return decodeUTF16(bytes, size, orderOf(encoding), externalRepresentation);
        case Family::UTF32: return decodeUTF32(bytes, size, orderOf(encoding), externalRepresentation);
        case Family::Converter: return decodeWithConverter(*find(encoding), bytes, size);
    }
    return std::nullopt;
}

CFIndex maximumSize(CFIndex length, CFStringEncoding encoding) noexcept {
    const int perUnit = maxCharSize(encoding);
    if (length < 0 || perUnit <= 0) return kCFNotFound;
    constexpr CFIndex kMax = std::numeric_limits<CFIndex>::max();
    if (perUnit == 1 || familyOf(encoding) != Family::Converter) {
        // Unicode without a byte order may start with a byte-order mark.
        const Family family = familyOf(encoding);
        const bool mayHaveMark = (family == Family::UTF8 || family == Family::UTF16 || family == Family::UTF32) &&
                                 orderOf(encoding) == Order::Host;
        const CFIndex units = length + (length > 0 && mayHaveMark ? 1 : 0);
        if (units > kMax / perUnit) return kCFNotFound;
        return units * perUnit;
    }
    // Multi-byte converters may add bytes that switch or end a state.
    if (length > kMax / perUnit - 10) return kCFNotFound;
    return (length + 10) * perUnit;
}

size_t unitWidth(CFStringEncoding encoding) noexcept {
    switch (familyOf(encoding)) {
        case Family::UTF16: return 2;
        case Family::UTF32: return 4;
        default: return 1;
    }
}

std::optional<EncodeResult> encode(CFStringEncoding encoding, std::u16string_view text, uint8_t lossByte,
                                   bool externalRepresentation, CFIndex limit) {
    if (!available(encoding)) return std::nullopt;
    const Family family = familyOf(encoding);
    if (family == Family::Converter) return encodeWithConverter(*find(encoding), text, lossByte, limit);

    EncodeResult r;
    Order order = orderOf(encoding);
    if (order == Order::Host) order = kHostOrder;
    const size_t width = unitWidth(encoding);
    // Unmarked UTF-16/UTF-32 starts with a byte-order mark when external, and
    // also when the text itself begins with U+FEFF or U+FFFE, which would
    // otherwise be read back as a mark.
    const bool textStartsWithMark = !text.empty() && text.front() == 0xFEFF;
    const bool looksLikeMark = textStartsWithMark || (!text.empty() && text.front() == 0xFFFE);
    if ((externalRepresentation || looksLikeMark) && width > 1 && orderOf(encoding) == Order::Host) {
        if (limit >= 0 && static_cast<size_t>(limit) < width) return r;
        appendUnit(r.bytes, 0xFEFF, width, order);
    }
    // An external UTF-8 representation is read with a leading mark dropped,
    // so a text that begins with U+FEFF gets a mark in front.
    if (family == Family::UTF8 && externalRepresentation && textStartsWithMark) {
        if (limit >= 0 && limit < 3) return r;
        r.bytes = "\xEF\xBB\xBF";
    }
    bool lossy = false;
    std::string chunk;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        chunk.clear();
        if (!encodeDirect(family, order, cp, chunk)) {
            if (lossByte == 0) break;
            chunk.clear();
            appendUnit(chunk, lossByte, width, order);
            lossy = true;
        }
        if (limit >= 0 && r.bytes.size() + chunk.size() > static_cast<size_t>(limit)) break;
        r.bytes += chunk;
        i += cp.units;
        r.unitsConverted = i;
    }
    r.complete = !lossy && r.unitsConverted == text.size();
    return r;
}

}  // namespace tv::encodings
