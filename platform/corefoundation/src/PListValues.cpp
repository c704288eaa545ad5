// Property lists inside the library: the kinds of value and the making of
// leaves from file bytes.
#include "PListValues.h"

#include "Encodings.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFString.h>

#include <memory>
#include <new>

namespace tv::plists {

namespace {

// The number of UTF-16 code units of well-formed UTF-8 text, or -1 when the
// text is not well-formed (overlong forms, surrogates and values past
// U+10FFFF included).
ptrdiff_t utf16Length(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    ptrdiff_t units = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            ++units;
            continue;
        }
        size_t length;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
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
            return -1;
        }
        if (n - i < length) return -1;
        if (p[i + 1] < low || p[i + 1] > high) return -1;
        for (size_t k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return -1;
        }
        i += length;
        units += length == 4 ? 2 : 1;
    }
    return units;
}

}  // namespace

std::string nestedTooDeep() {
    return "containers are nested more than " + std::to_string(kMaxDepth) + " deep";
}

bool retainsObjects(CFArrayRetainCallBack retain) noexcept {
    return retain && retain == kCFTypeArrayCallBacks.retain;
}

std::string keyProblem(const void* key, bool checkObject) {
    if (!key || (checkObject && !isObject(key))) return "a dictionary key is not an object";
    if (kindOf(key) != Kind::String) return std::string("a dictionary key is not a string but a ") + typeName(key);
    return {};
}


const char* typeName(CFTypeRef cf) noexcept {
    return typeClass(header(cf, "CFPropertyList")->typeID)->name;
}

CFStringRef stringFromBytes(const uint8_t* bytes, size_t count) {
    auto units = std::make_unique<char16_t[]>(count + 1);
    for (size_t i = 0; i < count; ++i) units[i] = bytes[i];
    return adoptString(std::move(units), count);
}

CFStringRef stringFromASCII(const uint8_t* bytes, size_t count) {
    std::optional<encodings::Text16> text = encodings::decode(kCFStringEncodingASCII, bytes, count, false);
    return text ? adoptString(std::move(text->units), text->length) : nullptr;
}

CFStringRef stringFromUTF16BE(const uint8_t* bytes, size_t count) {
    std::optional<encodings::Text16> text = encodings::decode(kCFStringEncodingUTF16BE, bytes, 2 * count, false);
    return text ? adoptString(std::move(text->units), text->length) : nullptr;
}

CFNumberRef numberFromInteger(IntegerBits integer) {
    CFNumberRef number;
    if (integer.pastSigned) {
        const CFSInt128Struct value{0, integer.bits};
        number = CFNumberCreate(nullptr, kCFNumberSInt128Type, &value);
    } else {
        const auto value = static_cast<int64_t>(integer.bits);
        number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }
    if (!number) throw std::bad_alloc();
    return number;
}

std::optional<IntegerBits> integerBits(CFNumberRef number) noexcept {
    if (CFNumberGetType(number) != kCFNumberSInt128Type) {
        int64_t value = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &value);
        return IntegerBits{static_cast<uint64_t>(value), false};
    }
    CFSInt128Struct value{};
    CFNumberGetValue(number, kCFNumberSInt128Type, &value);
    const bool negative = static_cast<int64_t>(value.low) < 0;
    if (value.high == 0) return IntegerBits{value.low, negative};
    if (value.high == -1 && negative) return IntegerBits{value.low, false};
    return std::nullopt;
}

std::string outsideIntegerRange() {
    return "lies outside the range -2^63 to 2^64 - 1 of property-list integers";
}

bool decodeUTF8(std::string_view text, std::u16string& units) {
    const ptrdiff_t length = utf16Length(text);
    if (length < 0) return false;
    units.resize(static_cast<size_t>(length));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    char16_t* out = units.data();
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
        } else if (b < 0xE0) {
            *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            *out++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t c = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                               (p[i + 3] & 0x3F);
            *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return true;
}

CFStringRef stringFromUTF8(std::string_view text) {
    std::u16string units;
    if (!decodeUTF8(text, units)) return nullptr;
    return createString(units);
}

CFTypeRef mutableCopy(CFTypeRef leaf) {
    CFTypeRef copy = nullptr;
    if (kindOf(leaf) == Kind::String) {
        copy = CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(leaf));
    } else {
        copy = CFDataCreateMutableCopy(nullptr, 0, static_cast<CFDataRef>(leaf));
    }
    if (!copy) throw std::bad_alloc();
    return copy;
}

}  // namespace tv::plists
