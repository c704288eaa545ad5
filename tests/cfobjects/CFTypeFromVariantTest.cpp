// Conversion from framework values: single variants, arrays of variants and
// framework dictionaries into wrappers.
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/collections/CFMutableDictionary.h"
#include "cfobjects/collections/DictionaryCaseSensitive.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/Pair.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFBoolean;
using CoreFoundation::CFData;
using CoreFoundation::CFDate;
using CoreFoundation::CFDictionary;
using CoreFoundation::CFMutableArray;
using CoreFoundation::CFMutableDictionary;
using CoreFoundation::CFNull;
using CoreFoundation::CFNumber;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::CFTypeFromVariant;
using cftest::CFObjectsTest;
using fw::Variant;
using NativeSubclass::DictionaryCaseSensitive;

using Wrapper = std::shared_ptr<CFType>;
using Variants = std::vector<Variant>;

// Dereferences the pointer, so the wrapper must not be null. Because CFType has virtual members,
// typeid here gives the dynamic class, which lets the tests tell a CFMutableArray result from a
// plain CFArray.
std::type_index ClassOf(const Wrapper& wrapper) {
    return std::type_index(typeid(*wrapper));
}

// A readable form of a platform object: "n:42", "s:text", "true", "null",
// "[...]" for arrays, "{k=v, ...}" for dictionaries (in enumeration order).
std::string Spelled(CFTypeRef ref) {
    // A null reference spells "nil", unlike the platform null singleton, which spells "null". This
    // lets the tests tell a missing element from a converted nil.
    if (!ref) return "nil";
    const CFTypeID type = ::CFGetTypeID(ref);
    // Float numbers are read as double and prefixed "d:", and all others as 64-bit integers
    // prefixed "n:". std::to_string prints six decimals, so 2.5 spells "d:2.500000" and 1 << 40
    // spells "n:1099511627776".
    if (type == ::CFNumberGetTypeID()) {
        std::int64_t value = 0;
        if (::CFNumberIsFloatType(static_cast<CFNumberRef>(ref))) {
            double d = 0;
            ::CFNumberGetValue(static_cast<CFNumberRef>(ref), kCFNumberDoubleType, &d);
            return "d:" + std::to_string(d);
        }
        ::CFNumberGetValue(static_cast<CFNumberRef>(ref), kCFNumberSInt64Type, &value);
        return "n:" + std::to_string(value);
    }
    if (type == ::CFStringGetTypeID()) return "s:" + cftest::Utf8(static_cast<CFStringRef>(ref));
    // Booleans and null are matched by pointer identity with the platform constants, not by type
    // ID.
    if (ref == kCFBooleanTrue) return "true";
    if (ref == kCFBooleanFalse) return "false";
    if (ref == kCFNull) return "null";
    // A date spells its absolute time, so the expected strings show the seconds the converted date
    // holds.
    if (type == ::CFDateGetTypeID()) return "date:" + std::to_string(::CFDateGetAbsoluteTime(static_cast<CFDateRef>(ref)));
    if (type == ::CFArrayGetTypeID()) {
        std::string text = "[";
        // Each element is spelled by a recursive call, so nested arrays and dictionaries stay
        // nested, e.g. "[s:s, [n:7], {s:k=s:v}]".
        for (CFIndex i = 0; i < ::CFArrayGetCount(static_cast<CFArrayRef>(ref)); ++i)
            text += (i ? ", " : "") + Spelled(::CFArrayGetValueAtIndex(static_cast<CFArrayRef>(ref), i));
        return text + "]";
    }
    if (type == ::CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(ref);
        // Keys and values are copied into two parallel buffers sized by the count. The expected
        // strings in the tests assume the order the dictionary enumerates them in.
        std::vector<const void*> keys(static_cast<std::size_t>(::CFDictionaryGetCount(dictionary)));
        std::vector<const void*> values(keys.size());
        ::CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        std::string text = "{";
        for (std::size_t i = 0; i < keys.size(); ++i)
            text += (i ? ", " : "") + Spelled(keys[i]) + "=" + Spelled(values[i]);
        return text + "}";
    }
    // Any type not handled above spells "?", so an unexpected kind makes the string comparison
    // fail visibly.
    return "?";
}

