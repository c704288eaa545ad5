#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/values/CFNumber.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFBundle;
using CoreFoundation::CFMutableArray;
using CoreFoundation::CFNumber;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::ListOf;
using cftest::RetainCount;
using cftest::WrappedNumber;
using cftest::WrappedString;
using cftest::WrapperList;

using ArrayPtr = std::shared_ptr<CFArray>;

std::vector<std::string> Texts(const std::shared_ptr<std::vector<fw::Text>>& texts) {
    std::vector<std::string> result;
    for (const fw::Text& text : *texts) result.push_back(text.ToUTF8());
    return result;
}

// The platform functions that read an array or its elements.
const std::initializer_list<const char*> kReads = {"CFArrayGetCount", "CFArrayGetValueAtIndex", "CFArrayGetValues",
                                                   "CFArrayCreateCopy", "CFGetTypeID", "CFRetain",
                                                   "CFStringGetTypeID", "TVCFIsObject"};

class CFArrayTest : public CFObjectsTest {};

TEST_F(CFArrayTest, BuiltFromWrappersKeepsTheirOrderAndOutlivesThem) {
    ArrayPtr array;
    {
        const WrapperList strings = ListOf({WrappedString("one"), WrappedString("two"), WrappedString("three")});
        array = CFType::New<CFArray>(strings);
        EXPECT_EQ((*strings)[1]->RefCount(), 2) << "the array holds a retain of its own";
    }
    EXPECT_EQ(array->Count(), 3);
    EXPECT_EQ(Texts(array->StringValues()), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), 3);
    array.reset();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), 0);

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
        EXPECT_EQ(string->RefCount(), 1);
    }
}

TEST_F(CFArrayTest, WrapperHoldingNothingAnswersWithoutThePlatform) {
    const ArrayPtr array = CFType::New<CFArray>(CFTypeRef(nullptr), HasOwnership(false));
    ::TVCFResetCallCounts();
    EXPECT_EQ(array->Count(), 0);
    EXPECT_EQ(array->Value(0), nullptr);
    const auto element = array->CFValue(0);
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->HoldsReference());
    EXPECT_EQ(array->CFStringRefValue(0), nullptr);
    EXPECT_TRUE(array->StringValues()->empty());
    EXPECT_TRUE(array->Operator_ConvertVariantArray()->empty());
    const ArrayPtr clone = array->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->HoldsReference());
    EXPECT_EQ(Calls(kReads), 0);
}

TEST_F(CFArrayTest, IndexesOutsideTheArrayNeverReachThePlatform) {
    const ArrayPtr array = CFType::New<CFArray>(ListOf({WrappedString("a"), WrappedString("b")}));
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
    EXPECT_EQ(array->Value(0), string->Handle());
    EXPECT_EQ(string->RefCount(), held);
}

TEST_F(CFArrayTest, CFValueWrapsElementsInImmutableClassesWithARetainOfTheirOwn) {
    CFMutableArrayRef inner = ::CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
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
        EXPECT_EQ(std::type_index(typeid(*wrapper)), c.wrapperClass) << "a mutable element gets the immutable class";
        EXPECT_EQ(wrapper->Handle(), element);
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
    EXPECT_EQ(string->RefCount(), 4) << "wrapper, array twice, and the caller";
    ::CFRelease(ref);

    try {
        array->CFStringRefValue(2);
        ADD_FAILURE() << "no type mismatch";
    } catch (const fw::TypeMismatchException& e) {
        EXPECT_EQ(e.Message(), "Value &h" + cftest::Hex(number->Handle()) + " at index 2 has unexpected type " +
                                   cftest::PlatformTypeName(::CFNumberGetTypeID()) + ".");
    }
    EXPECT_EQ(number->RefCount(), 2) << "nothing retained on a mismatch";
}

TEST_F(CFArrayTest, StringValuesRefusesAnElementThatIsNoString) {
    const ArrayPtr array = CFType::New<CFArray>(ListOf({WrappedString("s"), WrappedNumber(1)}));
    try {
        array->StringValues();
        ADD_FAILURE() << "no type mismatch";
    } catch (const fw::TypeMismatchException& e) {
        EXPECT_EQ(e.Message(), "At least one value is not a string");
    }
}

