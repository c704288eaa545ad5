// Numbers, booleans and the null singleton, as far as the constants need
// them.
#include "CFTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using NumberTest = CFTest;

// Each special constant must read back as the matching double through both the Float64 and the
// Double type names, and NaN must report itself as a float whose canonical type is Float64.
TEST_F(NumberTest, SpecialNumbersHoldTheirDoubles) {
    double value = 0;
    ASSERT_TRUE(CFNumberGetValue(kCFNumberNaN, kCFNumberFloat64Type, &value));
    EXPECT_TRUE(std::isnan(value));
    ASSERT_TRUE(CFNumberGetValue(kCFNumberPositiveInfinity, kCFNumberDoubleType, &value));
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(CFNumberGetValue(kCFNumberNegativeInfinity, kCFNumberFloat64Type, &value));
    EXPECT_EQ(value, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(CFNumberIsFloatType(kCFNumberNaN));
    EXPECT_EQ(CFNumberGetType(kCFNumberNaN), kCFNumberFloat64Type);
}

TEST_F(NumberTest, BooleansAndNullAreSingletons) {
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
    EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
    // kCFNull is reinterpreted as a boolean reference on purpose; a non-boolean is expected to
    // read as false, never as true.
    EXPECT_FALSE(CFBooleanGetValue(reinterpret_cast<CFBooleanRef>(kCFNull))) << "not a boolean";
}

// One row of the conversion table: a number is made from madeFrom converted to madeAs, then read
// as readAs, and both the double read back and the exact flag the read reports are checked.
struct ReadCase {
    const char* name;
    CFNumberType madeAs;
    double madeFrom;  // converted to madeAs before creation
    CFNumberType readAs;
    bool exact;
    double expected;  // what reads back, as a double
};

// Converts the double to the C type that matches the number type before creating, so
// CFNumberCreate reads a value of the width it expects; types without a case, such as Float64 and
// Double, take the double itself.
CFNumberRef create(CFNumberType type, double value) {
    switch (type) {
        case kCFNumberSInt8Type: {
            const int8_t v = static_cast<int8_t>(value);
            return CFNumberCreate(nullptr, type, &v);
        }
        case kCFNumberSInt32Type: {
            const int32_t v = static_cast<int32_t>(value);
            return CFNumberCreate(nullptr, type, &v);
        }
        case kCFNumberSInt64Type: {
            const int64_t v = static_cast<int64_t>(value);
            return CFNumberCreate(nullptr, type, &v);
        }
        case kCFNumberFloat32Type: {
            const float v = static_cast<float>(value);
            return CFNumberCreate(nullptr, type, &v);
        }
        default: return CFNumberCreate(nullptr, type, &value);
    }
}

// Reads n into a local of the C type that matches the number type, stores CFNumberGetValue's
// exact-or-lossy answer in *exact, and widens the value to double so every row compares against
// one field.
double read(CFNumberRef n, CFNumberType type, bool* exact) {
    switch (type) {
        case kCFNumberSInt8Type: {
            int8_t v = 0;
            *exact = CFNumberGetValue(n, type, &v);
            // An int8 or an int32 converts to double without rounding.
            return v;
        }
        case kCFNumberSInt32Type: {
            int32_t v = 0;
            *exact = CFNumberGetValue(n, type, &v);
            return v;
        }
        case kCFNumberSInt64Type: {
            int64_t v = 0;
            *exact = CFNumberGetValue(n, type, &v);
            // An int64 may round here: the saturated maximum 9223372036854775807 becomes
            // 9223372036854775808.0, and the literal in the "beyond 64 bits" row rounds to that
            // same double.
            return static_cast<double>(v);
        }
        case kCFNumberFloat32Type: {
            float v = 0;
            *exact = CFNumberGetValue(n, type, &v);
            // Widening float to double is exact, so the "0.1 as single" row compares against
            // static_cast<float>(0.1), which widens the same way.
            return v;
        }
        default: {
            double v = 0;
            *exact = CFNumberGetValue(n, type, &v);
            return v;
        }
    }
}

TEST_F(NumberTest, ValuesReadInAnotherTypeSayWhetherTheyAreExact) {
    // Lossy rows also show what a failed read still writes: 2.75 truncates to 2, 300 and -300
    // saturate at 127 and -128, and 1e19 saturates at the largest int64.
    const std::vector<ReadCase> cases = {
        {"int as double", kCFNumberSInt32Type, 42, kCFNumberFloat64Type, true, 42},
        {"double with fraction as int", kCFNumberFloat64Type, 2.75, kCFNumberSInt32Type, false, 2},
        {"whole double as int", kCFNumberFloat64Type, -7, kCFNumberSInt32Type, true, -7},
        {"int too big for 8 bits", kCFNumberSInt32Type, 300, kCFNumberSInt8Type, false, 127},
        {"int too small for 8 bits", kCFNumberSInt32Type, -300, kCFNumberSInt8Type, false, -128},
        {"double beyond 64 bits", kCFNumberFloat64Type, 1e19, kCFNumberSInt64Type, false, 9223372036854775807.0},
        {"0.1 as single", kCFNumberFloat64Type, 0.1, kCFNumberFloat32Type, false, static_cast<float>(0.1)},
        {"single widened", kCFNumberFloat32Type, 0.5, kCFNumberFloat64Type, true, 0.5},
        {"2^53 as double", kCFNumberSInt64Type, 9007199254740992.0, kCFNumberFloat64Type, true,
         9007199254740992.0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFNumberRef> n(create(c.madeAs, c.madeFrom));
        ASSERT_NE(n, nullptr);
        // Seeded with the opposite of the expected answer, so a read that never wrote the flag
        // cannot pass by accident.
        bool exact = !c.exact;
        EXPECT_EQ(read(n.get(), c.readAs, &exact), c.expected);
        EXPECT_EQ(exact, c.exact);
    }
    // 2^53 + 1 itself does not fit a double exactly.
    const int64_t big = (int64_t{1} << 53) + 1;
    // 2^53 + 1 = 9007199254740993 lies between the doubles 2^53 and 2^53 + 2, so reading it as
    // Float64 must report false.
    CFOwned<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
    double d = 0;
    EXPECT_FALSE(CFNumberGetValue(n.get(), kCFNumberFloat64Type, &d));
    int32_t i = 5;
    // The read is expected to report false because NaN has no integer value; i starts at 5 only so
    // that it holds a defined value.
    EXPECT_FALSE(CFNumberGetValue(kCFNumberNaN, kCFNumberSInt32Type, &i)) << "NaN has no integer value";
}

TEST_F(NumberTest, TypesAreCanonical) {
    const std::vector<std::tuple<CFNumberType, CFNumberType, CFIndex>> cases = {
        {kCFNumberCharType, kCFNumberSInt8Type, 1},    {kCFNumberShortType, kCFNumberSInt16Type, 2},
        {kCFNumberIntType, kCFNumberSInt32Type, 4},    {kCFNumberLongType, kCFNumberSInt64Type, 8},
        {kCFNumberCFIndexType, kCFNumberSInt64Type, 8}, {kCFNumberFloatType, kCFNumberFloat32Type, 4},
        {kCFNumberDoubleType, kCFNumberFloat64Type, 8}, {kCFNumberCGFloatType, kCFNumberFloat64Type, 8},
    };
    for (const auto& [made, canonical, size] : cases) {
        SCOPED_TRACE(made);
        const int64_t zero = 0;  // large enough for every type
        CFOwned<CFNumberRef> n(CFNumberCreate(nullptr, made, &zero));
        ASSERT_NE(n, nullptr);
        // The reported type is the canonical fixed-width one, not the C name used at creation:
        // kCFNumberIntType gives SInt32 of 4 bytes, and Long and CFIndex both give SInt64 of 8.
        EXPECT_EQ(CFNumberGetType(n.get()), canonical);
        EXPECT_EQ(CFNumberGetByteSize(n.get()), size);
    }
    const int value = 1;
    // A type value of 99 and a null value pointer are each expected to produce no number.
    EXPECT_EQ(CFNumberCreate(nullptr, 99, &value), nullptr);
    EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberIntType, nullptr), nullptr);
}

