// Booleans, the null singleton and numbers.
#include "Runtime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

// Backs the two constants gTrue and gFalse, exported as kCFBooleanTrue and kCFBooleanFalse;
// CFBooleanGetValue and booleans::describe read `value`.
struct __CFBoolean {
    tv::CFRuntimeBase base;
    bool value;
};

// Only a runtime header; gNull is exported as kCFNull.
struct __CFNull {
    tv::CFRuntimeBase base;
};

// A number keeps its value as an integer of up to 128 bits or a double, with
// the canonical type it was made with.
struct __CFNumber {
    tv::CFRuntimeBase base;
    // Always a canonical type: CFNumberCreate stores the result of canonicalType, and isFloatType
    // and describe rely on that.
    CFNumberType type;
    union {
        int64_t integer;  // the low 64 bits of an integer
        double real;      // the value of a float type
    };
    // The high 64 bits of an integer: the sign of `integer` except for
    // kCFNumberSInt128Type.
    int64_t high;
};

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// 2^63 and 2^127 are the first doubles past the int64 and Int128 ranges; they serve as the
// clamping bounds below.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo127 = 170141183460469231731687303715884105728.0;
// All bits set, shifted right once, gives 2^127 - 1.
constexpr Int128 kInt128Max = static_cast<Int128>(~UInt128(0) >> 1);
constexpr Int128 kInt128Min = -kInt128Max - 1;

// Matches only the canonical float types, so it must be given a stored (canonical) type.
bool isFloatType(CFNumberType type) noexcept {
    return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type;
}

// The canonical type of a number type, or 0 for an unknown one.
CFNumberType canonicalType(CFNumberType type) noexcept {
    // A result of 0 makes CFNumberCreate refuse the type.
    switch (type) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType: return kCFNumberSInt8Type;
        case kCFNumberSInt16Type:
        case kCFNumberShortType: return kCFNumberSInt16Type;
        case kCFNumberSInt32Type:
        case kCFNumberIntType: return kCFNumberSInt32Type;
        case kCFNumberSInt64Type:
        case kCFNumberLongType:
        case kCFNumberLongLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType: return kCFNumberSInt64Type;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: return kCFNumberFloat32Type;
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType: return kCFNumberFloat64Type;
        case kCFNumberSInt128Type: return kCFNumberSInt128Type;
        default: return 0;
    }
}

// Takes a canonical type; SInt64 and Float64 fall to the default of 8.
CFIndex byteSize(CFNumberType canonical) noexcept {
    switch (canonical) {
        case kCFNumberSInt8Type: return 1;
        case kCFNumberSInt16Type: return 2;
        case kCFNumberSInt32Type:
        case kCFNumberFloat32Type: return 4;
        case kCFNumberSInt128Type: return 16;
        default: return 8;
    }
}

constexpr __CFNumber constantNumber(double value) {
    return __CFNumber{.base = tv::constantHeader(tv::kNumberTypeID), .type = kCFNumberFloat64Type, .real = value,
                      .high = 0};
}

// The value of an integer number.
Int128 integerOf(const __CFNumber* n) noexcept {
    // The low half goes through uint64_t so that its sign does not spread into the high bits; high
    // = -1 with integer = -5 gives -5.
    return static_cast<Int128>((static_cast<UInt128>(static_cast<uint64_t>(n->high)) << 64) |
                               static_cast<uint64_t>(n->integer));
}

// The integer a double without a fraction stands for, when it lies within
// the 128-bit range.
std::optional<Int128> wholeValue(double d) noexcept {
    // The negated range test also rejects NaN, because every comparison with NaN is false;
    // infinities fail it too. For example, 3.0 gives 3, while 2.5 and 2^127 give nothing.
    if (!(d >= -kTwo127 && d < kTwo127) || d != std::floor(d)) return std::nullopt;
    return static_cast<Int128>(d);
}

// Three-way comparison of an integer with a double that is not NaN.
int compareIntegerReal(Int128 i, double d) noexcept {
    // Any d at or above 2^127 exceeds every Int128, and any d below -2^127 is under all of them.
    // Otherwise compare with floor(d): for i = 2 and d = 2.5 the floors match but d has a
    // fraction, so the result is -1; for i = 3, floor 2 is smaller, so the result is 1.
    if (d >= kTwo127) return -1;
    if (d < -kTwo127) return 1;
    const double whole = std::floor(d);
    const auto wi = static_cast<Int128>(whole);
    if (i != wi) return i < wi ? -1 : 1;
    return whole == d ? 0 : -1;  // d has a fraction above its floor
}

