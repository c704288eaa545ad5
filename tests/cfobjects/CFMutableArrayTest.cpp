/*
 * Tests the mutable array wrapper's Append and index setter, the retains they move, their silent
 * refusals, and Clone. Texts reads an array back as UTF-8 strings for comparison, and ThreeStrings
 * gives each test a fresh array of "a", "b", "c". The refusal tests run each case against the same
 * array. They check that the platform edit function is not called, the contents stay as built and
 * the spare string keeps its single retain.
 */
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFMutableArray.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFMutableArray;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::ListOf;
using cftest::WrappedString;

using Wrapper = std::shared_ptr<CFType>;
using MutablePtr = std::shared_ptr<CFMutableArray>;

// Reads every element as text through StringValues and converts each to UTF-8, in array order.
std::vector<std::string> Texts(const CFArray& array) {
    const auto texts = array.StringValues();
    std::vector<std::string> result;
    for (const fw::Text& text : *texts) result.push_back(text.ToUTF8());
    return result;
}

class CFMutableArrayTest : public CFObjectsTest {
protected:
    // A mutable array of "a", "b", "c".
    MutablePtr ThreeStrings() {
        auto array = CFType::New<CFMutableArray>(std::int64_t(0));
        for (const char* text : {"a", "b", "c"}) array->Append(WrappedString(text));
        return array;
    }
};

TEST_F(CFMutableArrayTest, AppendedElementsKeepTheirOrder) {
    // Each capacity, 1 included, must end with all three appended strings in order.
    for (std::int64_t capacity : {0, 1, 100}) {
        SCOPED_TRACE(capacity);
        auto array = CFType::New<CFMutableArray>(capacity);
        for (const char* text : {"a", "b", "c"}) array->Append(WrappedString(text));
        EXPECT_EQ(array->Count(), 3);
        EXPECT_EQ(Texts(*array), (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST_F(CFMutableArrayTest, AppendIgnoresWhatHoldsNoReference) {
    const MutablePtr empty = CFType::New<CFMutableArray>(CFTypeRef(nullptr), HasOwnership(false));
    const MutablePtr array = ThreeStrings();
    const Wrapper string = WrappedString("x");
    struct Case {
        const char* name;
        MutablePtr array;
        Wrapper element;
    };
    const std::vector<Case> cases = {
        {"nil element", array, nullptr},
        {"element holding no reference", array, CFType::New<CFType>()},
        {"array holding no reference", empty, string},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        // Append skips nil elements, elements without a reference and arrays without a reference,
        // raising nothing.
        EXPECT_NO_THROW(c.array->Append(c.element));
        EXPECT_EQ(::TVCFCallCount("CFArrayAppendValue"), 0);
        EXPECT_EQ(array->Count(), 3);
        EXPECT_EQ(string->RefCount(), 1);
    }
}

TEST_F(CFMutableArrayTest, SetterReplacesAndTheReplacedElementLosesTheArraysRetain) {
    const MutablePtr array = ThreeStrings();
    // Value(1) gives the raw handle of b; wrapping it without ownership adds one retain beside the
    // array's, hence 2.
    const auto replaced = CFType::NewObject(array->Value(1), HasOwnership(false), 0);
    EXPECT_EQ(replaced->RefCount(), 2);
    const Wrapper replacement = WrappedString("B");
    array->Value(1, replacement);
    EXPECT_EQ(Texts(*array), (std::vector<std::string>{"a", "B", "c"}));
    // Replacing b drops the array's retain on it, 2 to 1, and the replacement gains one, 1 to 2.
    EXPECT_EQ(replaced->RefCount(), 1);
    EXPECT_EQ(replacement->RefCount(), 2);
}

TEST_F(CFMutableArrayTest, SetterChangesNothingOutsideTheArrayOrWithoutReferences) {
    const MutablePtr empty = CFType::New<CFMutableArray>(CFTypeRef(nullptr), HasOwnership(false));
    const MutablePtr array = ThreeStrings();
    const Wrapper string = WrappedString("x");
    struct Case {
        const char* name;
        MutablePtr array;
        std::int64_t index;
        Wrapper element;
    };
    // An index equal to the count is refused rather than appended, like negative and far indexes.
    const std::vector<Case> cases = {
        {"index equal to the count", array, 3, string},
        {"negative index", array, -1, string},
        {"far index", array, std::int64_t(1) << 40, string},
        {"nil element", array, 0, nullptr},
        {"element holding no reference", array, 0, CFType::New<CFType>()},
        {"array holding no reference", empty, 0, string},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        // Each case is ignored without raising and without calling the platform setter.
        EXPECT_NO_THROW(c.array->Value(c.index, c.element));
        EXPECT_EQ(::TVCFCallCount("CFArraySetValueAtIndex"), 0);
        EXPECT_EQ(Texts(*array), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(string->RefCount(), 1);
    }
}

TEST_F(CFMutableArrayTest, ImmutableArrayWrappedAsMutableIsLeftAsItWas) {
    const Wrapper string = WrappedString("kept");
    const auto immutable = CFType::New<CFArray>(ListOf({string}));
    for (std::int64_t mutability : {1, 2}) {
        SCOPED_TRACE(mutability);
        const auto wrapper = std::dynamic_pointer_cast<CFMutableArray>(
            CFType::NewObject(immutable->Handle(), HasOwnership(false), mutability));
        ASSERT_NE(wrapper, nullptr);
        const Wrapper other = WrappedString("other");
        EXPECT_NO_THROW(wrapper->Append(other));
        EXPECT_NO_THROW(wrapper->Value(0, other));
        EXPECT_EQ(wrapper->Count(), 1);
        EXPECT_EQ(wrapper->Value(0), string->Handle());
        EXPECT_EQ(other->RefCount(), 1);
    }
}

TEST_F(CFMutableArrayTest, CloneIsImmutable) {
    const MutablePtr array = ThreeStrings();
    const std::shared_ptr<CFArray> clone = array->Clone();
    EXPECT_EQ(std::dynamic_pointer_cast<CFMutableArray>(clone), nullptr);
    EXPECT_EQ(Texts(*clone), (std::vector<std::string>{"a", "b", "c"}));
    // The clone's edits are refused as immutable, while the source array accepts them.
    EXPECT_STREQ(::TVCFEditRefusal(clone->Handle()), "immutable");
    EXPECT_EQ(::TVCFEditRefusal(array->Handle()), nullptr);
}

}  // namespace
