// Numbers, booleans and the null singleton, as far as the constants need
// them.
#include "CFTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using NumberTest = CFTest;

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
    EXPECT_FALSE(CFBooleanGetValue(reinterpret_cast<CFBooleanRef>(kCFNull))) << "not a boolean";
}

struct ReadCase {
    const char* name;
    CFNumberType madeAs;
    double madeFrom;  // converted to madeAs before creation
    CFNumberType readAs;
    bool exact;
    double expected;  // what reads back, as a double
};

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

double read(CFNumberRef n, CFNumberType type, bool* exact) {
    switch (type) {
        case kCFNumberSInt8Type: {
            int8_t v = 0;
            *exact = CFNumberGetValue(n, type, &v);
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
            return static_cast<double>(v);
        }
        case kCFNumberFloat32Type: {
            float v = 0;
            *exact = CFNumberGetValue(n, type, &v);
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
        bool exact = !c.exact;
        EXPECT_EQ(read(n.get(), c.readAs, &exact), c.expected);
        EXPECT_EQ(exact, c.exact);
    }
    // 2^53 + 1 itself does not fit a double exactly.
    const int64_t big = (int64_t{1} << 53) + 1;
    CFOwned<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
    double d = 0;
    EXPECT_FALSE(CFNumberGetValue(n.get(), kCFNumberFloat64Type, &d));
    int32_t i = 5;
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
        EXPECT_EQ(CFNumberGetType(n.get()), canonical);
        EXPECT_EQ(CFNumberGetByteSize(n.get()), size);
    }
    const int value = 1;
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
    for (const auto& [x, y, expected] : cases) EXPECT_EQ(CFNumberCompare(x, y, nullptr), expected);
}

}  // namespace