// Returns -1, 0 or 1, the values of CFComparisonResult, which CFNumberCompare passes on as they
// are. Two integers compare exactly in 128 bits, and a mixed pair goes through compareIntegerReal,
// negated when the operands are swapped.
int compareNumbers(const __CFNumber* a, const __CFNumber* b) noexcept {
    const bool af = isFloatType(a->type), bf = isFloatType(b->type);
    if (!af && !bf) {
        const Int128 x = integerOf(a), y = integerOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // NaN equals NaN and sorts before every other value.
    const bool an = af && std::isnan(a->real), bn = bf && std::isnan(b->real);
    if (an || bn) return an && bn ? 0 : (an ? -1 : 1);
    if (af && bf) return a->real < b->real ? -1 : (a->real > b->real ? 1 : 0);
    if (!af) return compareIntegerReal(integerOf(a), b->real);
    return -compareIntegerReal(integerOf(b), a->real);
}

// Callers treat a null result as a value that is not a usable number.
const __CFNumber* asNumber(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFNumber>(cf, tv::kNumberTypeID, function);
}

template <class T>
T load(const void* valuePtr) noexcept {
    T value;
    std::memcpy(&value, valuePtr, sizeof value);
    return value;
}

template <class T>
bool storeInteger(const __CFNumber* n, void* valuePtr) noexcept {
    constexpr Int128 lo = std::numeric_limits<T>::min();
    constexpr Int128 hi = std::numeric_limits<T>::max();
    T value;
    bool exact;
    if (isFloatType(n->type)) {
        const double d = n->real;
        if (std::isnan(d)) {
            value = 0;
            exact = false;
        } else if (d <= static_cast<double>(lo)) {
            value = static_cast<T>(lo);
            exact = d == static_cast<double>(lo);
        } else if (d >= static_cast<double>(hi)) {
            // static_cast<double>(hi) may round up past hi (64-bit), never exact then.
            value = static_cast<T>(hi);
            // For 64-bit T, the double of hi is 2^63, so this test fails and the result is never
            // exact; for narrower T the bound converts exactly.
            exact = d == static_cast<double>(hi) && static_cast<double>(hi) < kTwo63;
        } else {
            // d lies strictly inside the range here, so the cast is defined; it truncates, so 2.5
            // stores 2 and is reported inexact.
            value = static_cast<T>(d);
            exact = static_cast<double>(value) == d;
        }
    } else {
        const Int128 i = integerOf(n);
        exact = i >= lo && i <= hi;
        value = static_cast<T>(exact ? i : (i < 0 ? lo : hi));
    }
    std::memcpy(valuePtr, &value, sizeof value);
    return exact;
}

template <class T>
bool storeReal(const __CFNumber* n, void* valuePtr) noexcept {
    T value;
    bool exact;
    if (isFloatType(n->type)) {
        value = static_cast<T>(n->real);
        exact = std::isnan(n->real) || static_cast<double>(value) == n->real;
    } else {
        const Int128 i = integerOf(n);
        value = static_cast<T>(i);
        exact = wholeValue(static_cast<double>(value)) == i;
    }
    std::memcpy(valuePtr, &value, sizeof value);
    return exact;
}

// Writes a CFSInt128Struct with a signed high half and an unsigned low half. Whole doubles,
// including -2^127, are exact. Other doubles are truncated, clamped to the Int128 bounds, or set
// to 0 for NaN, and are reported inexact.
bool store128(const __CFNumber* n, void* valuePtr) noexcept {
    Int128 value;
    bool exact = true;
    if (!isFloatType(n->type)) {
        value = integerOf(n);
    } else if (const std::optional<Int128> whole = wholeValue(n->real)) {
        value = *whole;
    } else {
        const double d = n->real;
        exact = false;
        value = std::isnan(d) ? 0 : (d >= kTwo127 ? kInt128Max : (d <= -kTwo127 ? kInt128Min : static_cast<Int128>(d)));
    }
    const CFSInt128Struct parts{static_cast<SInt64>(value >> 64), static_cast<UInt64>(value)};
    std::memcpy(valuePtr, &parts, sizeof parts);
    return exact;
}

// The decimal text of a 128-bit integer, with its sign.
std::string decimal(Int128 value) {
    // The negation is done in unsigned arithmetic so that kInt128Min, whose negation overflows
    // Int128, still gives its magnitude. The buffer fits 39 digits plus the sign.
    UInt128 magnitude = value < 0 ? UInt128(0) - static_cast<UInt128>(value) : static_cast<UInt128>(value);
    char digits[48];
    char* p = digits + sizeof digits;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    *--p = value < 0 ? '-' : '+';
    return std::string(p, digits + sizeof digits);
}

constinit __CFBoolean gTrue{tv::constantHeader(tv::kBooleanTypeID), true};
constinit __CFBoolean gFalse{tv::constantHeader(tv::kBooleanTypeID), false};
constinit __CFNull gNull{tv::constantHeader(tv::kNullTypeID)};
constinit __CFNumber gPositiveInfinity = constantNumber(std::numeric_limits<double>::infinity());
constinit __CFNumber gNegativeInfinity = constantNumber(-std::numeric_limits<double>::infinity());
// Because compareNumbers treats NaN as equal to NaN, this constant equals itself and any other NaN
// number.
constinit __CFNumber gNaN = constantNumber(std::numeric_limits<double>::quiet_NaN());
TV_RECORD_STATIC_OBJECT(gTrue);
TV_RECORD_STATIC_OBJECT(gFalse);
TV_RECORD_STATIC_OBJECT(gNull);
TV_RECORD_STATIC_OBJECT(gPositiveInfinity);
TV_RECORD_STATIC_OBJECT(gNegativeInfinity);
TV_RECORD_STATIC_OBJECT(gNaN);

}  // namespace