TEST_F(NumberTest, CompareOrdersAcrossTypesWithNaNFirst) {
    const double half = 0.5;
    const int64_t one = 1;
    CFOwned<CFNumberRef> a(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
    CFOwned<CFNumberRef> b(CFNumberCreate(nullptr, kCFNumberSInt64Type, &one));
    const std::vector<std::tuple<CFNumberRef, CFNumberRef, CFComparisonResult>> cases = {
        {a.get(), b.get(), kCFCompareLessThan},
        {b.get(), a.get(), kCFCompareGreaterThan},
        {kCFNumberNaN, kCFNumberNegativeInfinity, kCFCompareLessThan},
        {kCFNumberNaN, kCFNumberNaN, kCFCompareEqualTo},
        {kCFNumberPositiveInfinity, b.get(), kCFCompareGreaterThan},
        {kCFNumberNegativeInfinity, b.get(), kCFCompareLessThan},
    };
    // Ordering goes by value across storage types, so the double 0.5 is below the SInt64 1; NaN
    // sorts below negative infinity and compares equal to itself.
    for (const auto& [x, y, expected] : cases) EXPECT_EQ(CFNumberCompare(x, y, nullptr), expected);
}

// ---- 128-bit integers ---------------------------------------------------

CFNumberRef create128(int64_t high, uint64_t low) {
    // The 128-bit value is high * 2^64 + low, with high signed and low unsigned: {0, 2^64 - 1} is
    // 2^64 - 1, {-1, 2^64 - 5} is -5 and {-1, 0} is -2^64.
    const CFSInt128Struct value{high, low};
    return CFNumberCreate(nullptr, kCFNumberSInt128Type, &value);
}

// 2^63 is one above the largest int64, yet the low word holds it on its own.
constexpr uint64_t kTwo63 = uint64_t(1) << 63;

TEST_F(NumberTest, A128BitIntegerKeepsItsExactValueAndReadsLossyInSmallerTypes) {
    CFOwned<CFNumberRef> max64(create128(0, ~uint64_t(0)));  // 2^64 - 1
    ASSERT_NE(max64, nullptr);
    // The number keeps its 128-bit type and 16-byte size instead of narrowing to a smaller type.
    EXPECT_EQ(CFNumberGetType(max64.get()), kCFNumberSInt128Type);
    EXPECT_EQ(CFNumberGetByteSize(max64.get()), 16);
    EXPECT_FALSE(CFNumberIsFloatType(max64.get()));

    // Seeded with nonzero words so the checks below show that the read wrote both words.
    CFSInt128Struct back{7, 7};
    EXPECT_TRUE(CFNumberGetValue(max64.get(), kCFNumberSInt128Type, &back));
    EXPECT_EQ(back.high, 0);
    EXPECT_EQ(back.low, ~uint64_t(0));

    int64_t i64 = 0;
    // A value too large for SInt64 reports a lossy read and still writes the saturated maximum, as
    // the next expectation checks.
    EXPECT_FALSE(CFNumberGetValue(max64.get(), kCFNumberSInt64Type, &i64));
    EXPECT_EQ(i64, std::numeric_limits<int64_t>::max());
    int32_t i32 = 0;
    EXPECT_FALSE(CFNumberGetValue(max64.get(), kCFNumberSInt32Type, &i32));
    double d = 0;
    // 2^64 - 1 needs 64 significant bits, more than a double's 53, so it rounds to 2^64 and the
    // read reports false while still writing the rounded value.
    EXPECT_FALSE(CFNumberGetValue(max64.get(), kCFNumberFloat64Type, &d)) << "2^64 - 1 has no double";
    EXPECT_EQ(d, 18446744073709551616.0);

    CFOwned<CFNumberRef> two63(create128(0, kTwo63));
    // 2^63 is a power of two, so it has an exact double.
    EXPECT_TRUE(CFNumberGetValue(two63.get(), kCFNumberFloat64Type, &d)) << "2^63 is a double";
    EXPECT_EQ(d, 9223372036854775808.0);

    // A 128-bit number of a small value reads exactly in every type it fits.
    CFOwned<CFNumberRef> minusFive(create128(-1, static_cast<uint64_t>(-5)));
    EXPECT_TRUE(CFNumberGetValue(minusFive.get(), kCFNumberSInt32Type, &i32));
    EXPECT_EQ(i32, -5);
    // And an integer or a whole double reads exactly as 128 bits.
    const double whole = -18446744073709551616.0;  // -2^64
    CFOwned<CFNumberRef> real(CFNumberCreate(nullptr, kCFNumberFloat64Type, &whole));
    // The whole double -2^64 splits into high -1 and low 0, the same words that create128(-1, 0)
    // uses.
    EXPECT_TRUE(CFNumberGetValue(real.get(), kCFNumberSInt128Type, &back));
    EXPECT_EQ(back.high, -1);
    EXPECT_EQ(back.low, 0u);
    const double fraction = 0.5;
    CFOwned<CFNumberRef> half(CFNumberCreate(nullptr, kCFNumberFloat64Type, &fraction));
    // A fraction and NaN both lack an exact 128-bit integer, so both reads report false.
    EXPECT_FALSE(CFNumberGetValue(half.get(), kCFNumberSInt128Type, &back));
    EXPECT_FALSE(CFNumberGetValue(kCFNumberNaN, kCFNumberSInt128Type, &back));
}

TEST_F(NumberTest, A128BitIntegerComparesHashesAndDescribesExactly) {
    const int64_t signedMax = std::numeric_limits<int64_t>::max();
    const double two64 = 18446744073709551616.0, two63 = 9223372036854775808.0;
    CFOwned<CFNumberRef> max64(create128(0, ~uint64_t(0)));
    CFOwned<CFNumberRef> below(create128(0, ~uint64_t(0) - 1));
    CFOwned<CFNumberRef> first(create128(0, kTwo63));
    CFOwned<CFNumberRef> small(create128(0, 42));
    CFOwned<CFNumberRef> negative(create128(-1, 0));  // -2^64
    CFOwned<CFNumberRef> i64(CFNumberCreate(nullptr, kCFNumberSInt64Type, &signedMax));
    const int64_t fortyTwo = 42;
    CFOwned<CFNumberRef> i42(CFNumberCreate(nullptr, kCFNumberSInt64Type, &fortyTwo));
    CFOwned<CFNumberRef> d64(CFNumberCreate(nullptr, kCFNumberFloat64Type, &two64));
    CFOwned<CFNumberRef> d63(CFNumberCreate(nullptr, kCFNumberFloat64Type, &two63));

    const std::vector<std::tuple<const char*, CFNumberRef, CFNumberRef, CFComparisonResult>> cases = {
        {"2^64-1 above 2^64-2", max64.get(), below.get(), kCFCompareGreaterThan},
        {"2^63 above the largest signed", first.get(), i64.get(), kCFCompareGreaterThan},
        {"2^64-1 below the double 2^64", max64.get(), d64.get(), kCFCompareLessThan},
        {"2^63 equals the double 2^63", first.get(), d63.get(), kCFCompareEqualTo},
        {"42 in 128 bits equals 42 in 64", small.get(), i42.get(), kCFCompareEqualTo},
        {"-2^64 above minus infinity", negative.get(), kCFNumberNegativeInfinity, kCFCompareGreaterThan},
        {"-2^64 below 42", negative.get(), small.get(), kCFCompareLessThan},
    };
    for (const auto& [name, x, y, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CFNumberCompare(x, y, nullptr), expected);
        // Swapping the operands must negate the result; this works because less-than, equal and
        // greater-than are -1, 0 and 1.
        EXPECT_EQ(CFNumberCompare(y, x, nullptr), -expected);
        // CFEqual must agree with the comparison, and equal pairs, such as 42 held in 128 bits and
        // in 64 bits, must hash alike.
        EXPECT_EQ(CFEqual(x, y), expected == kCFCompareEqualTo);
        if (expected == kCFCompareEqualTo) {
            EXPECT_EQ(CFHash(x), CFHash(y));
        }
    }
    // Neighbouring values must hash apart: 2^64 - 1 and 2^64 - 2 differ only in the low word, and
    // 2^63 in 128 bits sits one above the largest SInt64.
    EXPECT_NE(CFHash(max64.get()), CFHash(below.get()));
    EXPECT_NE(CFHash(first.get()), CFHash(i64.get()));

    // The description prints the full 128-bit value in decimal with an explicit sign and the type
    // name, checked for both a positive and a negative value.
    CFOwned<CFStringRef> description(CFCopyDescription(max64.get()));
    EXPECT_NE(utf8Of(description.get()).find("{value = +18446744073709551615, type = kCFNumberSInt128Type}"),
              std::string::npos)
        << utf8Of(description.get());
    description.reset(CFCopyDescription(negative.get()));
    EXPECT_NE(utf8Of(description.get()).find("{value = -18446744073709551616, type = kCFNumberSInt128Type}"),
              std::string::npos)
        << utf8Of(description.get());
}

}  // namespace
