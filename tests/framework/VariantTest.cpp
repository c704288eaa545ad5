/*
 * Checks the kind code Variant reports for each value it can be built from, and how its accessors
 * convert, share or refuse what it holds. Each test walks a table of cases under SCOPED_TRACE, so
 * a failing check names its case. The codes in the tables are the ones Type and ArrayElementType
 * are expected to return. For example, int, int16 and uint16 all give 2, while int64 and uint32
 * give 3.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/framework/Variant.h"

using fw::Variant;

TEST(VariantKinds, EachKindReportsItsCode) {
    struct Case {
        const char* name;
        std::function<Variant()> make;
        int type;
    };
    // A null shared_ptr to an object reports nil, just like nullptr. A Date passed as a plain
    // Object pointer still reports the date code. A ByteBuffer reports the same code as a
    // Dictionary. A uint32 of 4000000000 reports the 64-bit code, not the code of int.
    const std::vector<Case> cases = {
        {"default", [] { return Variant(); }, 0},
        {"nullptr", [] { return Variant(nullptr); }, 0},
        {"null object pointer", [] { return Variant(std::shared_ptr<fw::Dictionary>()); }, 0},
        {"int", [] { return Variant(42); }, 2},
        {"int16", [] { return Variant(static_cast<std::int16_t>(-3)); }, 2},
        {"uint16", [] { return Variant(static_cast<std::uint16_t>(65535)); }, 2},
        {"int64", [] { return Variant(std::int64_t{1} << 40); }, 3},
        {"uint32", [] { return Variant(std::uint32_t{4000000000u}); }, 3},
        {"double", [] { return Variant(2.5); }, 5},
        {"float", [] { return Variant(2.5f); }, 5},
        {"date", [] { return Variant(std::make_shared<fw::Date>(0.0, 0.0)); }, 7},
        {"date given as object", [] { return Variant(std::shared_ptr<fw::Object>(std::make_shared<fw::Date>())); }, 7},
        {"text", [] { return Variant(fw::Text("x")); }, 8},
        {"C string", [] { return Variant("x"); }, 8},
        {"dictionary", [] { return Variant(std::make_shared<fw::Dictionary>()); }, 9},
        {"byte buffer", [] { return Variant(fw::ByteBuffer::Create(1)); }, 9},
        {"true", [] { return Variant(true); }, 11},
        {"array", [] { return Variant::FromArray<std::int32_t>({1}); }, Variant::kTypeArray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant v = c.make();
        EXPECT_EQ(v.Type(), c.type);
        EXPECT_EQ(v.IsNil(), c.type == 0);
        EXPECT_EQ(v.IsArray(), c.type == Variant::kTypeArray);
        // ArrayElementType is checked only for non-arrays here, where it must be kNoArray. Element
        // types of arrays are covered by the next test.
        if (c.type != Variant::kTypeArray) {
            EXPECT_EQ(v.ArrayElementType(), Variant::kNoArray);
        }
    }
}

TEST(VariantKinds, ArraysReportElementKindAndGiveBackTheirArray) {
    auto ints = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{1, 2});
    struct Case {
        const char* name;
        Variant variant;
        int elementType;
    };
    // A shared vector passed straight to the constructor gives an int32 array, the same as
    // FromArray<std::int32_t>. An empty array still reports its declared element type, 8 for Text.
    const std::vector<Case> cases = {
        {"int32", Variant(ints), 2},
        {"int64", Variant::FromArray<std::int64_t>({1}), 3},
        {"double", Variant::FromArray<double>({1.5}), 5},
        {"date", Variant::FromArray<std::shared_ptr<fw::Date>>({std::make_shared<fw::Date>()}), 7},
        {"text", Variant::FromArray<fw::Text>({"a", "b"}), 8},
        {"variant", Variant::FromArray<Variant>({1, "a", nullptr}), 9},
        {"Boolean", Variant::FromArray<bool>({true, false}), 11},
        {"empty", Variant::FromArray<fw::Text>({}), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.variant.IsArray());
        EXPECT_EQ(c.variant.ArrayElementType(), c.elementType);
        // Only the matching element type takes the array out.
        EXPECT_EQ(c.variant.ArrayValue<std::int32_t>() != nullptr, c.elementType == 2);
        EXPECT_EQ(c.variant.ArrayValue<std::int64_t>() != nullptr, c.elementType == 3);
        EXPECT_EQ(c.variant.ArrayValue<Variant>() != nullptr, c.elementType == 9);
        EXPECT_EQ(c.variant.ArrayValue<fw::Text>() != nullptr, c.elementType == 8);
    }
    // The array is held by reference.
    EXPECT_EQ(Variant(ints).ArrayValue<std::int32_t>(), ints);
    // A null array pointer is nil, not an array with no elements.
    EXPECT_TRUE(Variant(std::shared_ptr<std::vector<double>>()).IsNil());
    EXPECT_EQ(Variant(1).ArrayValue<std::int32_t>(), nullptr);
}

TEST(VariantValues, NumericConversions) {
    EXPECT_EQ(Variant(std::int64_t{1} << 40).Int64Value(), std::int64_t{1} << 40);
    EXPECT_EQ(Variant(-5).Int64Value(), -5);
    EXPECT_DOUBLE_EQ(Variant(-5).DoubleValue(), -5.0);
    // Reading a double as an integer truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    // Out-of-range values clamp to the target type's limits, and NaN gives 0.
    EXPECT_EQ(Variant(2.9).Int32Value(), 2);
    EXPECT_EQ(Variant(-2.9).Int64Value(), -2);
    EXPECT_EQ(Variant(1e300).Int64Value(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Variant(-1e300).Int32Value(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Variant(std::nan("")).Int32Value(), 0);
    EXPECT_EQ(Variant(true).Int32Value(), 1);
    // Any nonzero number is true, even 0.5, which would read as 0 when taken as an integer.
    EXPECT_TRUE(Variant(0.5).BooleanValue());
    EXPECT_FALSE(Variant(0).BooleanValue());
}

TEST(VariantValues, NilReadsAsEmptyAndOtherKindsMismatch) {
    // A nil Variant reads as the empty value of every kind instead of throwing.
    const Variant nil;
    EXPECT_EQ(nil.Int32Value(), 0);
    EXPECT_EQ(nil.DoubleValue(), 0.0);
    EXPECT_FALSE(nil.BooleanValue());
    EXPECT_TRUE(nil.TextValue().IsEmpty());
    EXPECT_EQ(nil.DateValue(), nullptr);
    EXPECT_EQ(nil.ObjectValue(), nullptr);

    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const Variant text("5");
    const Variant number(5);
    const Variant dict(std::make_shared<fw::Dictionary>());
    // Only nil gets that leniency. Reading any other kind throws TypeMismatchException, even where
    // a conversion looks natural, such as the text "5" read as a number. An array never reads as a
    // scalar.
    const std::vector<Case> cases = {
        {"integer of text", [&] { (void)text.Int32Value(); }},
        {"double of text", [&] { (void)text.DoubleValue(); }},
        {"Boolean of object", [&] { (void)dict.BooleanValue(); }},
        {"text of number", [&] { (void)number.TextValue(); }},
        {"date of text", [&] { (void)text.DateValue(); }},
        {"object of number", [&] { (void)number.ObjectValue(); }},
        {"integer of array", [] { (void)Variant::FromArray<std::int32_t>({1}).Int32Value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.read(), fw::TypeMismatchException);
    }
}

TEST(VariantValues, ObjectsAndDatesAreShared) {
    auto buffer = fw::ByteBuffer::Create(4);
    const Variant a(buffer);
    // The copy returns the same object pointer as the original, so the buffer is shared, not
    // duplicated.
    const Variant b = a;
    EXPECT_EQ(b.ObjectValue(), buffer);
    EXPECT_EQ(b.ObjectAs<fw::ByteBuffer>(), buffer);
    // ObjectAs gives null for a type the object is not, rather than throwing.
    EXPECT_EQ(b.ObjectAs<fw::Dictionary>(), nullptr);

    auto date = std::make_shared<fw::Date>(10.0, 0.0);
    const Variant d(date);
    EXPECT_EQ(d.DateValue(), date);
    EXPECT_EQ(d.ObjectValue(), date);  // a date value is an object too
}