namespace tv {

// Equality crosses types, so SInt8 5 equals Float64 5.0; hash must give them the same code.
bool numbers::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    return compareNumbers(reinterpret_cast<const __CFNumber*>(a), reinterpret_cast<const __CFNumber*>(b)) == 0;
}

// Whole doubles hash as the integer they equal, and any integer that fits in int64 hashes as 8
// bytes, so 5.0 and SInt8 5 agree, as do 0.0 and -0.0. All NaNs share one code because they
// compare equal. Only doubles with a fraction or beyond the Int128 range hash their own bytes.
CFHashCode numbers::hash(const CFRuntimeBase* base) {
    const auto* n = reinterpret_cast<const __CFNumber*>(base);
    Int128 integer;
    if (isFloatType(n->type)) {
        const double d = n->real;
        if (std::isnan(d)) return 0x7ff8;
        const std::optional<Int128> whole = wholeValue(d);
        if (!whole) return hashMemory(&d, sizeof d);
        integer = *whole;  // equal to an integer: hash as that integer
    } else {
        integer = integerOf(n);
    }
    const auto low = static_cast<int64_t>(integer);
    if (low == integer) return hashMemory(&low, sizeof low);
    const uint64_t words[2] = {static_cast<uint64_t>(integer), static_cast<uint64_t>(integer >> 64)};
    return hashMemory(words, sizeof words);
}

std::u16string numbers::describe(const CFRuntimeBase* base) {
    const auto* n = reinterpret_cast<const __CFNumber*>(base);
    std::string text;
    if (isFloatType(n->type)) {
        char value[40];
        // Seventeen significant digits are enough to recover any double.
        std::snprintf(value, sizeof value, "%+.17g", n->real);
        text = value;
    } else {
        text = decimal(integerOf(n));
    }
    // Indexed by the canonical type, and the canonical types other than SInt128 are 1 through 6 in
    // this order; entry 0 is never used.
    static const char* const kNames[] = {"",
                                         "kCFNumberSInt8Type",
                                         "kCFNumberSInt16Type",
                                         "kCFNumberSInt32Type",
                                         "kCFNumberSInt64Type",
                                         "kCFNumberFloat32Type",
                                         "kCFNumberFloat64Type"};
    const char* name = n->type == kCFNumberSInt128Type ? "kCFNumberSInt128Type" : kNames[n->type];
    return ascii16("{value = " + text + ", type = " + name + "}");
}

std::u16string booleans::describe(const CFRuntimeBase* base) {
    return reinterpret_cast<const __CFBoolean*>(base)->value ? u"{value = true}" : u"{value = false}";
}

void numbers::finalize(CFRuntimeBase* base) {
    deleteObject<__CFNumber>(base);
}

}  // namespace tv

extern "C" {

const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;
const CFNullRef kCFNull = &gNull;
const CFNumberRef kCFNumberPositiveInfinity = &gPositiveInfinity;
const CFNumberRef kCFNumberNegativeInfinity = &gNegativeInfinity;
const CFNumberRef kCFNumberNaN = &gNaN;

CFTypeID CFBooleanGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kBooleanTypeID;
}