TEST_F(CFArrayTest, CloneIsAnImmutableCopyThatLaterChangesDoNotReach) {
    const auto source = CFType::New<CFMutableArray>(std::int64_t(0));
    source->Append(WrappedString("first"));
    const ArrayPtr clone = source->Clone();
    EXPECT_EQ(std::type_index(typeid(*clone)), std::type_index(typeid(CFArray)));
    EXPECT_NE(clone->Handle(), source->Handle());
    EXPECT_TRUE(clone->Equals(source));

    source->Append(WrappedString("second"));
    EXPECT_EQ(source->Count(), 2);
    EXPECT_EQ(clone->Count(), 1);
    EXPECT_FALSE(clone->Equals(source));
    EXPECT_EQ(Texts(clone->StringValues()), std::vector<std::string>{"first"});
}

TEST_F(CFArrayTest, VariantValueNestsArrays) {
    const auto inner = CFType::New<CFArray>(ListOf({WrappedNumber(5)}));
    const ArrayPtr array = CFType::New<CFArray>(ListOf({WrappedString("outer"), inner}));
    for (const auto& values : {array->VariantValue().ArrayValue<fw::Variant>(), array->Operator_ConvertVariantArray()}) {
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->size(), 2u);
        const auto nested = (*values)[1].ArrayValue<fw::Variant>();
        ASSERT_NE(nested, nullptr) << "a nested array becomes an array of variants";
        ASSERT_EQ(nested->size(), 1u);
        EXPECT_EQ((*nested)[0].Int64Value(), 5);
    }
}

TEST_F(CFArrayTest, MissingCallbacksSymbolMakesNoArray) {
    fw::FunctionLoader::Hide("kCFTypeArrayCallBacks");
    const auto string = WrappedString("element");
    const std::vector<std::pair<const char*, std::function<void()>>> constructions = {
        {"from wrappers", [&] { CFType::New<CFArray>(ListOf({string})); }},
        {"mutable, with a capacity", [] { CFType::New<CFMutableArray>(std::int64_t(0)); }},
        {"from wrappers, asked again", [&] { CFType::New<CFArray>(ListOf({string})); }},
    };
    for (const auto& [name, construct] : constructions) {
        SCOPED_TRACE(name);
        EXPECT_THROW(construct(), fw::NilObjectException);
        EXPECT_EQ(::TVCFCallCount("CFArrayCreate") + ::TVCFCallCount("CFArrayCreateMutable"), 0);
        EXPECT_EQ(string->RefCount(), 1);
    }

    // Found again once shown and the class caches are reset.
    fw::FunctionLoader::Unhide("kCFTypeArrayCallBacks");
    CoreFoundation::ClassLevelState::ResetAllForTests();
    EXPECT_EQ(CFType::New<CFArray>(ListOf({string}))->Count(), 1);
}

// An array of range records, which are no platform objects, as a string
// search hands them out.
class RangeRecordArrayTest : public CFObjectsTest {
protected:
    void SetUp() override {
        CFObjectsTest::SetUp();
        const void* records[] = {&mRanges[0], &mRanges[1]};
        mArray = CFType::New<CFArray>(CFTypeRef(::CFArrayCreate(nullptr, records, 2, nullptr)), HasOwnership(true));
    }
    void TearDown() override {
        mArray.reset();
        CFObjectsTest::TearDown();
    }

    CFRange mRanges[2] = {{2, 1}, {3, 1}};
    ArrayPtr mArray;
};

TEST_F(RangeRecordArrayTest, RecordsAreReadRawAndNeverHandedOutAsObjects) {
    ASSERT_EQ(mArray->Count(), 2);
    EXPECT_EQ(static_cast<const CFRange*>(mArray->Value(1))->location, 3);

    const std::vector<std::pair<const char*, std::function<void()>>> guarded = {
        {"CFValue", [&] { mArray->CFValue(0); }},
        {"CFStringRefValue", [&] { mArray->CFStringRefValue(1); }},
        {"StringValues", [&] { mArray->StringValues(); }},
        {"VariantValue", [&] { mArray->VariantValue(); }},
        {"Operator_ConvertVariantArray", [&] { mArray->Operator_ConvertVariantArray(); }},
    };
    for (const auto& [name, operation] : guarded) {
        SCOPED_TRACE(name);
        ::TVCFResetCallCounts();
        EXPECT_THROW(operation(), fw::TypeMismatchException);
        EXPECT_EQ(Calls({"CFGetTypeID", "CFRetain", "CFRelease"}), 0) << "a record reached the platform";
    }
}

}  // namespace
