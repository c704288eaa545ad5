// Property lists inside the library: what both formats share. The limits
// every reader and writer keeps, the mutability a list is read with, the
// kinds of value a list holds, the checks and reasons both writers give, a
// dictionary's pairs in the order they are written, and integers.
#pragma once

#include "Runtime.h"
#include "StringImpl.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::plists {

// Containers nested deeper than this are refused by the readers and the
// writers alike, so that no list read or written needs more stack than this
// many levels.
constexpr unsigned kMaxDepth = 512;

// The reason given for containers nested deeper than kMaxDepth.
std::string nestedTooDeep();

// What a list read may be changed in.
struct Mutabilities {
    bool containers = false;  // arrays and dictionaries
    bool leaves = false;      // strings and data

    // Containers from option 1 on, strings and data from option 2 on.
    static constexpr Mutabilities of(CFOptionFlags option) noexcept { return {option >= 1, option >= 2}; }
};

// The kinds of value a property list may hold, and the rest.
enum class Kind { String, Number, Boolean, Date, Data, Array, Dictionary, Other };

// The kind of a live object. (Every value of a list is asked its kind: the
// header is read here, and looked at whole only for the rest.)
inline Kind kindOf(CFTypeRef cf) noexcept {
    const auto* base = static_cast<const CFRuntimeBase*>(cf);
    if (base->magic == kObjectMagic) {
        switch (base->typeID) {
            case kStringTypeID: return Kind::String;
            case kNumberTypeID: return Kind::Number;
            case kBooleanTypeID: return Kind::Boolean;
            case kDateTypeID: return Kind::Date;
            case kDataTypeID: return Kind::Data;
            case kArrayTypeID: return Kind::Array;
            case kDictionaryTypeID: return Kind::Dictionary;
            default: break;
        }
    }
    header(cf, "CFPropertyList");  // ends the process for a pointer that is no object
    return Kind::Other;
}

// The name of an object's type ("CFNull"), for error texts.
const char* typeName(CFTypeRef cf) noexcept;

// Whether a collection's retain callback is the standard one, which retains
// its values as objects: each was then known to be an object when it was
// stored, and needs no check again before it is written.
bool retainsObjects(CFArrayRetainCallBack retain) noexcept;

// Whether a value of a list (its root, an element, a dictionary value) can
// be looked at: not NULL and, with `checkObject`, an object.
inline bool lookableMember(const void* value, bool checkObject) noexcept {
    return value && (!checkObject || isObject(value));
}
// Why it cannot: `what` ("an array element") "is NULL" or "is not an object".
std::string memberProblem(const void* value, const char* what);
// The reason given for an object of a kind a list cannot hold.
std::string kindProblem(CFTypeRef value);
// The reason given for an array or dictionary inside itself.
std::string holdsItselfProblem(Kind kind);
// The reason given for text holding a UTF-16 unit a format cannot carry:
// `text`, then the unit ("... (U+D83D)").
std::string characterProblem(std::string_view text, unsigned long unit);

// The text of an object known to be a string.
inline std::u16string_view textOf(CFTypeRef string) noexcept {
    return static_cast<const __CFString*>(string)->text;
}

// Why a dictionary key cannot be written: it is NULL or (with `checkObject`)
// no object, or it is no string. Empty when it can be written.
std::string keyProblem(const void* key, bool checkObject);
// Whether the key can be written (keyProblem() gives the reason when not).
inline bool writableKey(const void* key, bool checkObject) noexcept {
    return lookableMember(key, checkObject) && kindOf(key) == Kind::String;
}

// A dictionary's pair as the writers write it: the key's text, the key and
// the value.
struct KeyedValue {
    std::u16string_view keyText;
    const void* key;
    const void* value;
};

// Appends the pairs of the dictionary to `pairs`, in the order of their keys'
// UTF-16 code units (so equal dictionaries give equal bytes); false with
// the reason in `error` when a key cannot be written (keyProblem()), and
// then nothing appended. Throws std::bad_alloc.
bool appendSortedPairs(CFDictionaryRef dictionary, std::vector<KeyedValue>& pairs, std::string& error);

// The UTF-16 code units of UTF-8 text, in `units` (its storage is reused);
// false when the text is not well-formed. Throws std::bad_alloc.
bool decodeUTF8(std::string_view text, std::u16string& units);

// Integers: a list holds those from -2^63 to 2^64 - 1, the signed and the
// unsigned 64-bit values. Those past the signed range are numbers of
// kCFNumberSInt128Type.
struct IntegerBits {
    uint64_t bits;      // the value's low 64 bits
    bool pastSigned;    // the value is `bits` unsigned, past 2^63 - 1
};

// A new number of the integer, owned by the caller; throws std::bad_alloc.
CFNumberRef numberFromInteger(IntegerBits integer);

// The integer an integer number holds, or nullopt when it lies outside the
// range a list holds.
std::optional<IntegerBits> integerBits(CFNumberRef number) noexcept;

// The end of the reason given for an integer outside that range.
std::string outsideIntegerRange();

// A new mutable copy of a string or data object, owned by the caller;
// throws std::bad_alloc.
CFTypeRef mutableCopy(CFTypeRef leaf);

}  // namespace tv::plists