// A null reference or one that is not a boolean reads as false.
Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    TV_COUNT_CALL();
    const auto* b = tv::asType<__CFBoolean>(boolean, tv::kBooleanTypeID, __func__);
    return b && b->value;
}

CFTypeID CFNullGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kNullTypeID;
}

CFTypeID CFNumberGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kNumberTypeID;
}

// Reads the value at `valuePtr` in the caller's type and keeps it in canonical form, so a number
// made with kCFNumberIntType reports kCFNumberSInt32Type. The switch runs on `theType`, not on
// `canonical`, because the Long, CFIndex and NSInteger types are read as `long`, whose size is
// platform dependent. The default branch is reached only by the three 64-bit float types, since an
// unknown type was already rejected. Float32 input is widened to double, which is exact.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr) {
    TV_COUNT_CALL();
    const CFNumberType canonical = canonicalType(theType);
    // A null `valuePtr`, a type with no canonical form, or an allocator that cannot allocate gives
    // nullptr before anything is read.
    if (!valuePtr || canonical == 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    int64_t integer = 0;
    int64_t high = 0;
    double real = 0;
    switch (theType) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType: integer = load<int8_t>(valuePtr); break;
        case kCFNumberSInt16Type:
        case kCFNumberShortType: integer = load<int16_t>(valuePtr); break;
        case kCFNumberSInt32Type:
        case kCFNumberIntType: integer = load<int32_t>(valuePtr); break;
        case kCFNumberSInt64Type:
        case kCFNumberLongLongType: integer = load<int64_t>(valuePtr); break;
        case kCFNumberLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType: integer = load<long>(valuePtr); break;
        case kCFNumberSInt128Type: {
            const auto parts = load<CFSInt128Struct>(valuePtr);
            integer = static_cast<int64_t>(parts.low);
            high = parts.high;
            break;
        }
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: real = load<float>(valuePtr); break;
        default: real = load<double>(valuePtr); break;
    }
    // For integer types narrower than 128 bits, `high` is the sign extension of `integer`, so
    // integerOf rebuilds the value; floats keep a high word of 0.
    if (!isFloatType(canonical) && canonical != kCFNumberSInt128Type) high = integer < 0 ? -1 : 0;
    return tv::guarded<CFNumberRef>(nullptr, [&] {
        __CFNumber* n = tv::newObject<__CFNumber>(tv::kNumberTypeID);
        n->type = canonical;
        // Only the union member that matches the type is written.
        if (isFloatType(canonical)) {
            n->real = real;
        } else {
            n->integer = integer;
        }
        n->high = high;
        return n;
    });
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    TV_COUNT_CALL();
    const __CFNumber* n = asNumber(number, __func__);
    return n ? n->type : 0;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
    TV_COUNT_CALL();
    const __CFNumber* n = asNumber(number, __func__);
    // Gives the size of the canonical type, so a number made with kCFNumberLongType reports 8.
    return n ? byteSize(n->type) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    TV_COUNT_CALL();
    const __CFNumber* n = asNumber(number, __func__);
    return n && isFloatType(n->type);
}

// The value is converted to the requested type and written even when the conversion is inexact;
// the result tells whether it was exact. An unknown type writes nothing and returns false.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    TV_COUNT_CALL();
    const __CFNumber* n = asNumber(number, __func__);
    if (!n || !valuePtr) return false;
    switch (theType) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType: return storeInteger<int8_t>(n, valuePtr);
        case kCFNumberSInt16Type:
        case kCFNumberShortType: return storeInteger<int16_t>(n, valuePtr);
        case kCFNumberSInt32Type:
        case kCFNumberIntType: return storeInteger<int32_t>(n, valuePtr);
        case kCFNumberSInt64Type:
        case kCFNumberLongLongType: return storeInteger<int64_t>(n, valuePtr);
        case kCFNumberLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType: return storeInteger<long>(n, valuePtr);
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: return storeReal<float>(n, valuePtr);
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType: return storeReal<double>(n, valuePtr);
        case kCFNumberSInt128Type: return store128(n, valuePtr);
        default: return false;
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
    TV_COUNT_CALL();
    const __CFNumber* a = asNumber(number, __func__);
    const __CFNumber* b = asNumber(otherNumber, __func__);
    // A null or non-number reference sorts before any number, and two of them compare equal; the
    // context pointer is ignored.
    if (!a || !b) return !a && !b ? kCFCompareEqualTo : (a ? kCFCompareGreaterThan : kCFCompareLessThan);
    return compareNumbers(a, b);
}

}  // extern "C"