std::string Spelled(const Wrapper& wrapper) {
    // A null wrapper pointer spells "nil". A wrapper that exists is spelled through its Handle,
    // which may itself be null.
    return wrapper ? Spelled(wrapper->Handle()) : "nil";
}

// The fixture adds nothing; it takes its setup from CFObjectsTest.
class CFTypeFromVariantTest : public CFObjectsTest {};

// Checks the dynamic wrapper class and the content of each conversion, and the cases that return
// shared instances, the same object or null.
TEST_F(CFTypeFromVariantTest, EachKindBecomesItsWrapper) {
    const auto date = std::make_shared<fw::Date>(3061152000.0 + 10.0, 0.0);  // 10 s after 2001-01-01 GMT
    const auto dictionary = std::make_shared<fw::Dictionary>();
    dictionary->SetValue("k", 1);
    struct Case {
        const char* name;
        Variant value;
        std::type_index wrapperClass;
        std::string spelled;
    };
    // Nil becomes a CFNull wrapper rather than a null pointer. Arrays and both dictionary kinds
    // come back as the mutable classes. The 1 << 40 row checks that a 64-bit value keeps its full
    // width.
    const std::vector<Case> cases = {
        {"nil", Variant(), typeid(CFNull), "null"},
        {"32-bit integer", 42, typeid(CFNumber), "n:42"},
        {"64-bit integer", std::int64_t(1) << 40, typeid(CFNumber), "n:1099511627776"},
        {"double", 2.5, typeid(CFNumber), "d:2.500000"},
        {"date value", Variant(date), typeid(CFDate), "date:10.000000"},
        {"text", "t\xC3\xA9xt", typeid(CFString), "s:t\xC3\xA9xt"},
        {"array", Variant::FromArray<std::int32_t>({1, 2}), typeid(CFMutableArray), "[n:1, n:2]"},
        {"framework dictionary", Variant(dictionary), typeid(CFMutableDictionary), "{s:k=n:1}"},
        {"case-sensitive dictionary", Variant(DictionaryCaseSensitive::New(dictionary, std::nullopt)),
         typeid(CFMutableDictionary), "{s:k=n:1}"},
    };
    // SCOPED_TRACE names the failing row. ASSERT_NE ends the whole test before ClassOf would
    // dereference a null result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wrapper wrapper = CFTypeFromVariant(c.value);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(ClassOf(wrapper), c.wrapperClass);
        EXPECT_EQ(Spelled(wrapper), c.spelled);
    }

    // Booleans get the shared wrappers.
    EXPECT_EQ(CFTypeFromVariant(true), CFBoolean::GetTrue());
    // As with true, this compares shared_ptr identity, so the conversion must return the shared
    // instance itself, not an equal copy.
    EXPECT_EQ(CFTypeFromVariant(false), CFBoolean::GetFalse());

    // A byte buffer becomes data with the same bytes.
    const auto buffer = fw::ByteBuffer::Create(3);
    // The middle byte is zero, so the copy must go by length. The memcmp over all three bytes
    // checks that nothing stopped at the zero.
    std::memcpy(buffer->Data(), "a\0b", 3);
    const Wrapper data = CFTypeFromVariant(Variant(buffer));
    ASSERT_EQ(ClassOf(data), std::type_index(typeid(CFData)));
    // The cast to CFDataRef relies on the class check just above having passed.
    const auto ref = static_cast<CFDataRef>(data->Handle());
    ASSERT_EQ(::CFDataGetLength(ref), 3);
    EXPECT_EQ(std::memcmp(::CFDataGetBytePtr(ref), "a\0b", 3), 0);

    // A wrapper is handed back itself; any other object gives nil.
    const auto string = CFType::New<CFString>(fw::Text("same"));
    // Pointer equality: the conversion returns the very wrapper object inside the variant.
    EXPECT_EQ(CFTypeFromVariant(Variant(string)), string);
    // A Pair has no wrapper, so the result is a null pointer, unlike a nil variant, which gives a
    // CFNull wrapper.
    EXPECT_EQ(CFTypeFromVariant(Variant(std::make_shared<fw::Pair>(1, 2))), nullptr);
}

