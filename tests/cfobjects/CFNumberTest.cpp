/*
 * Tests the number wrapper's readers, conversions and ordering. Table-driven cases build numbers
 * from variants or from platform numbers of every listed number type. Expected and ExpectVariant
 * check the variant kind a number reads back as. They also check its value, carried as a double
 * and cast back for integer kinds. Variants of other kinds give wrappers with no reference, whose
 * readers answer zero and make no platform calls. Comparison orders by value across integer and
 * floating numbers. The NaN and infinity singletons are shared for the run and found or not once
 * per run. Hidden platform functions raise FunctionNotFoundException before any call is made.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/values/CFNumber.h"

namespace {

using CoreFoundation::CFNumber;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;

class CFNumberTest : public CFObjectsTest {};

// What a variant should hold: its kind and value (NaN matches NaN).
struct Expected {
    // A fw::Variant type code.
    int kind;
    // Held as a double for every kind; exact for the integers used here, including -2^63 and 3 ×
    // 2^33.
    double value;
};

void ExpectVariant(const fw::Variant& v, Expected expected) {
    // An ASSERT here returns from this helper only, so the calling test goes on to its next check.
    ASSERT_EQ(v.Type(), expected.kind);
    switch (expected.kind) {
        case fw::Variant::kTypeNil: break;
        case fw::Variant::kTypeInt32: EXPECT_EQ(v.Int32Value(), static_cast<std::int32_t>(expected.value)); break;
        case fw::Variant::kTypeInt64: EXPECT_EQ(v.Int64Value(), static_cast<std::int64_t>(expected.value)); break;
        default:
            // NaN never equals itself, so a NaN expectation is matched with isnan.
            if (std::isnan(expected.value)) {
                EXPECT_TRUE(std::isnan(v.DoubleValue()));
            } else {
                EXPECT_EQ(v.DoubleValue(), expected.value);
            }
    }
}

// A wrapper adopting a platform number made with the type and bytes.
template <class T>
std::shared_ptr<CFNumber> PlatformNumber(CFNumberType type, T value) {
    // The value is passed by the address of this local copy, and the wrapper adopts the created
    // number with ownership, so its retain count is 1.
    return CFType::New<CFNumber>(::CFNumberCreate(nullptr, type, &value), HasOwnership(true));
}

// 2^40, which needs more than 32 bits.
constexpr double kTwo40 = 1099511627776.0;
// IntegerValue of 2^40 is expected to clamp to this maximum.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

TEST_F(CFNumberTest, ReadersAnswerByTheStoredType) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CFNumber>()> make;
        bool isFloat;
        double doubleValue;
        std::int64_t int64Value;
        std::int64_t integerValue;
        std::int64_t type;
        Expected value;
    };
    // In the rows, IntegerValue of 2^40 gives the 32-bit maximum. A double such as 2.5 truncates
    // to 2 for both integer readers. A single-precision 0.1f reads as its widened double, not as
    // 0.1.
    const std::vector<Case> cases = {
        {"32-bit integer variant", [] { return CFType::New<CFNumber>(fw::Variant(std::int32_t{-5})); }, false, -5, -5,
         -5, kCFNumberSInt32Type, {fw::Variant::kTypeInt32, -5}},
        {"64-bit integer variant", [] { return CFType::New<CFNumber>(fw::Variant(std::int64_t{1} << 40)); }, false,
         kTwo40, std::int64_t{1} << 40, kInt32Max, kCFNumberSInt64Type, {fw::Variant::kTypeInt64, kTwo40}},
        {"double variant", [] { return CFType::New<CFNumber>(fw::Variant(2.5)); }, true, 2.5, 2, 2,
         kCFNumberFloat64Type, {fw::Variant::kTypeDouble, 2.5}},
        {"single-precision platform number", [] { return PlatformNumber(kCFNumberFloat32Type, 0.1f); }, true,
         static_cast<double>(0.1f), 0, 0, kCFNumberFloat32Type, {fw::Variant::kTypeDouble, static_cast<double>(0.1f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CFNumber> number = c.make();
        ASSERT_TRUE(number->HoldsReference());
        EXPECT_EQ(number->TypeID(), ::CFNumberGetTypeID());
        EXPECT_EQ(number->IsFloat(), c.isFloat);
        EXPECT_EQ(number->DoubleValue(), c.doubleValue);
        EXPECT_EQ(number->Int64Value(), c.int64Value);
        EXPECT_EQ(number->IntegerValue(), c.integerValue);
        EXPECT_EQ(number->Type(), c.type);
        ExpectVariant(number->Value(), c.value);
        ExpectVariant(number->VariantValue(), c.value);
        ExpectVariant(number->Operator_ConvertVariant(), c.value);
        EXPECT_EQ(number->RefCount(), 1) << "the wrapper owns the number it made";
    }
}

TEST_F(CFNumberTest, ValueReadsEveryPlatformNumberTypeExactly) {
    using V = fw::Variant;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CFNumber>()> make;
        Expected value;
    };
    // Exactly -2^63, which a double holds without loss, so casting it back gives the int64
    // minimum.
    const double i64min = -9223372036854775808.0;
    const std::vector<Case> cases = {
        {"SInt8", [] { return PlatformNumber(kCFNumberSInt8Type, std::int8_t{-128}); }, {V::kTypeInt32, -128}},
        {"SInt16", [] { return PlatformNumber(kCFNumberSInt16Type, std::int16_t{32767}); }, {V::kTypeInt32, 32767}},
        {"SInt32", [] { return PlatformNumber(kCFNumberSInt32Type, std::int32_t{-2147483647 - 1}); },
         {V::kTypeInt32, -2147483648.0}},
        {"SInt64", [] { return PlatformNumber(kCFNumberSInt64Type, std::numeric_limits<std::int64_t>::min()); },
         {V::kTypeInt64, i64min}},
        {"Float32", [] { return PlatformNumber(kCFNumberFloat32Type, -0.1f); },
         {V::kTypeDouble, static_cast<double>(-0.1f)}},
        {"Float64", [] { return PlatformNumber(kCFNumberFloat64Type, 1e308); }, {V::kTypeDouble, 1e308}},
        {"Char", [] { return PlatformNumber(kCFNumberCharType, char{127}); }, {V::kTypeInt32, 127}},
        {"Short", [] { return PlatformNumber(kCFNumberShortType, short{-32768}); }, {V::kTypeInt32, -32768}},
        {"Int", [] { return PlatformNumber(kCFNumberIntType, 2147483647); }, {V::kTypeInt32, 2147483647}},
        // Longs are 64 bits wide here: read as 64-bit integers, not cut to 32.
        {"Long", [] { return PlatformNumber(kCFNumberLongType, long{1} << 40); }, {V::kTypeInt64, kTwo40}},
        {"LongLong", [] { return PlatformNumber(kCFNumberLongLongType, -(1LL << 40)); }, {V::kTypeInt64, -kTwo40}},
        {"Float", [] { return PlatformNumber(kCFNumberFloatType, 1.5f); }, {V::kTypeDouble, 1.5}},
        {"Double", [] { return PlatformNumber(kCFNumberDoubleType, 0.1); }, {V::kTypeDouble, 0.1}},
        {"CFIndex", [] { return PlatformNumber(kCFNumberCFIndexType, CFIndex{3} << 33); },
         {V::kTypeInt64, 3.0 * 8589934592.0}},
        {"NSInteger", [] { return PlatformNumber(kCFNumberNSIntegerType, long{-7}); }, {V::kTypeInt64, -7}},
        {"CGFloat", [] { return PlatformNumber(kCFNumberCGFloatType, std::nan("")); },
         {V::kTypeDouble, std::nan("")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CFNumber> number = c.make();
        ASSERT_TRUE(number->HoldsReference());
        ExpectVariant(number->Value(), c.value);
    }
}

TEST_F(CFNumberTest, VariantOfAnotherKindGivesAWrapperWithoutAReference) {
    // Nil, boolean, string, date and array variants all fall outside the numeric kinds.
    const std::vector<fw::Variant> others = {
        fw::Variant(), fw::Variant(true), fw::Variant("12"), fw::Variant(std::make_shared<fw::Date>(0.0, 0.0)),
        fw::Variant::FromArray(std::vector<std::int32_t>{1, 2})};
    for (const fw::Variant& other : others) {
        SCOPED_TRACE(other.Type());
        const auto number = CFType::New<CFNumber>(other);
        EXPECT_FALSE(number->HoldsReference());
        // A result of 0 against nil means no reference is held.
        EXPECT_EQ(number->Operator_Compare(nullptr), 0);
        EXPECT_TRUE(number->Value().IsNil());
        EXPECT_EQ(number->DoubleValue(), 0);
        EXPECT_EQ(number->Int64Value(), 0);
        EXPECT_EQ(number->IntegerValue(), 0);
        EXPECT_EQ(number->Type(), 0);
        EXPECT_FALSE(number->IsFloat());
    }
    EXPECT_EQ(Calls({"CFNumberCreate", "CFNumberGetValue", "CFNumberGetType", "CFNumberIsFloatType"}), 0)
        << "no made-up number type is given to the platform, and an empty wrapper asks nothing";
}

TEST_F(CFNumberTest, ConversionFromAVariantMakesANumberOfTheKindsType) {
    struct Case {
        fw::Variant value;
        std::int64_t type;
    };
    const std::vector<Case> cases = {
        {fw::Variant(std::int32_t{7}), kCFNumberSInt32Type},
        {fw::Variant(std::int64_t{7}), kCFNumberSInt64Type},
        {fw::Variant(7.0), kCFNumberFloat64Type},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Allocate gives an empty wrapper that the conversion then fills in.
        auto number = CFType::Allocate<CFNumber>();
        // The platform number type follows the variant kind: Int32 gives SInt32, Int64 gives
        // SInt64 and Double gives Float64.
        number->Operator_Convert(c.value);
        EXPECT_EQ(number->Type(), c.type);
        EXPECT_EQ(number->Value().Type(), c.value.Type());
        EXPECT_EQ(number->Int64Value(), 7);
    }
}

TEST_F(CFNumberTest, ComparisonOrdersByValueAcrossIntegerAndFloatingNumbers) {
    const auto one = CFType::New<CFNumber>(fw::Variant(std::int32_t{1}));
    const auto twoAndAHalf = CFType::New<CFNumber>(fw::Variant(2.5));
    const auto big = CFType::New<CFNumber>(fw::Variant(std::int64_t{1} << 40));
    const auto bigDouble = CFType::New<CFNumber>(fw::Variant(kTwo40));
    struct Case {
        const char* name;
        std::shared_ptr<CFNumber> a, b;
        std::int64_t expected;
    };
    // 2^40 is exact as a double, so the integer and floating forms compare equal.
    const std::vector<Case> cases = {
        {"1 against 2.5", one, twoAndAHalf, -1},
        {"2.5 against 1", twoAndAHalf, one, 1},
        {"2^40 integer against 2^40 double", big, bigDouble, 0},
        {"against a typed nil", one, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->Operator_Compare(c.b), c.expected);
    }
    EXPECT_EQ(one->Operator_Compare(nullptr), 1);
    const auto empty = CFType::New<CFNumber>(fw::Variant());
    EXPECT_EQ(empty->Operator_Compare(nullptr), 0);
    EXPECT_EQ(empty->Operator_Compare(std::shared_ptr<CFNumber>()), 0);
    // With one side empty, comparing in either order gives opposite, non-zero results.
    EXPECT_EQ(empty->Operator_Compare(one), -one->Operator_Compare(empty))
        << "a wrapper without a reference compares by reference";
    EXPECT_NE(one->Operator_Compare(empty), 0);
}

TEST_F(CFNumberTest, SpecialValuesAreSharedForTheRunAndOrderedBeyondTheFiniteDoubles) {
    struct Case {
        const char* name;
        std::shared_ptr<CFNumber> (*get)();
        CFNumberRef constant;
        int sign;  // against the largest finite doubles; 0 for NaN
    };
    const std::vector<Case> cases = {
        {"kCFNumberNaN", CFNumber::NaN, ::kCFNumberNaN, 0},
        {"kCFNumberNegativeInfinity", CFNumber::NegativeInfinity, ::kCFNumberNegativeInfinity, -1},
        {"kCFNumberPositiveInfinity", CFNumber::PositiveInfinity, ::kCFNumberPositiveInfinity, 1},
    };
    // The largest and lowest finite doubles, which the infinities must lie beyond.
    const auto largest = CFType::New<CFNumber>(fw::Variant(std::numeric_limits<double>::max()));
    const auto lowest = CFType::New<CFNumber>(fw::Variant(std::numeric_limits<double>::lowest()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto special = c.get();
        ASSERT_NE(special, nullptr);
        // Repeated calls return the same shared pointer, not just an equal number.
        EXPECT_EQ(c.get(), special) << "the same wrapper at every call";
        EXPECT_EQ(special->Handle(), c.constant);
        EXPECT_TRUE(special->IsFloat());
        if (c.sign == 0) {
            EXPECT_TRUE(std::isnan(special->DoubleValue()));
            // NaN has no order, so only its value is checked.
            continue;
        }
        // The sign times infinity gives the matching infinity: -inf for -1 and +inf for 1.
        EXPECT_EQ(special->DoubleValue(), c.sign * std::numeric_limits<double>::infinity());
        EXPECT_EQ(special->Operator_Compare(largest), c.sign);
        EXPECT_EQ(special->Operator_Compare(lowest), c.sign);
    }
    EXPECT_EQ(CFNumber::PositiveInfinity()->Operator_Compare(CFType::New<CFNumber>(fw::Variant(1e308))), 1);
}

TEST_F(CFNumberTest, HiddenSpecialConstantGivesNilForTheRun) {
    struct Case {
        const char* name;
        std::shared_ptr<CFNumber> (*get)();
    };
    const std::vector<Case> cases = {
        {"kCFNumberNaN", CFNumber::NaN},
        {"kCFNumberNegativeInfinity", CFNumber::NegativeInfinity},
        {"kCFNumberPositiveInfinity", CFNumber::PositiveInfinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the cached lookup so this case asks for the constant afresh.
        CoreFoundation::ClassLevelState::ResetAllForTests();
        fw::FunctionLoader::Hide(c.name);
        // A hidden constant gives nil rather than throwing.
        EXPECT_EQ(c.get(), nullptr);
        fw::FunctionLoader::Unhide(c.name);
        EXPECT_EQ(c.get(), nullptr) << "not asked again in the run";
        CoreFoundation::ClassLevelState::ResetAllForTests();
        // After a reset the constant is looked up again and found.
        EXPECT_NE(c.get(), nullptr);
    }
}

TEST_F(CFNumberTest, HiddenFunctionsRaiseFunctionNotFoundWithTheirNameAndLibrary) {
    const auto number = CFType::New<CFNumber>(fw::Variant(2.5));
    struct Case {
        const char* hidden;
        const char* reader;
        std::function<void()> read;
    };
    const std::vector<Case> cases = {
        {"CFNumberGetType", "Value", [&] { (void)number->Value(); }},
        {"CFNumberGetValue", "Value", [&] { (void)number->Value(); }},
        {"CFNumberGetValue", "DoubleValue", [&] { (void)number->DoubleValue(); }},
        {"CFNumberGetValue", "Int64Value", [&] { (void)number->Int64Value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " with " + c.hidden + " hidden");
        fw::FunctionLoader::Hide(c.hidden);
        ::TVCFResetCallCounts();
        try {
            c.read();
            ADD_FAILURE() << "no error raised";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), c.hidden);
            // The exception reports both the hidden function and the library it was looked up in.
            EXPECT_EQ(e.LibraryName(), "Carbon.framework");
        }
        // The lookup fails before the function could be called.
        EXPECT_EQ(Calls({"CFNumberGetType", "CFNumberGetValue"}), 0) << "nothing called";
        // Unhides the name so the next case starts with all functions visible.
        fw::FunctionLoader::UnhideAll();
    }
    // Linked: unaffected by a hidden name.
    fw::FunctionLoader::Hide("CFNumberGetType");
    fw::FunctionLoader::Hide("CFNumberGetValue");
    // Both still answer with the two names hidden; 2.5 truncates to an IntegerValue of 2.
    EXPECT_EQ(number->Type(), kCFNumberFloat64Type);
    EXPECT_EQ(number->IntegerValue(), 2);
}

}  // namespace
