/*
 * Tests the CFArray wrapper over platform arrays, counting platform calls and live objects through
 * the TVCF test hooks. Arrays built from wrappers or from texts hold a retain of each element,
 * while a nil list, a nil element or an element holding no reference makes no array and calls no
 * create function. Reads on a wrapper holding nothing, or at an index outside the array, return
 * nil or empty results without reaching the platform; typed reads throw TypeMismatchException on
 * elements of the wrong type. Arrays of range records are checked to never hand a record to object
 * functions.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/TextEncoding.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFBundle;
using CoreFoundation::CFMutableArray;
using CoreFoundation::CFNumber;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::ListOf;
using cftest::RetainCount;
using cftest::WrappedNumber;
using cftest::WrappedString;
using cftest::WrapperList;

using ArrayPtr = std::shared_ptr<CFArray>;

// Dereferences the list without a check, so callers pass a non-nil result.
std::vector<std::string> Texts(const std::shared_ptr<std::vector<fw::Text>>& texts) {
    std::vector<std::string> result;
    for (const fw::Text& text : *texts) result.push_back(text.ToUTF8());
    return result;
}

// The platform functions that read an array or its elements.
const std::initializer_list<const char*> kReads = {"CFArrayGetCount", "CFArrayGetValueAtIndex", "CFArrayGetValues",
                                                   "CFArrayCreateCopy", "CFGetTypeID", "CFRetain",
                                                   "CFStringGetTypeID", "TVCFIsObject"};

// Uses the shared fixture unchanged.
class CFArrayTest : public CFObjectsTest {};

TEST_F(CFArrayTest, BuiltFromWrappersKeepsTheirOrderAndOutlivesThem) {
    ArrayPtr array;
    {
        const WrapperList strings = ListOf({WrappedString("one"), WrappedString("two"), WrappedString("three")});
        array = CFType::New<CFArray>(strings);
        // 2: the element's own wrapper plus the array's retain.
        EXPECT_EQ((*strings)[1]->RefCount(), 2) << "the array holds a retain of its own";
    }
    // The element wrappers were released at the end of the block; the array alone keeps the three
    // strings alive until it is reset.
    EXPECT_EQ(array->Count(), 3);
    EXPECT_EQ(Texts(array->StringValues()), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), 3);
    array.reset();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), 0);

    // An empty list still makes a real, empty platform array.
    const ArrayPtr empty = CFType::New<CFArray>(ListOf({}));
    EXPECT_TRUE(empty->HoldsReference());
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_TRUE(empty->StringValues()->empty());
}

TEST_F(CFArrayTest, NilListOrElementMakesNoArray) {
    const auto string = WrappedString("kept");
    struct Case {
        const char* name;
        WrapperList list;
    };
    const std::vector<Case> cases = {
        {"nil list", nullptr},
        {"nil element", ListOf({string, nullptr})},
        {"element holding no reference", ListOf({string, CFType::New<CFType>()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        EXPECT_THROW(CFType::New<CFArray>(c.list), fw::NilObjectException);
        EXPECT_EQ(::TVCFCallCount("CFArrayCreate"), 0);
        EXPECT_EQ(::TVCFLiveObjectCount(::CFArrayGetTypeID()), 0);
        // The valid string still has a count of 1, so no retain was left behind when construction
        // failed.
        EXPECT_EQ(string->RefCount(), 1);
    }
}

TEST_F(CFArrayTest, BuiltFromTextsHoldsOneStringPerText) {
    using TextList = std::shared_ptr<std::vector<fw::Text>>;
    // The older, deprecated construction is exercised on purpose.
    const auto fromTexts = [](const TextList& texts) {
        // The wrapper is allocated first and filled by the deprecated Constructor in a second
        // step.
        const ArrayPtr array = CFType::Allocate<CFArray>();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        array->Constructor(texts);
#pragma GCC diagnostic pop
        return array;
    };
    struct Case {
        const char* name;
        TextList texts;
        std::vector<std::string> strings;
    };
    const std::vector<Case> cases = {
        {"nil list", nullptr, {}},
        {"empty list", std::make_shared<std::vector<fw::Text>>(), {}},
        {"two texts", std::make_shared<std::vector<fw::Text>>(std::vector<fw::Text>{"a", "b"}), {"a", "b"}},
        {"texts in their own encodings",
         std::make_shared<std::vector<fw::Text>>(std::vector<fw::Text>{
             fw::Text::FromBytes("\xE9", std::nullopt), fw::Text::FromBytes("\xC3\xA9", fw::TextEncoding::UTF8())}),
         {"\xC3\xA9", "\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayPtr array = fromTexts(c.texts);
        ASSERT_TRUE(array->HoldsReference());
        EXPECT_EQ(Texts(array->StringValues()), c.strings);
        for (std::int64_t i = 0; i < array->Count(); ++i) {
            // Each string made from a text is released after being stored, so the array holds the
            // only retain.
            EXPECT_EQ(RetainCount(array->Value(i)), 1) << "held by the array alone";
        }
    }

    // Bytes not valid in their encoding make no string, and so no array.
    const TextList invalid = std::make_shared<std::vector<fw::Text>>(
        std::vector<fw::Text>{"a", fw::Text::FromBytes("\xC3", fw::TextEncoding::UTF8())});
    // The string already made for "a" must not be left alive: no array remains.
    EXPECT_THROW(fromTexts(invalid), fw::NilObjectException);
    EXPECT_EQ(::TVCFLiveObjectCount(::CFArrayGetTypeID()), 0);
}

TEST_F(CFArrayTest, WrapperHoldingNothingAnswersWithoutThePlatform) {
    // A wrapper over a null reference.
    const ArrayPtr array = CFType::New<CFArray>(CFTypeRef(nullptr), HasOwnership(false));
    ::TVCFResetCallCounts();
    EXPECT_EQ(array->Count(), 0);
    EXPECT_EQ(array->Value(0), nullptr);
    // CFValue gives a wrapper that holds nothing, not a null pointer.
    const auto element = array->CFValue(0);
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->HoldsReference());
    EXPECT_EQ(array->CFStringRefValue(0), nullptr);
    EXPECT_TRUE(array->StringValues()->empty());
    EXPECT_TRUE(array->Operator_ConvertVariantArray()->empty());
    const ArrayPtr clone = array->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->HoldsReference());
    // None of the read functions was called for any of the reads above.
    EXPECT_EQ(Calls(kReads), 0);
}

TEST_F(CFArrayTest, IndexesOutsideTheArrayNeverReachThePlatform) {
    const ArrayPtr array = CFType::New<CFArray>(ListOf({WrappedString("a"), WrappedString("b")}));
    // Below zero, equal to the count, 2^40, and INT64_MIN: each is rejected before any platform
    // read.
    for (std::int64_t index : {std::int64_t(-1), std::int64_t(2), std::int64_t(1) << 40, INT64_MIN}) {
        SCOPED_TRACE(index);
        ::TVCFResetCallCounts();
        EXPECT_EQ(array->Value(index), nullptr);
        EXPECT_FALSE(array->CFValue(index)->HoldsReference());
        EXPECT_EQ(array->CFStringRefValue(index), nullptr);
        EXPECT_EQ(::TVCFCallCount("CFArrayGetValueAtIndex"), 0);
        EXPECT_EQ(::TVCFCallCount("CFGetTypeID"), 0);
    }
}

TEST_F(CFArrayTest, ValueHandsOutTheElementWithoutARetain) {
    const auto string = WrappedString("only");
    const ArrayPtr array = CFType::New<CFArray>(ListOf({string}));
    const std::int64_t held = string->RefCount();
    // Value gives the bare handle; the reference count is unchanged, so the caller does not own
    // it.
    EXPECT_EQ(array->Value(0), string->Handle());
    EXPECT_EQ(string->RefCount(), held);
}

TEST_F(CFArrayTest, CFValueWrapsElementsInImmutableClassesWithARetainOfTheirOwn) {
    CFMutableArrayRef inner = ::CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // The wrapper takes over the create call's retain.
    const auto innerWrapper = CFType::NewObject(inner, HasOwnership(true), 1);
    const auto bundle = CFBundle::NewCFBundleFromID("com.apple.Carbon");
    const ArrayPtr array = CFType::New<CFArray>(ListOf({innerWrapper, bundle, WrappedNumber(2)}));
    struct Case {
        std::int64_t index;
        std::type_index wrapperClass;
    };
    for (const Case& c : {Case{0, typeid(CFArray)}, Case{1, typeid(CFBundle)}, Case{2, typeid(CFNumber)}}) {
        SCOPED_TRACE(c.index);
        const CFTypeRef element = array->Value(c.index);
        const CFIndex before = RetainCount(element);
        auto wrapper = array->CFValue(c.index);
        // The inner array is mutable but is wrapped as the immutable CFArray class.
        EXPECT_EQ(std::type_index(typeid(*wrapper)), c.wrapperClass) << "a mutable element gets the immutable class";
        EXPECT_EQ(wrapper->Handle(), element);
        // The new wrapper holds one retain of its own and gives it back when reset.
        EXPECT_EQ(RetainCount(element), before + 1);
        wrapper.reset();
        EXPECT_EQ(RetainCount(element), before);
    }
}

TEST_F(CFArrayTest, CFStringRefValueHandsTheCallerOneRetainOrNamesTheTypeFound) {
    const auto string = WrappedString("text");
    const auto number = WrappedNumber(7);
    const ArrayPtr array = CFType::New<CFArray>(ListOf({string, string, number}));

    CFStringRef ref = array->CFStringRefValue(1);
    EXPECT_EQ(ref, string->Handle());
    // The string sits at indexes 0 and 1, so the array holds two retains; the caller's one is
    // released just below.
    EXPECT_EQ(string->RefCount(), 4) << "wrapper, array twice, and the caller";
    ::CFRelease(ref);

    try {
        array->CFStringRefValue(2);
        ADD_FAILURE() << "no type mismatch";
    } catch (const fw::TypeMismatchException& e) {
        // The message names the handle in hex after "&h", the index, and the platform's name for
        // the type found.
        EXPECT_EQ(e.Message(), "Value &h" + cftest::Hex(number->Handle()) + " at index 2 has unexpected type " +
                                   cftest::PlatformTypeName(::CFNumberGetTypeID()) + ".");
    }
    // 2: the number's own wrapper and the array; the mismatch took no retain.
    EXPECT_EQ(number->RefCount(), 2) << "nothing retained on a mismatch";
}

TEST_F(CFArrayTest, StringValuesRefusesAnElementThatIsNoString) {
    const ArrayPtr array = CFType::New<CFArray>(ListOf({WrappedString("s"), WrappedNumber(1)}));
    try {
        array->StringValues();
        ADD_FAILURE() << "no type mismatch";
    } catch (const fw::TypeMismatchException& e) {
        // One non-string element fails the whole call.
        EXPECT_EQ(e.Message(), "At least one value is not a string");
    }
}

TEST_F(CFArrayTest, CloneIsAnImmutableCopyThatLaterChangesDoNotReach) {
    const auto source = CFType::New<CFMutableArray>(std::int64_t(0));
    source->Append(WrappedString("first"));
    // Clone of a mutable array gives the immutable class over a new platform copy.
    const ArrayPtr clone = source->Clone();
    EXPECT_EQ(std::type_index(typeid(*clone)), std::type_index(typeid(CFArray)));
    EXPECT_NE(clone->Handle(), source->Handle());
    EXPECT_TRUE(clone->Equals(source));

    source->Append(WrappedString("second"));
    EXPECT_EQ(source->Count(), 2);
    EXPECT_EQ(clone->Count(), 1);
    // The copy does not follow the source: counts 1 and 2, and no longer equal.
    EXPECT_FALSE(clone->Equals(source));
    EXPECT_EQ(Texts(clone->StringValues()), std::vector<std::string>{"first"});
}

TEST_F(CFArrayTest, VariantValueNestsArrays) {
    const auto inner = CFType::New<CFArray>(ListOf({WrappedNumber(5)}));
    const ArrayPtr array = CFType::New<CFArray>(ListOf({WrappedString("outer"), inner}));
    // Both ways of turning the array into variants must give the same nested structure.
    for (const auto& values : {array->VariantValue().ArrayValue<fw::Variant>(), array->Operator_ConvertVariantArray()}) {
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->size(), 2u);
        EXPECT_EQ((*values)[0].Type(), fw::Variant::kTypeText) << "a string becomes its text";
        EXPECT_EQ((*values)[0].TextValue().ToUTF8(), "outer");
        const auto nested = (*values)[1].ArrayValue<fw::Variant>();
        ASSERT_NE(nested, nullptr) << "a nested array becomes an array of variants";
        ASSERT_EQ(nested->size(), 1u);
        EXPECT_EQ((*nested)[0].Int64Value(), 5);
    }
}

TEST_F(CFArrayTest, MissingCallbacksSymbolMakesNoArray) {
    // Every array creation needs this symbol, so hiding it fails all three constructions.
    fw::FunctionLoader::Hide("kCFTypeArrayCallBacks");
    const auto string = WrappedString("element");
    const std::vector<std::pair<const char*, std::function<void()>>> constructions = {
        {"from wrappers", [&] { CFType::New<CFArray>(ListOf({string})); }},
        {"mutable, with a capacity", [] { CFType::New<CFMutableArray>(std::int64_t(0)); }},
        {"from wrappers, asked again", [&] { CFType::New<CFArray>(ListOf({string})); }},
    };
    for (const auto& [name, construct] : constructions) {
        SCOPED_TRACE(name);
        // The third row repeats the first, so a second attempt must fail the same way.
        EXPECT_THROW(construct(), fw::NilObjectException);
        EXPECT_EQ(::TVCFCallCount("CFArrayCreate") + ::TVCFCallCount("CFArrayCreateMutable"), 0);
        // The element is not retained by a failed construction.
        EXPECT_EQ(string->RefCount(), 1);
    }

    // Found again once shown and the class caches are reset.
    fw::FunctionLoader::Unhide("kCFTypeArrayCallBacks");
    CoreFoundation::ClassLevelState::ResetAllForTests();
    EXPECT_EQ(CFType::New<CFArray>(ListOf({string}))->Count(), 1);
}

// Arrays of range records, which are no platform objects: one built here
// over records of the test's own, without callbacks, and the one a string
// search hands out.
class RangeRecordArrayTest : public CFObjectsTest {
protected:
    void SetUp() override {
        CFObjectsTest::SetUp();
        // Pointers to the test's own records, stored with null callbacks, so nothing retains or
        // releases them; mRanges lives as long as the fixture.
        const void* records[] = {&mRanges[0], &mRanges[1]};
        mArrays.emplace_back("records of the test's own", CFType::New<CFArray>(
            CFTypeRef(::CFArrayCreate(nullptr, records, 2, nullptr)), HasOwnership(true)));
        // mRanges equals what searching "hello" for "l" gives: locations 2 and 3, each of length
        // 1, so both arrays can be checked alike.
        mArrays.emplace_back("find results", CFType::New<CFString>(fw::Text("hello"))
                                                 ->CreateArrayWithFindResults("l", 0, CFRangeMake(0, 0)));
    }
    void TearDown() override {
        mArrays.clear();
        CFObjectsTest::TearDown();
    }

    CFRange mRanges[2] = {{2, 1}, {3, 1}};
    std::vector<std::pair<const char*, ArrayPtr>> mArrays;
};

TEST_F(RangeRecordArrayTest, RecordsAreReadRawAndNeverHandedOutAsObjects) {
    for (const auto& entry : mArrays) {
        // Named by reference, not by a structured binding: lambdas capture it.
        const auto& array = entry.second;
        SCOPED_TRACE(entry.first);
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->Count(), 2);
        // Value gives the raw record pointer, which is read as a CFRange.
        EXPECT_EQ(static_cast<const CFRange*>(array->Value(1))->location, 3);

        const std::vector<std::pair<const char*, std::function<void()>>> guarded = {
            {"CFValue", [&] { array->CFValue(0); }},
            {"CFStringRefValue", [&] { array->CFStringRefValue(1); }},
            {"StringValues", [&] { array->StringValues(); }},
            {"VariantValue", [&] { array->VariantValue(); }},
            {"Operator_ConvertVariantArray", [&] { array->Operator_ConvertVariantArray(); }},
        };
        for (const auto& [name, operation] : guarded) {
            SCOPED_TRACE(name);
            ::TVCFResetCallCounts();
            EXPECT_THROW(operation(), fw::TypeMismatchException);
            // Each guarded call throws before it asks a record's type or retains or releases one.
            EXPECT_EQ(Calls({"CFGetTypeID", "CFRetain", "CFRelease"}), 0) << "a record reached the platform";
        }
    }
}

TEST_F(RangeRecordArrayTest, CloneOfFindResultsKeepsTheRecordsAfterTheOriginalGoes) {
    // A reference into the fixture, so resetting it releases the original find-results array and
    // leaves the clone alone.
    ArrayPtr& results = mArrays.back().second;
    const ArrayPtr clone = results->Clone();
    ASSERT_TRUE(clone->HoldsReference());
    EXPECT_NE(clone->Handle(), results->Handle());
    EXPECT_TRUE(clone->Equals(results));
    results.reset();

    ASSERT_EQ(clone->Count(), 2);
    for (std::int64_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto* record = static_cast<const CFRange*>(clone->Value(i));
        // Locations 2 and 3, read after the original is gone, so the clone keeps the records
        // itself.
        EXPECT_EQ(record->location, 2 + i);
        EXPECT_EQ(record->length, 1);
    }
    EXPECT_THROW(clone->CFValue(0), fw::TypeMismatchException) << "the clone holds records too";
}

}  // namespace
