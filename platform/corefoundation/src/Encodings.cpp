// Text encodings. ASCII, ISO Latin-1, UTF-8 and the UTF-16 and UTF-32
// families are converted here directly, a whole buffer at a time (UTF-8 is
// read by ICU's UTF-8 function, which also checks it); every other encoding
// goes through an ICU converter, over the whole text when it converts and
// fits.
#include "Encodings.h"

#include <CoreFoundation/CFStringEncodingExt.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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

Text16 copyText(std::u16string_view text) {
    Text16 out = makeText16(text.size());
    std::copy(text.begin(), text.end(), out.units.get());
    return out;
}

// Runs of text are checked a block of units at a time.
constexpr size_t kBlock = 16;

uint64_t load64(const char16_t* units) noexcept {
    uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
}

constexpr uint64_t kLanes = 0x0001000100010001ull;  // one in each 16-bit lane

// Whether any of the kBlock units is a surrogate (0xD800 to 0xDFFF).
bool anySurrogate(const char16_t* units) noexcept {
    uint64_t zeroLanes = 0;
    for (size_t i = 0; i < kBlock; i += 4) {
        // A lane is 0 where the unit is a surrogate.
        const uint64_t v = (load64(units + i) & (kLanes * 0xF800)) ^ (kLanes * 0xD800);
        zeroLanes |= (v - kLanes) & ~v & (kLanes * 0x8000);
    }
    return zeroLanes != 0;
}

// The index of the first unpaired surrogate, or the text's length.
size_t firstUnpairedSurrogate(const char16_t* units, size_t length) noexcept {
    size_t i = 0;
    size_t unitByUnitUntil = 0;  // after a block with a surrogate
    while (i < length) {
        if (i >= unitByUnitUntil) {
            if (i + kBlock <= length && !anySurrogate(units + i)) {
                i += kBlock;
                continue;
            }
            unitByUnitUntil = i + kBlock;
        }
        const char16_t unit = units[i];
        if (!U16_IS_SURROGATE(unit)) {
            ++i;
        } else if (U16_IS_SURROGATE_LEAD(unit) && i + 1 < length && U16_IS_TRAIL(units[i + 1])) {
            i += 2;
        } else {
            return i;
        }
    }
    return length;
}

// One-byte text (ASCII, ISO Latin-1, the ASCII runs of UTF-8) is widened
// and narrowed kRun units at a time, in inner loops of that fixed count over
// storage that does not overlap: loops that GCC turns into vector
// instructions from -O2 on, with no cost model to talk it out of them.
constexpr size_t kRun = 32;

// Short text goes eight bytes at a time, as one word and one vector.
constexpr size_t kByteBlock = 8;

// Whether none of the eight bytes at `at` has its high bit set.
inline bool asciiBlock(const uint8_t* bytes, size_t at) noexcept {
    uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// The eight bytes at `at` as the UTF-16 units of the same values at `at`.
inline void widenBlock(const uint8_t* __restrict bytes, size_t at, char16_t* __restrict units) noexcept {
    using Bytes = uint8_t __attribute__((vector_size(kByteBlock)));
    using Units = uint16_t __attribute__((vector_size(2 * kByteBlock)));
    Bytes block;
    std::memcpy(&block, bytes + at, sizeof block);
    const Units wide = __builtin_convertvector(block, Units);
    std::memcpy(units + at, &wide, sizeof wide);
}

// Each byte as the UTF-16 unit of the same value.
void widen(const uint8_t* __restrict bytes, char16_t* __restrict units, size_t count) noexcept {
    size_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        for (size_t j = 0; j < kRun; ++j) units[i + j] = bytes[i + j];
    }
    if (count >= kByteBlock) {
        for (; i + kByteBlock <= count; i += kByteBlock) widenBlock(bytes, i, units);
        // The rest as the eight bytes ending the text, overlapping units
        // already written with the same values.
        if (i < count) widenBlock(bytes, count - kByteBlock, units);
        return;
    }
    for (; i < count; ++i) units[i] = bytes[i];
}

