/*
 * Tests the mutable dictionary wrapper: setting, replacing and removing entries under keys
 * compared by value, and the retains the dictionary takes on keys and values. Several tests check
 * that invalid arguments or a missing reference reach none of the platform functions listed in
 * kEdits, and that no retain is left behind. Others separate a copy of nil, which holds nothing,
 * from a newly made empty dictionary. They also show that copies do not follow their source, that
 * an immutable dictionary wrapped as mutable stays as it was, and that the class identifier is the
 * plain dictionary's.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/collections/CFMutableDictionary.h"

namespace {

using CoreFoundation::CFDictionary;
using CoreFoundation::CFMutableDictionary;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::ListOf;
using cftest::WrappedNumber;
using cftest::WrappedString;

using Wrapper = std::shared_ptr<CFType>;
using MutablePtr = std::shared_ptr<CFMutableDictionary>;

// The platform functions that change a dictionary.
const std::initializer_list<const char*> kEdits = {"CFDictionarySetValue", "CFDictionaryRemoveValue",
                                                   "CFDictionaryRemoveAllValues"};

class CFMutableDictionaryTest : public CFObjectsTest {};

TEST_F(CFMutableDictionaryTest, SettingUnderAnEqualKeyReplacesTheValue) {
    const MutablePtr dictionary = CFType::New<CFMutableDictionary>();
    // A new dictionary already holds a reference, so it compares as 1 against nil while still
    // empty.
    EXPECT_EQ(dictionary->Operator_Compare(nullptr), 1);
    EXPECT_EQ(dictionary->Count(), 0);

    const Wrapper first = WrappedNumber(1);
    const Wrapper key = WrappedString("a");
    dictionary->Value(key, first);
    // A count of 2 is one retain for the wrapper and one taken by the dictionary.
    EXPECT_EQ(key->RefCount(), 2) << "the dictionary takes a retain of its own";
    EXPECT_EQ(first->RefCount(), 2);
    // New wrappers that equal "a" by value hit the same entry, so the entry is replaced and the
    // count stays at 1.
    dictionary->Value(WrappedString("a"), WrappedNumber(2));
    EXPECT_EQ(dictionary->Count(), 1);
    EXPECT_TRUE(dictionary->Value(key)->Equals(WrappedNumber(2)));
    // The replaced value's retain is released, leaving only the wrapper's own.
    EXPECT_EQ(first->RefCount(), 1) << "the replaced value is given back";

    dictionary->Value(WrappedString("A"), WrappedNumber(3));
    EXPECT_EQ(dictionary->Count(), 2) << "strings compare with case";

    // Removal also matches by value, using a new wrapper rather than the stored one, and releases
    // the dictionary's retain on the key.
    dictionary->Remove(WrappedString("a"));
    EXPECT_EQ(dictionary->Count(), 1);
    EXPECT_FALSE(dictionary->HasKey(key));
    EXPECT_EQ(key->RefCount(), 1);
    dictionary->Clear();
    EXPECT_EQ(dictionary->Count(), 0);
}

TEST_F(CFMutableDictionaryTest, RemovingAMissingKeyAndClearingAnEmptyOneChangeNothing) {
    const MutablePtr dictionary = CFType::New<CFMutableDictionary>();
    // Clearing an empty dictionary and removing an absent key are both accepted quietly.
    EXPECT_NO_THROW(dictionary->Clear());
    dictionary->Value(WrappedString("kept"), WrappedNumber(1));
    EXPECT_NO_THROW(dictionary->Remove(WrappedString("missing")));
    EXPECT_EQ(dictionary->Count(), 1);
}

TEST_F(CFMutableDictionaryTest, ChangesWithoutReferencesNeverReachThePlatform) {
    const MutablePtr holdsNothing = CFType::New<CFMutableDictionary>(std::shared_ptr<CFDictionary>());
    const MutablePtr dictionary = CFType::New<CFMutableDictionary>();
    dictionary->Value(WrappedString("a"), WrappedNumber(1));
    const Wrapper key = WrappedString("a");
    const Wrapper value = WrappedNumber(2);
    // A bare CFType made with no arguments holds no reference; it stands in as the invalid key or
    // value.
    const Wrapper empty = CFType::New<CFType>();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"set, nil key", [&] { dictionary->Value(nullptr, value); }},
        {"set, nil value", [&] { dictionary->Value(key, nullptr); }},
        {"set, key holding no reference", [&] { dictionary->Value(empty, value); }},
        {"set, value holding no reference", [&] { dictionary->Value(key, empty); }},
        {"set, dictionary holding no reference", [&] { holdsNothing->Value(key, value); }},
        {"remove, nil key", [&] { dictionary->Remove(nullptr); }},
        {"remove, key holding no reference", [&] { dictionary->Remove(empty); }},
        {"remove, dictionary holding no reference", [&] { holdsNothing->Remove(key); }},
        {"clear, dictionary holding no reference", [&] { holdsNothing->Clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        EXPECT_NO_THROW(c.change());
        EXPECT_EQ(Calls(kEdits), 0);
        // The existing entry must survive every refused change.
        EXPECT_TRUE(dictionary->Value(key)->Equals(WrappedNumber(1)));
        // A count of 1 shows the refused set took no retain on the value.
        EXPECT_EQ(value->RefCount(), 1);
    }
}

TEST_F(CFMutableDictionaryTest, NilCopyHoldsNothingUnlikeAnEmptyDictionary) {
    const MutablePtr copyOfNil = CFType::New<CFMutableDictionary>(std::shared_ptr<CFDictionary>());
    // A copy of nil holds no reference and compares as 0 against nil, while the default
    // constructor's empty dictionary compares as 1.
    EXPECT_EQ(copyOfNil->Operator_Compare(nullptr), 0);
    const MutablePtr made = CFType::New<CFMutableDictionary>();
    EXPECT_EQ(made->Operator_Compare(nullptr), 1);
}

TEST_F(CFMutableDictionaryTest, CopyGoesItsOwnWay) {
    const auto source = CFType::New<CFDictionary>(ListOf({WrappedString("a")}), ListOf({WrappedNumber(1)}));
    const MutablePtr copy = CFType::New<CFMutableDictionary>(source);
    // A copy of an immutable dictionary is itself editable.
    EXPECT_EQ(::TVCFEditRefusal(copy->Handle()), nullptr);
    copy->Value(WrappedString("b"), WrappedNumber(2));
    copy->Remove(WrappedString("a"));
    // The copy now holds only "b", yet the source still has just "a".
    EXPECT_EQ(source->Count(), 1);
    EXPECT_TRUE(source->HasKey(WrappedString("a")));
    EXPECT_FALSE(source->HasKey(WrappedString("b")));

    // A copy of a mutable dictionary does not follow it either.
    const MutablePtr second = CFType::New<CFMutableDictionary>(std::shared_ptr<CFDictionary>(copy));
    // second was copied while copy held {b}, so it keeps that one entry after copy is cleared.
    copy->Clear();
    EXPECT_EQ(second->Count(), 1);
}

TEST_F(CFMutableDictionaryTest, ImmutableDictionaryWrappedAsMutableIsLeftAsItWas) {
    const Wrapper key = WrappedString("kept");
    const auto immutable = CFType::New<CFDictionary>(ListOf({key}), ListOf({WrappedNumber(1)}));
    // Both mutability codes produce a CFMutableDictionary wrapper, as the assertion below
    // requires.
    for (std::int64_t mutability : {1, 2}) {
        SCOPED_TRACE(mutability);
        const auto wrapper = std::dynamic_pointer_cast<CFMutableDictionary>(
            CFType::NewObject(immutable->Handle(), HasOwnership(false), mutability));
        ASSERT_NE(wrapper, nullptr);
        const Wrapper other = WrappedString("other");
        // None of the edits throws, and none changes the immutable dictionary.
        EXPECT_NO_THROW(wrapper->Value(other, other));
        EXPECT_NO_THROW(wrapper->Value(key, other));
        EXPECT_NO_THROW(wrapper->Remove(key));
        EXPECT_NO_THROW(wrapper->Clear());
        EXPECT_EQ(wrapper->Count(), 1);
        EXPECT_TRUE(wrapper->Value(key)->Equals(WrappedNumber(1)));
        // The refused sets took no retain on other.
        EXPECT_EQ(other->RefCount(), 1);
    }
}

TEST_F(CFMutableDictionaryTest, SharesTheDictionaryClassIdentifier) {
    const MutablePtr dictionary = CFType::New<CFMutableDictionary>();
    // The mutable wrapper reports the immutable dictionary's class identifier, which equals the
    // platform's dictionary type ID.
    EXPECT_EQ(dictionary->TypeID(), CFDictionary::ClassID());
    EXPECT_EQ(dictionary->Event_ClassID(), CFDictionary::ClassID());
    EXPECT_EQ(CFDictionary::ClassID(), ::CFDictionaryGetTypeID());
}

}  // namespace