// Whatever the input, CreateFromObjectsArray returns a CFMutableArray that holds a reference.
// Empty input, a non-array and nil all give "[]".
TEST_F(CFTypeFromVariantTest, ArraysConvertByElementKind) {
    const auto date = std::make_shared<fw::Date>(3061152000.0, 0.0);
    const auto dictionary = std::make_shared<fw::Dictionary>();
    dictionary->SetValue("k", "v");
    struct Case {
        const char* name;
        Variant value;
        std::string spelled;
    };
    // In a variant array a nil element becomes null, while the unconvertible Pair is dropped. So
    // four inputs give three elements: "[n:1, null, n:2]".
    const std::vector<Case> cases = {
        {"32-bit integers", Variant::FromArray<std::int32_t>({1, 2}), "[n:1, n:2]"},
        {"64-bit integers", Variant::FromArray<std::int64_t>({std::int64_t(1) << 40, -1}), "[n:1099511627776, n:-1]"},
        {"doubles", Variant::FromArray<double>({0.5}), "[d:0.500000]"},
        {"Booleans", Variant::FromArray<bool>({true, false}), "[true, false]"},
        {"texts", Variant::FromArray<fw::Text>({"a", "B"}), "[s:a, s:B]"},
        {"date values", Variant::FromArray<std::shared_ptr<fw::Date>>({date}), "[date:0.000000]"},
        {"variants, nested",
         Variant::FromArray<Variant>({"s", Variant::FromArray<std::int32_t>({7}), Variant(dictionary)}),
         "[s:s, [n:7], {s:k=s:v}]"},
        {"variants, nil and unconvertible",
         Variant::FromArray<Variant>({1, Variant(), Variant(std::make_shared<fw::Pair>(1, 2)), 2}),
         "[n:1, null, n:2]"},
        {"empty", Variant::FromArray<Variant>({}), "[]"},
        {"no array", Variant(5), "[]"},
        {"nil", Variant(), "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is checked for null before ClassOf dereferences it.
        const std::shared_ptr<CFArray> array = CFArray::CreateFromObjectsArray(c.value);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ClassOf(array), std::type_index(typeid(CFMutableArray)));
        EXPECT_TRUE(array->HoldsReference());
        EXPECT_EQ(Spelled(array), c.spelled);
    }
}

// Operator_Convert fills an allocated mutable array from a vector of variants. A nested text array
// becomes a nested array.
TEST_F(CFTypeFromVariantTest, ArrayOfVariantsMakesAMutableArray) {
    const auto values = std::make_shared<Variants>(Variants{1, "a", Variant::FromArray<fw::Text>({"x", "y"})});
    const auto array = CFType::Allocate<CFMutableArray>();
    array->Operator_Convert(values);
    EXPECT_EQ(Spelled(array), "[n:1, s:a, [s:x, s:y]]");
    // A null answer from TVCFEditRefusal is what this test takes as the handle accepting edits.
    EXPECT_EQ(::TVCFEditRefusal(array->Handle()), nullptr);

    const auto empty = CFType::Allocate<CFMutableArray>();
    empty->Operator_Convert(std::make_shared<Variants>());
    EXPECT_TRUE(empty->HoldsReference());
    EXPECT_EQ(Spelled(empty), "[]");

    const auto fromNil = CFType::Allocate<CFMutableArray>();
    // The nil vector throws, but the message below states the empty array is made first. So the
    // wrapper still holds a reference with a count of zero.
    EXPECT_THROW(fromNil->Operator_Convert(std::shared_ptr<Variants>()), fw::NilObjectException);
    EXPECT_TRUE(fromNil->HoldsReference()) << "the empty array was made first";
    EXPECT_EQ(fromNil->Count(), 0);
}

