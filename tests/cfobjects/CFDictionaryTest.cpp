/*
 * Tests the immutable dictionary wrapper in several roles: building it from parallel key and value
 * lists, looking keys and values up, wrapping what comes back, copying, and converting to the
 * framework's case-sensitive dictionary and variant. The support helpers build the wrappers.
 * Platform call counters and retain counts show which platform functions ran and who holds which
 * retain. Several tests show that refused input, and wrappers holding no reference, are answered
 * without any platform read. The last two tests call ClassLevelState::ResetAllForTests to drop
 * cached callback symbols before hiding or showing a symbol.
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
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/collections/CFMutableDictionary.h"
#include "cfobjects/collections/DictionaryCaseSensitive.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFMutableString.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFDictionary;
using CoreFoundation::CFMutableDictionary;
using CoreFoundation::CFMutableString;
using CoreFoundation::CFNull;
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

using Wrapper = std::shared_ptr<CFType>;
using DictionaryPtr = std::shared_ptr<CFDictionary>;

// The platform functions that read a dictionary.
const std::initializer_list<const char*> kReads = {
    "CFDictionaryGetCount", "CFDictionaryContainsKey",      "CFDictionaryContainsValue",
    "CFDictionaryGetKeysAndValues", "CFDictionaryGetValueIfPresent", "CFDictionaryCreateCopy",
    "CFGetTypeID",          "CFRetain"};

// Names the dynamic class of a wrapper, so tests can tell CFNumber from CFString or a mutable
// kind; the wrapper must not be null.
std::type_index ClassOf(const Wrapper& wrapper) {
    return std::type_index(typeid(*wrapper));
}

class CFDictionaryTest : public CFObjectsTest {};

TEST_F(CFDictionaryTest, BuiltFromListsOfKeysAndValues) {
    const WrapperList keys = ListOf({WrappedString("a"), WrappedString("b")});
    const WrapperList values = ListOf({WrappedNumber(1), WrappedNumber(2)});
    const DictionaryPtr dictionary = CFType::New<CFDictionary>(keys, values);
    EXPECT_EQ(dictionary->Count(), 2);
    // Each list element starts with one retain from its wrapper, so 2 shows that the dictionary
    // added exactly one.
    EXPECT_EQ((*keys)[0]->RefCount(), 2) << "the dictionary holds a retain of its own";
    EXPECT_EQ((*values)[1]->RefCount(), 2);

    const Wrapper value = dictionary->Value(WrappedString("a"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(ClassOf(value), std::type_index(typeid(CFNumber)));
    EXPECT_TRUE(value->Equals(WrappedNumber(1)));
    EXPECT_TRUE(dictionary->HasKey(WrappedString("b")));
    EXPECT_FALSE(dictionary->HasKey(WrappedString("A"))) << "string keys compare with case";
    EXPECT_TRUE(dictionary->HasValue(WrappedNumber(2)));
    EXPECT_FALSE(dictionary->HasValue(WrappedNumber(3)));
    // A number key matches no string key.
    EXPECT_FALSE(dictionary->HasKey(WrappedNumber(1)));
    // The platform refuses edits to the created dictionary as immutable.
    EXPECT_STREQ(::TVCFEditRefusal(dictionary->Handle()), "immutable");

    const DictionaryPtr empty = CFType::New<CFDictionary>(ListOf({}), ListOf({}));
    // An empty dictionary still holds a reference, so it ranks above nil rather than equal to it.
    EXPECT_EQ(empty->Operator_Compare(nullptr), 1);
    EXPECT_EQ(empty->Count(), 0);
}

TEST_F(CFDictionaryTest, RefusedListsMakeNothing) {
    const Wrapper key = WrappedString("key");
    const Wrapper value = WrappedNumber(1);
    struct Case {
        const char* name;
        WrapperList keys;
        WrapperList values;
        // Set when the lists differ in length, which raises OutOfBoundsException; every other
        // refusal raises NilObjectException. An empty key list with one value counts as a length
        // mismatch.
        bool lengthsDiffer;
    };
    const std::vector<Case> cases = {
        {"nil key list", nullptr, ListOf({value}), false},
        {"nil value list", ListOf({key}), nullptr, false},
        {"nil key", ListOf({key, nullptr}), ListOf({value, value}), false},
        {"nil value", ListOf({key, key}), ListOf({value, nullptr}), false},
        {"key holding no reference", ListOf({CFType::New<CFType>()}), ListOf({value}), false},
        {"value holding no reference", ListOf({key}), ListOf({CFType::New<CFType>()}), false},
        {"more keys than values", ListOf({key, key}), ListOf({value}), true},
        {"values but no keys", ListOf({}), ListOf({value}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        // Length mismatches are caught with try so the exact message can be checked.
        if (c.lengthsDiffer) {
            try {
                CFType::New<CFDictionary>(c.keys, c.values);
                ADD_FAILURE() << "no error";
            } catch (const fw::OutOfBoundsException& e) {
                EXPECT_EQ(e.Message(), "The key and value arrays must be of the same size.");
            }
        } else {
            EXPECT_THROW(CFType::New<CFDictionary>(c.keys, c.values), fw::NilObjectException);
        }
        // Whatever the refusal, no dictionary is created or left alive, and neither the key nor
        // the value keeps an extra retain.
        EXPECT_EQ(::TVCFCallCount("CFDictionaryCreate"), 0);
        EXPECT_EQ(::TVCFLiveObjectCount(::CFDictionaryGetTypeID()), 0);
        EXPECT_EQ(key->RefCount(), 1);
        EXPECT_EQ(value->RefCount(), 1);
    }
}

TEST_F(CFDictionaryTest, WrapperHoldingNothingAnswersWithoutThePlatform) {
    // Copying a null dictionary pointer gives a wrapper holding no reference, which every read
    // below must answer with an empty default.
    const DictionaryPtr dictionary = CFType::New<CFDictionary>(DictionaryPtr());
    const Wrapper key = WrappedString("a");
    const Wrapper fallback = WrappedNumber(9);
    ::TVCFResetCallCounts();
    EXPECT_EQ(dictionary->Operator_Compare(nullptr), 0);
    EXPECT_EQ(dictionary->Count(), 0);
    EXPECT_TRUE(dictionary->Keys()->empty());
    EXPECT_FALSE(dictionary->HasKey(key));
    EXPECT_FALSE(dictionary->HasValue(key));
    // Lookup returns the fallback object itself, compared by pointer.
    EXPECT_EQ(dictionary->Lookup(key, fallback), fallback);
    EXPECT_EQ(dictionary->Value(key), nullptr);
    EXPECT_EQ(dictionary->AsDictionary()->Count(), 0);
    EXPECT_EQ(dictionary->VariantValue().ObjectAs<NativeSubclass::DictionaryCaseSensitive>()->Count(), 0);
    // A copy of it holds nothing either.
    EXPECT_FALSE(CFType::New<CFDictionary>(dictionary)->HoldsReference());
    EXPECT_FALSE(CFType::New<CFMutableDictionary>(dictionary)->HoldsReference());
    // None of these answers reaches a platform read or a mutable copy.
    EXPECT_EQ(Calls(kReads), 0);
    EXPECT_EQ(Calls({"CFDictionaryCreateMutableCopy"}), 0);
}

TEST_F(CFDictionaryTest, NilKeysAndValuesNeverReachThePlatform) {
    const DictionaryPtr dictionary = CFType::New<CFDictionary>(ListOf({WrappedString("a")}), ListOf({WrappedNumber(1)}));
    const Wrapper fallback = WrappedNumber(9);
    // Three arguments holding no reference: nil, a bare CFType, and a CFNull built from a null
    // reference.
    for (const Wrapper& argument : {Wrapper(), CFType::New<CFType>(), Wrapper(CFType::New<CFNull>(CFTypeRef(nullptr), HasOwnership(false)))}) {
        SCOPED_TRACE(argument ? "holding no reference" : "nil");
        ::TVCFResetCallCounts();
        EXPECT_FALSE(dictionary->HasKey(argument));
        EXPECT_FALSE(dictionary->HasValue(argument));
        EXPECT_EQ(dictionary->Lookup(argument, fallback), fallback);
        // A nil fallback is passed through as nil.
        EXPECT_EQ(dictionary->Lookup(argument, nullptr), nullptr);
        EXPECT_EQ(dictionary->Value(argument), nullptr);
        EXPECT_EQ(Calls(kReads), 0);
    }
}

TEST_F(CFDictionaryTest, MissingKeyGivesTheDefaultObjectItself) {
    const DictionaryPtr dictionary = CFType::New<CFDictionary>(ListOf({WrappedString("a")}), ListOf({WrappedNumber(1)}));
    const Wrapper fallback = WrappedNumber(9);
    EXPECT_EQ(dictionary->Lookup(WrappedString("b"), fallback), fallback);
    EXPECT_EQ(dictionary->Value(WrappedString("b")), nullptr);
    // A found key gives a wrapper of the stored value, not the fallback.
    const Wrapper found = dictionary->Lookup(WrappedString("a"), fallback);
    ASSERT_NE(found, fallback);
    EXPECT_TRUE(found->Equals(WrappedNumber(1)));
}

TEST_F(CFDictionaryTest, NullValueIsTheNullObject) {
    const DictionaryPtr dictionary =
        CFType::New<CFDictionary>(ListOf({WrappedString("none")}), ListOf({CFType::New<CFNull>()}));
    const Wrapper value = dictionary->Value(WrappedString("none"));
    EXPECT_EQ(ClassOf(value), std::type_index(typeid(CFNull)));
    // A stored null comes back as a CFNull wrapping kCFNull, and a new CFNull matches it as a
    // value.
    EXPECT_EQ(value->Handle(), kCFNull);
    EXPECT_TRUE(dictionary->HasValue(CFType::New<CFNull>()));
}

TEST_F(CFDictionaryTest, KeysAreWrappedInImmutableClassesHoldingOneRetainEach) {
    SInt32 one = 1, two = 2;
    CFNumberRef first = ::CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
    CFNumberRef second = ::CFNumberCreate(nullptr, kCFNumberSInt32Type, &two);
    // The key wrappers take over the retain from CFNumberCreate, so each number starts at one
    // retain and the dictionary adds a second.
    const Wrapper firstKey = CFType::NewObject(first, HasOwnership(true), 0);
    const Wrapper secondKey = CFType::NewObject(second, HasOwnership(true), 0);
    const DictionaryPtr dictionary =
        CFType::New<CFDictionary>(ListOf({firstKey, secondKey}), ListOf({WrappedString("x"), WrappedString("y")}));
    EXPECT_EQ(RetainCount(first), 2);

    WrapperList keys = dictionary->Keys();
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0]->Handle(), first) << "in the order the keys were set";
    EXPECT_EQ((*keys)[1]->Handle(), second);
    for (const Wrapper& key : *keys) EXPECT_EQ(ClassOf(key), std::type_index(typeid(CFNumber)));
    // Keys wraps each key with one retain of its own, and dropping the list gives it back: 3 down
    // to 2.
    EXPECT_EQ(RetainCount(first), 3);
    EXPECT_EQ(RetainCount(second), 3);
    keys.reset();
    EXPECT_EQ(RetainCount(first), 2);

    // Values of a mutable kind get the immutable class too.
    const auto inner = CFType::New<CFMutableDictionary>();
    // A mutable dictionary stored as a value comes back as the immutable CFDictionary class.
    const DictionaryPtr outer = CFType::New<CFDictionary>(ListOf({firstKey}), ListOf({inner}));
    EXPECT_EQ(ClassOf(outer->Value(firstKey)), std::type_index(typeid(CFDictionary)));
}

TEST_F(CFDictionaryTest, StringKeysComeBackAsImmutableStrings) {
    const auto mutableKey = CFType::New<CFMutableString>(std::int64_t(0));
    mutableKey->Append("m");
    const Wrapper plainKey = WrappedString("p");
    const DictionaryPtr dictionary =
        CFType::New<CFDictionary>(ListOf({mutableKey, plainKey}), ListOf({WrappedNumber(1), WrappedNumber(2)}));
    // The count is taken after building, so the +1 below is the retain held by the returned key
    // wrapper alone.
    const std::int64_t held = plainKey->RefCount();
    const WrapperList keys = dictionary->Keys();
    ASSERT_EQ(keys->size(), 2u);
    // Even the key that was a mutable string comes back as CFString.
    for (const Wrapper& key : *keys) EXPECT_EQ(ClassOf(key), std::type_index(typeid(CFString)));
    EXPECT_EQ(plainKey->RefCount(), held + 1);
}

TEST_F(CFDictionaryTest, CaseVariantKeysStayApartInTheConversion) {
    const DictionaryPtr dictionary = CFType::New<CFDictionary>(
        ListOf({WrappedString("Key"), WrappedString("key")}), ListOf({WrappedNumber(1), WrappedNumber(2)}));
    // Keys that differ only in case are two entries, and the conversions must not merge them
    // either.
    EXPECT_EQ(dictionary->Count(), 2);
    for (const auto& converted :
         {dictionary->AsDictionary(), dictionary->VariantValue().ObjectAs<NativeSubclass::DictionaryCaseSensitive>()}) {
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(converted->Count(), 2);
        EXPECT_EQ(converted->Value("Key").Int64Value(), 1);
        EXPECT_EQ(converted->Value("key").Int64Value(), 2);
        // An all-caps variant matches neither entry.
        EXPECT_FALSE(converted->HasKey("KEY"));
    }
}

TEST_F(CFDictionaryTest, CopyIsUnchangedByLaterChangesOfItsSource) {
    const auto source = CFType::New<CFMutableDictionary>();
    source->Value(WrappedString("a"), WrappedNumber(1));
    const DictionaryPtr copy = CFType::New<CFDictionary>(DictionaryPtr(source));
    EXPECT_EQ(ClassOf(copy), std::type_index(typeid(CFDictionary)));
    // Building from a mutable dictionary makes a new immutable handle rather than sharing the
    // source's.
    EXPECT_NE(copy->Handle(), source->Handle());
    EXPECT_STREQ(::TVCFEditRefusal(copy->Handle()), "immutable");
    EXPECT_TRUE(copy->Equals(source));

    // Adding b and changing a in the source leave the copy with its single a mapped to 1, so the
    // two no longer compare equal.
    source->Value(WrappedString("b"), WrappedNumber(2));
    source->Value(WrappedString("a"), WrappedNumber(3));
    EXPECT_EQ(copy->Count(), 1);
    EXPECT_TRUE(copy->Value(WrappedString("a"))->Equals(WrappedNumber(1)));
    EXPECT_FALSE(copy->Equals(source));
}

TEST_F(CFDictionaryTest, ConversionToACaseSensitiveDictionaryNestsCollections) {
    const auto inner = CFType::New<CFDictionary>(ListOf({WrappedNumber(2)}), ListOf({WrappedNumber(20)}));
    const auto array = CFType::New<CFArray>(ListOf({WrappedNumber(5), WrappedNumber(6)}));
    const DictionaryPtr dictionary = CFType::New<CFDictionary>(
        ListOf({WrappedNumber(1), WrappedNumber(2), WrappedNumber(3)}), ListOf({inner, array, CFType::New<CFNull>()}));

    // All three routes to a case-sensitive dictionary must nest collections the same way.
    for (const auto& converted :
         {dictionary->AsDictionary(), dictionary->Operator_ConvertDictionaryCaseSensitive(),
          dictionary->VariantValue().ObjectAs<NativeSubclass::DictionaryCaseSensitive>()}) {
        ASSERT_NE(converted, nullptr);
        ASSERT_EQ(converted->Count(), 3);
        const auto nested = converted->Value(1).ObjectAs<NativeSubclass::DictionaryCaseSensitive>();
        ASSERT_NE(nested, nullptr) << "a nested dictionary becomes a nested case-sensitive dictionary";
        EXPECT_EQ(nested->Value(2).Int64Value(), 20);
        const auto elements = converted->Value(2).ArrayValue<fw::Variant>();
        ASSERT_NE(elements, nullptr) << "an array becomes an array of variants";
        ASSERT_EQ(elements->size(), 2u);
        EXPECT_EQ((*elements)[1].Int64Value(), 6);
        EXPECT_TRUE(converted->HasKey(3));
        EXPECT_TRUE(converted->Value(3).IsNil()) << "the null becomes nil";
    }
}

TEST_F(CFDictionaryTest, MissingCallbacksSymbolMakesNoDictionary) {
    const Wrapper key = WrappedString("key");
    for (const char* symbol : {"kCFTypeDictionaryKeyCallBacks", "kCFTypeDictionaryValueCallBacks"}) {
        SCOPED_TRACE(symbol);
        // Class caches are reset before hiding so the missing symbol is looked up again.
        CoreFoundation::ClassLevelState::ResetAllForTests();
        fw::FunctionLoader::Hide(symbol);
        for (int attempt = 0; attempt < 2; ++attempt) {  // the answer is kept for the run
            const auto fromLists = CFType::Allocate<CFDictionary>();
            const auto empty = CFType::Allocate<CFMutableDictionary>();
            ::TVCFResetCallCounts();
            // Both constructors raise NilObjectException, hold no reference afterwards, call no
            // create function and leave the key's retain count at 1.
            EXPECT_THROW(fromLists->Constructor(ListOf({key}), ListOf({key})), fw::NilObjectException);
            EXPECT_THROW(empty->Constructor(), fw::NilObjectException);
            EXPECT_FALSE(fromLists->HoldsReference());
            EXPECT_FALSE(empty->HoldsReference());
            EXPECT_EQ(Calls({"CFDictionaryCreate", "CFDictionaryCreateMutable"}), 0);
            EXPECT_EQ(key->RefCount(), 1);
        }
        fw::FunctionLoader::Unhide(symbol);
    }

    // Found again once shown and the class caches are reset.
    CoreFoundation::ClassLevelState::ResetAllForTests();
    // With the symbol back, a one-entry dictionary and an empty mutable one are created normally.
    EXPECT_EQ(CFType::New<CFDictionary>(ListOf({key}), ListOf({key}))->Count(), 1);
    EXPECT_TRUE(CFType::New<CFMutableDictionary>()->HoldsReference());
}

TEST_F(CFDictionaryTest, CallbacksAreLookedUpOncePerRun) {
    const std::initializer_list<const char*> lookups = {"CFBundleGetBundleWithIdentifier",
                                                        "CFBundleGetDataPointerForName"};
    const Wrapper key = WrappedString("key");
    // The first construction of each class looks both callback symbols up.
    CFType::New<CFDictionary>(ListOf({key}), ListOf({key}));
    CFType::New<CFMutableDictionary>();
    EXPECT_EQ(Calls({"CFBundleGetDataPointerForName"}), 4) << "each class looks up both, once";
    ::TVCFResetCallCounts();
    CFType::New<CFDictionary>(ListOf({key}), ListOf({key}));
    CFType::New<CFMutableDictionary>();
    // Later constructions reuse the cached callbacks: no bundle lookups, only the two create
    // calls.
    EXPECT_EQ(Calls(lookups), 0);
    EXPECT_EQ(Calls({"CFDictionaryCreate", "CFDictionaryCreateMutable"}), 2);
}

}  // namespace
