// Booleans, the null singleton and numbers.
#include "Runtime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

struct __CFBoolean {
    tv::CFRuntimeBase base;
    bool value;
};

struct __CFNull {
    tv::CFRuntimeBase base;
};

// A number keeps its value as a 64-bit integer or a double, with the
// canonical type it was made with.
struct __CFNumber {
    tv::CFRuntimeBase base;
    CFNumberType type;
    int64_t integer;
    double real;
};

namespace {

constexpr double kTwo63 = 9223372036854775808.0;

bool isFloatType(CFNumberType type) noexcept {
    return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type;
}

// The canonical type of a number type, or 0 for an unknown one.
CFNumberType canonicalType(CFNumberType type) noexcept {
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
        default: return 0;
    }
}

CFIndex byteSize(CFNumberType canonical) noexcept {
    switch (canonical) {
        case kCFNumberSInt8Type: return 1;
        case kCFNumberSInt16Type: return 2;
        case kCFNumberSInt32Type:
        case kCFNumberFloat32Type: return 4;
        default: return 8;
    }
}

constexpr __CFNumber constantNumber(double value) {
    return __CFNumber{tv::constantHeader(tv::kNumberTypeID), kCFNumberFloat64Type, 0, value};
}

// Three-way comparison of an integer with a double that is not NaN.
int compareIntegerReal(int64_t i, double d) noexcept {
    if (d >= kTwo63) return -1;
    if (d < -kTwo63) return 1;
    const double whole = std::floor(d);
    const auto wi = static_cast<int64_t>(whole);
    if (i != wi) return i < wi ? -1 : 1;
    return whole == d ? 0 : -1;  // d has a fraction above its floor
}

int compareNumbers(const __CFNumber* a, const __CFNumber* b) noexcept {
    const bool af = isFloatType(a->type), bf = isFloatType(b->type);
    if (!af && !bf) return a->integer < b->integer ? -1 : (a->integer > b->integer ? 1 : 0);
    // NaN equals NaN and sorts before every other value.
    const bool an = af && std::isnan(a->real), bn = bf && std::isnan(b->real);
    if (an || bn) return an && bn ? 0 : (an ? -1 : 1);
    if (af && bf) return a->real < b->real ? -1 : (a->real > b->real ? 1 : 0);
    if (!af) return compareIntegerReal(a->integer, b->real);
    return -compareIntegerReal(b->integer, a->real);
}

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
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    T value;
    bool exact;
    if (isFloatType(n->type)) {
        const double d = n->real;
        if (std::isnan(d)) {
            value = 0;
            exact = false;
        } else if (d <= static_cast<double>(lo)) {
            value = lo;
            exact = d == static_cast<double>(lo);
        } else if (d >= static_cast<double>(hi)) {
            // static_cast<double>(hi) may round up past hi (64-bit), never exact then.
            value = hi;
            exact = d == static_cast<double>(hi) && static_cast<double>(hi) < kTwo63;
        } else {
            value = static_cast<T>(d);
            exact = static_cast<double>(value) == d;
        }
    } else {
        const int64_t i = n->integer;
        exact = i >= static_cast<int64_t>(lo) && i <= static_cast<int64_t>(hi);
        value = exact ? static_cast<T>(i) : (i < 0 ? lo : hi);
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
        value = static_cast<T>(n->integer);
        const auto back = static_cast<double>(value);
        exact = back < kTwo63 && back >= -kTwo63 && static_cast<int64_t>(back) == n->integer;
    }
    std::memcpy(valuePtr, &value, sizeof value);
    return exact;
}

constinit __CFBoolean gTrue{tv::constantHeader(tv::kBooleanTypeID), true};
constinit __CFBoolean gFalse{tv::constantHeader(tv::kBooleanTypeID), false};
constinit __CFNull gNull{tv::constantHeader(tv::kNullTypeID)};
constinit __CFNumber gPositiveInfinity = constantNumber(std::numeric_limits<double>::infinity());
constinit __CFNumber gNegativeInfinity = constantNumber(-std::numeric_limits<double>::infinity());
constinit __CFNumber gNaN = constantNumber(std::numeric_limits<double>::quiet_NaN());
TV_RECORD_STATIC_OBJECT(gTrue);
TV_RECORD_STATIC_OBJECT(gFalse);
TV_RECORD_STATIC_OBJECT(gNull);
TV_RECORD_STATIC_OBJECT(gPositiveInfinity);
TV_RECORD_STATIC_OBJECT(gNegativeInfinity);
TV_RECORD_STATIC_OBJECT(gNaN);

}  // namespace

namespace tv {

bool numbers::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    return compareNumbers(reinterpret_cast<const __CFNumber*>(a), reinterpret_cast<const __CFNumber*>(b)) == 0;
}

CFHashCode numbers::hash(const CFRuntimeBase* base) {
    const auto* n = reinterpret_cast<const __CFNumber*>(base);
    int64_t integer = n->integer;
    if (isFloatType(n->type)) {
        const double d = n->real;
        if (std::isnan(d)) return 0x7ff8;
        if (!(d == std::floor(d) && d >= -kTwo63 && d < kTwo63)) return hashBytes(&d, sizeof d);
        integer = static_cast<int64_t>(d);  // equal to an integer: hash as that integer
    }
    return hashBytes(&integer, sizeof integer);
}

std::u16string numbers::describe(const CFRuntimeBase* base) {
    const auto* n = reinterpret_cast<const __CFNumber*>(base);
    char text[96];
    if (isFloatType(n->type)) {
        std::snprintf(text, sizeof text, "{value = %+.17g, type = %s}", n->real,
                      n->type == kCFNumberFloat32Type ? "kCFNumberFloat32Type" : "kCFNumberFloat64Type");
    } else {
        static const char* const kNames[] = {"", "kCFNumberSInt8Type", "kCFNumberSInt16Type", "kCFNumberSInt32Type",
                                             "kCFNumberSInt64Type"};
        std::snprintf(text, sizeof text, "{value = %+lld, type = %s}", static_cast<long long>(n->integer),
                      kNames[n->type]);
    }
    return ascii16(text);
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

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr) {
    TV_COUNT_CALL();
    const CFNumberType canonical = canonicalType(theType);
    if (!valuePtr || canonical == 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    int64_t integer = 0;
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
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: real = load<float>(valuePtr); break;
        default: real = load<double>(valuePtr); break;
    }
    return tv::guarded<CFNumberRef>(nullptr, [&] {
        __CFNumber* n = tv::newObject<__CFNumber>(tv::kNumberTypeID);
        n->type = canonical;
        n->integer = integer;
        n->real = real;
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
    return n ? byteSize(n->type) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    TV_COUNT_CALL();
    const __CFNumber* n = asNumber(number, __func__);
    return n && isFloatType(n->type);
}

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
        default: return false;
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
    TV_COUNT_CALL();
    const __CFNumber* a = asNumber(number, __func__);
    const __CFNumber* b = asNumber(otherNumber, __func__);
    if (!a || !b) return !a && !b ? kCFCompareEqualTo : (a ? kCFCompareGreaterThan : kCFCompareLessThan);
    return compareNumbers(a, b);
}

}  // extern "C"