// Narrows the leading whole runs of units that are all below `bound` (0x80
// or 0x100) to one byte each, into `out` (only counts them when kWrite is
// false): the units narrowed, a multiple of kRun no greater than `count`.
// Stops at the first run that holds a unit at or above the bound.
template <bool kWrite>
size_t narrowRuns(const char16_t* __restrict units, uint8_t* __restrict out, size_t count, char16_t bound) noexcept {
    size_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        char16_t all = 0;
        for (size_t j = 0; j < kRun; ++j) all |= units[i + j];
        if (all >= bound) break;
        if constexpr (kWrite) {
            for (size_t j = 0; j < kRun; ++j) out[i + j] = static_cast<uint8_t>(units[i + j]);
        }
    }
    return i;
}

std::optional<Text16> decodeASCII(const uint8_t* bytes, size_t size) {
    Text16 text = makeText16(size);
    if (widenASCII(bytes, size, text.units.get()) != size) return std::nullopt;
    return text;
}

std::optional<Text16> decodeLatin1(const uint8_t* bytes, size_t size) {
    Text16 text = makeText16(size);
    widen(bytes, text.units.get(), size);
    return text;
}

std::optional<Text16> decodeUTF16(const uint8_t* bytes, size_t size, Order order, bool external) {
    if (order == Order::Host) order = detectOrder(bytes, size, 2, external);
    if (size % 2 != 0) return std::nullopt;
    Text16 text = makeText16(size / 2);
    char16_t* units = text.units.get();
    if (size > 0) std::memcpy(units, bytes, size);
    if (order != kHostOrder) {
        for (size_t i = 0; i < text.length; ++i) units[i] = static_cast<char16_t>((units[i] << 8) | (units[i] >> 8));
    }
    // Well-formed only: every surrogate in a pair.
    if (firstUnpairedSurrogate(units, text.length) != text.length) return std::nullopt;
    return text;
}

std::optional<Text16> decodeUTF32(const uint8_t* bytes, size_t size, Order order, bool external) {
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
    return copyText(text);
}

std::optional<Text16> decodeUTF8(const uint8_t* bytes, size_t size, bool external) {
    if (external) {
        const size_t mark = utf8MarkBytes(bytes, size);
        bytes += mark;
        size -= mark;
    }
    if (size == 0) return makeText16(0);
    // At most one UTF-16 unit per byte; storage much larger than the text
    // needs is given back.
    Text16 text = makeText16(size);
    const size_t length = utf8Into(bytes, size, text.units.get());
    if (length == kNotDecoded) return std::nullopt;
    if (length < size - size / 4) return copyText(std::u16string_view(text.units.get(), length));
    text.units[length] = u'\0';
    text.length = length;
    return text;
}

