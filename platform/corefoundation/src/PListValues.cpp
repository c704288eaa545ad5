// Property lists inside the library: what both formats share.
#include "PListValues.h"

#include "DictionaryImpl.h"
#include "Encodings.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace tv::plists {

std::string nestedTooDeep() {
    return "containers are nested more than " + std::to_string(kMaxDepth) + " deep";
}

bool retainsObjects(CFArrayRetainCallBack retain) noexcept {
    // A NULL retain callback counts as not retaining objects, so the members of such a collection
    // are checked before they are written.
    return retain && retain == kCFTypeArrayCallBacks.retain;
}

std::string memberProblem(const void* value, const char* what) {
    // "an array element" with a NULL pointer gives "an array element is NULL"; any other pointer
    // gives "is not an object".
    return std::string(what) + (value ? " is not an object" : " is NULL");
}

std::string kindProblem(CFTypeRef value) {
    return std::string("property lists cannot hold objects of type ") + typeName(value);
}

std::string holdsItselfProblem(Kind kind) {
    return kind == Kind::Array ? "an array holds itself" : "a dictionary holds itself";
}

std::string characterProblem(std::string_view text, unsigned long unit) {
    char code[24];
    // `%04lX` pads to four upper-case hex digits: the unit 0xD83D gives " (U+D83D)". The 24 bytes
    // hold even a full 64-bit unit.
    std::snprintf(code, sizeof code, " (U+%04lX)", unit);
    return std::string(text) + code;
}

std::string keyProblem(const void* key, bool checkObject) {
    // The object test comes first: kindOf() reads the header, which is only looked at once the key
    // is known to be an object.
    if (!lookableMember(key, checkObject)) return "a dictionary key is not an object";
    if (kindOf(key) != Kind::String) return std::string("a dictionary key is not a string but a ") + typeName(key);
    return {};
}

const char* typeName(CFTypeRef cf) noexcept {
    return typeClass(header(cf, "CFPropertyList")->typeID)->name;
}

CFNumberRef numberFromInteger(IntegerBits integer) {
    CFNumberRef number;
    if (integer.pastSigned) {
        // The value as 128 bits: high half 0, low half the unsigned bits, so 2^64 - 1 stays
        // positive.
        const CFSInt128Struct value{0, integer.bits};
        number = CFNumberCreate(nullptr, kCFNumberSInt128Type, &value);
    } else {
        // Below 2^63 the bits read as signed: bits all ones give -1.
        const auto value = static_cast<int64_t>(integer.bits);
        number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }
    if (!number) throw std::bad_alloc();
    return number;
}

std::optional<IntegerBits> integerBits(CFNumberRef number) noexcept {
    // Numbers of any type other than 128-bit are read as 64-bit signed integers.
    if (CFNumberGetType(number) != kCFNumberSInt128Type) {
        int64_t value = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &value);
        return IntegerBits{static_cast<uint64_t>(value), false};
    }
    CFSInt128Struct value{};
    CFNumberGetValue(number, kCFNumberSInt128Type, &value);
    // Worked cases: 2^63 has high 0 and low with its top bit set, so it is returned past the
    // signed range; -1 has high -1 and low all ones, so it is returned as the signed bits; a high
    // half of 1 lies outside and gives nullopt.
    const bool negative = static_cast<int64_t>(value.low) < 0;
    if (value.high == 0) return IntegerBits{value.low, negative};
    if (value.high == -1 && negative) return IntegerBits{value.low, false};
    return std::nullopt;
}

std::string outsideIntegerRange() {
    return "lies outside the range -2^63 to 2^64 - 1 of property-list integers";
}

bool appendSortedPairs(CFDictionaryRef dictionary, std::vector<KeyedValue>& pairs, std::string& error) {
    const DictionaryTable& table = dictionary->table;
    // Keys of a dictionary that retains them as objects need no object test.
    const bool checkKeys = !retainsObjects(table.keyCallBacks().retain);
    const size_t first = pairs.size();
    pairs.reserve(first + table.count());
    bool ok = true;
    table.forEach([&](const void* key, const void* value) {
        // forEach() cannot be stopped, so after the first bad key every later pair is passed over.
        if (!ok) return;
        if (writableKey(key, checkKeys)) {
            pairs.push_back(KeyedValue{textOf(key), key, value});
        } else {
            error = keyProblem(key, checkKeys);
            ok = false;
        }
    });
    if (!ok) {
        // Trims back to the pairs the caller had, so a failure appends nothing.
        pairs.resize(first);
        return false;
    }
    // Sorts only the newly appended range; comparing the views orders keys by UTF-16 code unit.
    std::sort(pairs.begin() + static_cast<ptrdiff_t>(first), pairs.end(),
              [](const KeyedValue& a, const KeyedValue& b) { return a.keyText < b.keyText; });
    return true;
}

bool decodeUTF8(std::string_view text, std::u16string& units) {
    // UTF-8 never yields more UTF-16 units than it has bytes, so one unit per byte is enough room
    // before trimming to the decoded length.
    units.resize(text.size());
    const size_t length = encodings::utf8Into(reinterpret_cast<const uint8_t*>(text.data()), text.size(), units.data());
    if (length == encodings::kNotDecoded) return false;
    units.resize(length);
    return true;
}

CFTypeRef mutableCopy(CFTypeRef leaf) {
    CFTypeRef copy = nullptr;
    // Any leaf that is not a string is taken as data.
    if (kindOf(leaf) == Kind::String) {
        copy = CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(leaf));
    } else {
        copy = CFDataCreateMutableCopy(nullptr, 0, static_cast<CFDataRef>(leaf));
    }
    if (!copy) throw std::bad_alloc();
    return copy;
}

}  // namespace tv::plists