// The three entry points, the builder, construction and conversion, must give the same dictionary
// from one source.
TEST_F(CFTypeFromVariantTest, FrameworkDictionariesBecomeMutableDictionaries) {
    const auto nested = std::make_shared<fw::Dictionary>();
    nested->SetValue("inner", 2);
    const auto dictionary = std::make_shared<fw::Dictionary>();
    dictionary->SetValue("a", "x");
    // A nil value is kept, as the platform null.
    dictionary->SetValue("b", Variant());
    dictionary->SetValue("c", Variant(std::make_shared<fw::Pair>(1, 2)));  // no wrapper for it: left out
    // An entry whose key has no wrapper is dropped as well. So of the six entries only a, b, d and
    // e appear in the expected string.
    dictionary->SetValue(Variant(std::make_shared<fw::Pair>(1, 2)), "key without a wrapper");
    dictionary->SetValue("d", Variant(nested));
    dictionary->SetValue("e", Variant::FromArray<std::int32_t>({3}));
    const std::string expected = "{s:a=s:x, s:b=null, s:d={s:inner=n:2}, s:e=[n:3]}";

    const std::shared_ptr<CFDictionary> created = CFDictionary::CreateFromDictionary(dictionary);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ClassOf(created), std::type_index(typeid(CFMutableDictionary)));
    EXPECT_EQ(Spelled(created), expected);

    const auto constructed = CFType::New<CFMutableDictionary>(std::shared_ptr<fw::Dictionary>(dictionary));
    EXPECT_EQ(Spelled(constructed), expected);
    const auto converted = CFType::Allocate<CFMutableDictionary>();
    converted->Operator_Convert(std::shared_ptr<fw::Dictionary>(dictionary));
    EXPECT_EQ(Spelled(converted), expected);

    // Nil: no dictionary from the builder, an empty one from the fillers.
    EXPECT_EQ(CFDictionary::CreateFromDictionary(nullptr), nullptr);
    const auto fromNil = CFType::New<CFMutableDictionary>(std::shared_ptr<fw::Dictionary>());
    EXPECT_TRUE(fromNil->HoldsReference());
    EXPECT_EQ(fromNil->Count(), 0);
    const auto convertedNil = CFType::Allocate<CFMutableDictionary>();
    convertedNil->Operator_Convert(std::shared_ptr<fw::Dictionary>());
    EXPECT_TRUE(convertedNil->HoldsReference());
    EXPECT_EQ(convertedNil->Count(), 0);
}

// "Key" and "key" must remain two separate entries through every conversion path.
TEST_F(CFTypeFromVariantTest, CaseVariantKeysOfACaseSensitiveDictionaryStayApart) {
    const auto source = DictionaryCaseSensitive::New(std::optional<fw::TextEncoding>(fw::TextEncoding::UTF16LE()));
    source->SetValue("Key", 1);
    source->SetValue("key", Variant());
    const std::string expected = "{s:Key=n:1, s:key=null}";
    // Each lambda captures source by reference, so all three conversions read the same two-entry
    // dictionary.
    const std::vector<std::pair<const char*, std::function<Wrapper()>>> conversions = {
        {"builder", [&] { return CFDictionary::CreateFromDictionary(source); }},
        {"constructor", [&] { return CFType::New<CFMutableDictionary>(std::shared_ptr<fw::Dictionary>(source)); }},
        {"conversion",
         [&] {
             const auto dictionary = CFType::Allocate<CFMutableDictionary>();
             dictionary->Operator_Convert(std::shared_ptr<fw::Dictionary>(source));
             return dictionary;
         }},
    };
    for (const auto& [name, convert] : conversions) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Spelled(convert()), expected);
    }
    // And back: the round trip keeps both keys.
    const auto back = CFDictionary::CreateFromDictionary(source)->AsDictionary();
    EXPECT_EQ(back->Count(), 2);
    EXPECT_TRUE(back->Value("key").IsNil());
}

}  // namespace