std::optional<Text16> decodeWithConverter(const Encoding& e, const uint8_t* bytes, size_t size) {
    if (size == 0) return makeText16(0);
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) return std::nullopt;
    Converter c = openConverter(e.converterName);
    if (!c) return std::nullopt;
    const auto* src = reinterpret_cast<const char*>(bytes);
    const auto length = static_cast<int32_t>(size);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = ucnv_toUChars(c.get(), nullptr, 0, src, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    Text16 text = makeText16(static_cast<size_t>(needed));
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(c.get());
    ucnv_toUChars(c.get(), text.units.get(), needed, src, length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Well-formed only, as from the Unicode encodings read here (UTF-7 can
    // carry a surrogate without its other half).
    if (firstUnpairedSurrogate(text.units.get(), text.length) != text.length) return std::nullopt;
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

// Where converted bytes go: a buffer of a given capacity, or nowhere when
// only their number is wanted (then the capacity is the limit).
class Sink {
public:
    Sink(uint8_t* out, size_t capacity) noexcept : out_(out), capacity_(capacity) {}

    size_t used() const noexcept { return used_; }
    size_t room() const noexcept { return capacity_ - used_; }
    bool limited() const noexcept { return capacity_ != SIZE_MAX; }
    bool fits(size_t count) const noexcept { return count <= room(); }
    uint8_t* at() const noexcept { return out_ ? out_ + used_ : nullptr; }
    void advance(size_t count) noexcept { used_ += count; }

    // Appends one unit of `width` bytes; the caller checked that it fits.
    void putUnit(uint32_t value, size_t width, Order order) noexcept {
        if (out_) {
            for (size_t i = 0; i < width; ++i) {
                const size_t shift = 8 * (order == Order::Big ? width - 1 - i : i);
                out_[used_ + i] = static_cast<uint8_t>((value >> shift) & 0xff);
            }
        }
        used_ += width;
    }

    void putBytes(const char* bytes, size_t count) noexcept {
        if (out_ && count > 0) std::memcpy(out_ + used_, bytes, count);
        used_ += count;
    }

private:
    uint8_t* out_;
    size_t capacity_;
    size_t used_ = 0;
};

// How far a conversion got.
struct Progress {
    size_t units = 0;  // of the text
    size_t bytes = 0;  // written (or counted)
    bool lossy = false;
};

// The loops below convert `text` into `out` (room for `room` bytes), or only
// count when kWrite is false, and stop before the first code point that
// cannot be converted without a loss byte or does not fit.

// ASCII and ISO Latin-1: one byte per unit below `bound`.
template <bool kWrite>
Progress encodeNarrow(std::u16string_view text, char16_t bound, uint8_t lossByte, uint8_t* out, size_t room) {
    const char16_t* units = text.data();
    const size_t n = text.size();
    Progress p;
    size_t i = 0, o = 0;
    while (i < n) {
        // Whole runs that convert as they are, as far as there is room; then
        // unit by unit through the run that does not.
        const size_t narrowed = narrowRuns<kWrite>(units + i, kWrite ? out + o : nullptr, std::min(n - i, room - o),
                                                   bound);
        i += narrowed;
        o += narrowed;
        const size_t runEnd = std::min(n, i + kRun);
        bool stopped = false;
        while (i < runEnd) {
            if (o == room) {
                stopped = true;
                break;
            }
            const char16_t c = units[i];
            if (c < bound) {
                if constexpr (kWrite) out[o] = static_cast<uint8_t>(c);
                ++o;
                ++i;
                continue;
            }
            // Not representable: the loss byte stands for the whole code point.
            if (lossByte == 0) {
                stopped = true;
                break;
            }
            if constexpr (kWrite) out[o] = lossByte;
            ++o;
            i += U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(units[i + 1]) ? 2 : 1;
            p.lossy = true;
        }
        if (stopped) break;
    }
    p.units = i;
    p.bytes = o;
    return p;
}

// kRoomChecked false: the caller made sure that the room holds the worst
// case, three bytes per unit.
template <bool kWrite, bool kRoomChecked>
Progress encodeUTF8(std::u16string_view text, uint8_t lossByte, uint8_t* out, size_t room) {
    const auto lacks = [&](size_t o, size_t count) { return kRoomChecked && room - o < count; };
    const char16_t* units = text.data();
    const size_t n = text.size();
    Progress p;
    size_t i = 0, o = 0;
    size_t unitByUnitUntil = 0;  // after a run that is not all ASCII
    while (i < n) {
        if (i >= unitByUnitUntil) {
            // Whole runs of ASCII, as far as there is room.
            const size_t narrowed = narrowRuns<kWrite>(units + i, kWrite ? out + o : nullptr,
                                                       kRoomChecked ? std::min(n - i, room - o) : n - i, 0x80);
            i += narrowed;
            o += narrowed;
            unitByUnitUntil = i + kRun;
            if (i == n) break;
        }
        const uint32_t c = units[i];
        if (c < 0x80) {
            if (lacks(o, 1)) break;
            if constexpr (kWrite) out[o] = static_cast<uint8_t>(c);
            ++o;
            ++i;
        } else if (c < 0x800) {
            if (lacks(o, 2)) break;
            if constexpr (kWrite) {
                out[o] = static_cast<uint8_t>(0xC0 | (c >> 6));
                out[o + 1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            }
            o += 2;
            ++i;
        } else if (!U16_IS_SURROGATE(c)) {
            if (lacks(o, 3)) break;
            if constexpr (kWrite) {
                out[o] = static_cast<uint8_t>(0xE0 | (c >> 12));
                out[o + 1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
                out[o + 2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            }
            o += 3;
            ++i;
        } else if (U16_IS_SURROGATE_LEAD(c) && i + 1 < n && U16_IS_TRAIL(units[i + 1])) {
            if (lacks(o, 4)) break;
            if constexpr (kWrite) {
                const auto cp = static_cast<uint32_t>(U16_GET_SUPPLEMENTARY(c, units[i + 1]));
                out[o] = static_cast<uint8_t>(0xF0 | (cp >> 18));
                out[o + 1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
                out[o + 2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
                out[o + 3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            }
            o += 4;
            i += 2;
        } else {
            // An unpaired surrogate.
            if (lossByte == 0 || lacks(o, 1)) break;
            if constexpr (kWrite) out[o] = lossByte;
            ++o;
            ++i;
            p.lossy = true;
        }
    }
    p.units = i;
    p.bytes = o;
    return p;
}

// Puts a unit at byte `at` of `out`.
template <bool kWrite>
void putUnit16(uint8_t* out, size_t at, char16_t unit, bool swap) noexcept {
    if constexpr (kWrite) {
        if (swap) unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
        std::memcpy(out + at, &unit, 2);
    }
}

template <bool kWrite>
Progress encodeUTF16(std::u16string_view text, Order order, uint8_t lossByte, uint8_t* out, size_t room) {
    const char16_t* units = text.data();
    const size_t n = text.size();
    const bool swap = order != kHostOrder;
    Progress p;
    size_t i = 0, o = 0;
    while (i < n) {
        // A run without surrogates, as far as there is room.
        const size_t start = i;
        const size_t limit = std::min(n, i + (room - o) / 2);
        while (i + kBlock <= limit && !anySurrogate(units + i)) i += kBlock;
        while (i < limit && !U16_IS_SURROGATE(units[i])) ++i;
        if constexpr (kWrite) {
            if (!swap) {
                std::memcpy(out + o, units + start, 2 * (i - start));
            } else {
                for (size_t j = start; j < i; ++j) putUnit16<true>(out, o + 2 * (j - start), units[j], true);
            }
        }
        o += 2 * (i - start);
        if (i == n) break;
        const char16_t c = units[i];
        if (!U16_IS_SURROGATE(c)) break;  // no room left
        if (U16_IS_SURROGATE_LEAD(c) && i + 1 < n && U16_IS_TRAIL(units[i + 1])) {
            if (room - o < 4) break;
            putUnit16<kWrite>(out, o, c, swap);
            putUnit16<kWrite>(out, o + 2, units[i + 1], swap);
            o += 4;
            i += 2;
        } else {
            if (lossByte == 0 || room - o < 2) break;
            putUnit16<kWrite>(out, o, lossByte, swap);
            o += 2;
            ++i;
            p.lossy = true;
        }
    }
    p.units = i;
    p.bytes = o;
    return p;
}

template <bool kWrite>
Progress encodeUTF32(std::u16string_view text, Order order, uint8_t lossByte, uint8_t* out, size_t room) {
    Progress p;
    size_t i = 0, o = 0;
    while (i < text.size()) {
        const CodePoint cp = codePointAt(text, i);
        if (cp.unpaired && lossByte == 0) break;
        if (room - o < 4) break;
        const auto value = static_cast<uint32_t>(cp.unpaired ? lossByte : cp.value);
        if constexpr (kWrite) {
            for (size_t b = 0; b < 4; ++b) {
                const size_t shift = 8 * (order == Order::Big ? 3 - b : b);
                out[o + b] = static_cast<uint8_t>((value >> shift) & 0xff);
            }
        }
        o += 4;
        i += cp.units;
        p.lossy = p.lossy || cp.unpaired;
    }
    p.units = i;
    p.bytes = o;
    return p;
}

template <bool kWrite>
Progress encodeFamily(Family family, Order order, std::u16string_view text, uint8_t lossByte, uint8_t* out,
                      size_t room) {
    switch (family) {
        case Family::ASCII: return encodeNarrow<kWrite>(text, 0x80, lossByte, out, room);
        case Family::Latin1: return encodeNarrow<kWrite>(text, 0x100, lossByte, out, room);
        case Family::UTF8:
            if (room / 3 >= text.size()) return encodeUTF8<kWrite, false>(text, lossByte, out, room);
            return encodeUTF8<kWrite, true>(text, lossByte, out, room);
        case Family::UTF16: return encodeUTF16<kWrite>(text, order, lossByte, out, room);
        case Family::UTF32: return encodeUTF32<kWrite>(text, order, lossByte, out, room);
        case Family::Converter: break;
    }
    return {};
}

// Converts the text in an encoding converted here.
EncodeResult encodeDirect(Family family, Order order, std::u16string_view text, uint8_t lossByte, Sink& sink) {
    const Progress p = sink.at() ? encodeFamily<true>(family, order, text, lossByte, sink.at(), sink.room())
                                 : encodeFamily<false>(family, order, text, lossByte, nullptr, sink.room());
    sink.advance(p.bytes);
    EncodeResult r;
    r.unitsConverted = p.units;
    r.complete = !p.lossy && p.units == text.size();
    return r;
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

// Converts code point by code point: each goes to a copy of the converter
// first, so a character that cannot be converted or does not fit (with the
// bytes that end a stateful encoding) leaves the state as it was.
std::optional<EncodeResult> encodeStepwise(const Encoding& e, std::u16string_view text, uint8_t lossByte,
                                           Sink& sink) {
    Converter c = openConverter(e.converterName);
    if (!c) return std::nullopt;
    EncodeResult r;
    std::string bytes;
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
        if (sink.limited()) {
            std::string ending;
            if (Converter end = cloneConverter(next.get())) feed(end.get(), nullptr, 0, true, ending);
            if (!sink.fits(bytes.size() + chunk.size() + ending.size())) break;
        }
        bytes += chunk;
        c = std::move(next);
        i += cp.units;
        r.unitsConverted = i;
    }
    feed(c.get(), nullptr, 0, true, bytes);
    sink.putBytes(bytes.data(), bytes.size());
    r.complete = !lossy && r.unitsConverted == text.size();
    return r;
}

std::optional<EncodeResult> encodeWithConverter(const Encoding& e, std::u16string_view text, uint8_t lossByte,
                                                Sink& sink) {
    // The whole text at once, when it converts and fits.
    if (firstUnpairedSurrogate(text.data(), text.size()) == text.size()) {
        Converter c = openConverter(e.converterName);
        if (!c) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        size_t length = 0;
        if (uint8_t* out = sink.at()) {
            // Writes nothing after the converted bytes (no terminator).
            auto* target = reinterpret_cast<char*>(out);
            const UChar* source = text.data();
            ucnv_fromUnicode(c.get(), &target, target + sink.room(), &source, text.data() + text.size(), nullptr,
                             true, &status);
            length = static_cast<size_t>(target - reinterpret_cast<char*>(out));
        } else if (text.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            length = static_cast<size_t>(
                ucnv_fromUChars(c.get(), nullptr, 0, text.data(), static_cast<int32_t>(text.size()), &status));
            if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
        } else {
            status = U_BUFFER_OVERFLOW_ERROR;
        }
        if (U_SUCCESS(status) && sink.fits(length)) {
            sink.advance(length);
            EncodeResult r;
            r.unitsConverted = text.size();
            r.complete = true;
            return r;
        }
    }
    return encodeStepwise(e, text, lossByte, sink);
}

}  // namespace

Text16 makeText16(size_t length) {
    Text16 text;
    text.units = std::make_unique_for_overwrite<char16_t[]>(length + 1);
    text.units[length] = u'\0';
    text.length = length;
    return text;
}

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

std::optional<Text16> decode(CFStringEncoding encoding, const uint8_t* bytes, size_t size,
                             bool externalRepresentation) {
    if (!available(encoding)) return std::nullopt;
    switch (familyOf(encoding)) {
        case Family::ASCII: return decodeASCII(bytes, size);
        case Family::Latin1: return decodeLatin1(bytes, size);
        case Family::UTF8: return decodeUTF8(bytes, size, externalRepresentation);
        case Family::UTF16: return decodeUTF16(bytes, size, orderOf(encoding), externalRepresentation);
        case Family::UTF32: return decodeUTF32(bytes, size, orderOf(encoding), externalRepresentation);
        case Family::Converter: return decodeWithConverter(*find(encoding), bytes, size);
    }
    return std::nullopt;
}

size_t widenASCII(const uint8_t* __restrict bytes, size_t size, char16_t* __restrict out) noexcept {
    size_t i = 0;
    if (size >= kByteBlock) {
        for (; i + kByteBlock <= size && asciiBlock(bytes, i); i += kByteBlock) widenBlock(bytes, i, out);
        // The rest as the eight bytes ending the text, as in widen().
        if (i == size || (i + kByteBlock > size && asciiBlock(bytes, size - kByteBlock))) {
            if (i < size) widenBlock(bytes, size - kByteBlock, out);
            return size;
        }
    }
    for (; i < size && bytes[i] < 0x80; ++i) out[i] = bytes[i];
    return i;
}

void latin1Into(const uint8_t* bytes, size_t size, char16_t* out) noexcept {
    widen(bytes, out, size);
}

size_t utf8Into(const uint8_t* bytes, size_t size, char16_t* out) noexcept {
    size_t i = 0, o = 0;
    while (i < size) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            const size_t run = widenASCII(bytes + i, size - i, out + o);
            i += run;
            o += run;
            continue;
        }
        size_t length;
        uint8_t low = 0x80, high = 0xBF;  // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return kNotDecoded;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return kNotDecoded;
        for (size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return kNotDecoded;
        }
        if (length == 2) {
            out[o++] = static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
        } else if (length == 3) {
            out[o++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
        } else {
            const char32_t c = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) | ((bytes[i + 2] & 0x3F) << 6) |
                               (bytes[i + 3] & 0x3F);
            out[o++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return o;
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

std::optional<EncodeResult> encodeInto(CFStringEncoding encoding, std::u16string_view text, uint8_t lossByte,
                                       bool externalRepresentation, uint8_t* out, size_t capacity) {
    if (!available(encoding)) return std::nullopt;
    Sink sink(out, capacity);
    const Family family = familyOf(encoding);
    std::optional<EncodeResult> r;
    if (family == Family::Converter) {
        r = encodeWithConverter(*find(encoding), text, lossByte, sink);
    } else {
        Order order = orderOf(encoding);
        if (order == Order::Host) order = kHostOrder;
        const size_t width = unitWidth(encoding);
        // Unmarked UTF-16/UTF-32 starts with a byte-order mark when external,
        // and also when the text itself begins with U+FEFF or U+FFFE, which
        // would otherwise be read back as a mark.
        const bool textStartsWithMark = !text.empty() && text.front() == 0xFEFF;
        const bool looksLikeMark = textStartsWithMark || (!text.empty() && text.front() == 0xFFFE);
        bool markFits = true;
        if ((externalRepresentation || looksLikeMark) && width > 1 && orderOf(encoding) == Order::Host) {
            markFits = sink.fits(width);
            if (markFits) sink.putUnit(0xFEFF, width, order);
        }
        // An external UTF-8 representation is read with a leading mark
        // dropped, so a text that begins with U+FEFF gets a mark in front.
        if (family == Family::UTF8 && externalRepresentation && textStartsWithMark) {
            markFits = sink.fits(3);
            if (markFits) sink.putBytes("\xEF\xBB\xBF", 3);
        }
        r = markFits ? encodeDirect(family, order, text, lossByte, sink) : EncodeResult{};
    }
    if (r) r->byteCount = sink.used();
    return r;
}

std::optional<std::string> encode(CFStringEncoding encoding, std::u16string_view text, uint8_t lossByte,
                                  bool externalRepresentation) {
    auto counted = encodeInto(encoding, text, lossByte, externalRepresentation, nullptr, SIZE_MAX);
    if (!counted || counted->unitsConverted != text.size()) return std::nullopt;
    std::string bytes(counted->byteCount, '\0');
    auto written = encodeInto(encoding, text, lossByte, externalRepresentation,
                              reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    if (!written || written->unitsConverted != text.size()) return std::nullopt;
    bytes.resize(written->byteCount);
    return bytes;
}

size_t firstUnpaired(std::u16string_view text) noexcept {
    return firstUnpairedSurrogate(text.data(), text.size());
}

}  // namespace tv::encodings
