/*
 * Tests the Boolean wrapper. The shared true and false wrappers are built once and wrap the
 * platform constants. Converting from a bool makes a separate wrapper over the same constant.
 * Comparison orders false before true, with a wrapper that holds no reference treated as false. A
 * hidden constant leaves its shared wrapper empty. Call and retain counts come from the fixture
 * base, so the tests can show when the platform is or is not asked.
 */
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/values/CFBoolean.h"

namespace {

using CoreFoundation::CFBoolean;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::RetainCount;

class CFBooleanTest : public CFObjectsTest {};

// A wrapper made from the value as the conversion from a Boolean makes it.
std::shared_ptr<CFBoolean> Converted(bool value) {
    // Each call allocates afresh before converting, so two calls never return the same object; the
    // second test relies on this to tell a converted wrapper from the shared one.
    auto wrapper = CFType::Allocate<CFBoolean>();
    wrapper->Operator_Convert(value);
    return wrapper;
}

TEST_F(CFBooleanTest, TheSameTwoWrappersServeForTheRun) {
    // Each case pairs a value with its platform constant and its named getter, so both values go
    // through identical checks.
    struct Case {
        bool value;
        CFBooleanRef constant;
        std::shared_ptr<CFBoolean> (*get)();
    };
    const std::vector<Case> cases = {
        {true, ::kCFBooleanTrue, CFBoolean::GetTrue},
        {false, ::kCFBooleanFalse, CFBoolean::GetFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto shared = CFBoolean::Get(c.value);
        ASSERT_NE(shared, nullptr);
        // A second Get must return the identical pointer, not merely an equal wrapper.
        EXPECT_EQ(CFBoolean::Get(c.value), shared);
        EXPECT_EQ(c.get(), shared);
        EXPECT_EQ(shared->Handle(), c.constant);
        EXPECT_EQ(shared->BooleanValue(), c.value);
        EXPECT_EQ(shared->Operator_ConvertBoolean(), c.value);
        const fw::Variant variant = shared->VariantValue();
        // The variant keeps the Boolean type; it is not widened to a number.
        EXPECT_EQ(variant.Type(), fw::Variant::kTypeBoolean);
        EXPECT_EQ(variant.BooleanValue(), c.value);

        // A platform boolean is only read: the shared wrapper comes back and
        // no retain moves.
        const CFIndex constantCount = RetainCount(c.constant);
        // Both counts are read before wrapping the raw constant. The comparisons after it then
        // show that Get(CFTypeRef) neither retains the constant nor takes a new hold on the shared
        // wrapper.
        const std::int64_t wrapperCount = shared->RefCount();
        EXPECT_EQ(CFBoolean::Get(CFTypeRef(c.constant)), shared);
        EXPECT_EQ(RetainCount(c.constant), constantCount);
        EXPECT_EQ(shared->RefCount(), wrapperCount);
    }
    // The two shared wrappers are distinct objects, and the class ID equals the platform's Boolean
    // type ID.
    EXPECT_NE(CFBoolean::GetTrue(), CFBoolean::GetFalse());
    EXPECT_EQ(CFBoolean::ClassID(), ::CFBooleanGetTypeID());
}

TEST_F(CFBooleanTest, ConversionFromABooleanGivesADistinctWrapperOverTheSameConstant) {
    for (bool value : {false, true}) {
        SCOPED_TRACE(value);
        const auto shared = CFBoolean::Get(value);
        const auto converted = Converted(value);
        // The pointers differ but the handles match, so comparison by value gives 0.
        EXPECT_NE(converted, shared);
        EXPECT_EQ(converted->Handle(), shared->Handle());
        EXPECT_EQ(converted->Operator_Compare(shared), 0);
        // The base class's comparison, given the shared wrapper as a plain CFType, also answers 0
        // because both wrap one reference.
        EXPECT_EQ(converted->CFType::Operator_Compare(std::shared_ptr<CFType>(shared)), 0) << "the same reference";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const auto constructed = CFType::Allocate<CFBoolean>();
        constructed->Constructor(value);
#pragma GCC diagnostic pop
        EXPECT_EQ(constructed->Handle(), converted->Handle());
        EXPECT_TRUE(constructed->Equals(converted));
    }
}

TEST_F(CFBooleanTest, ComparisonOrdersFalseBeforeTrueAndNilLast) {
    // A wrapper over a null reference, used by the cases below as the empty wrapper.
    const auto empty = CFType::New<CFBoolean>(CFTypeRef(nullptr), HasOwnership(false));
    struct Case {
        const char* name;
        std::shared_ptr<CFBoolean> wrapper;
        bool other;
        std::int64_t expected;
    };
    // True against false gives 1 and the reverse gives -1. The empty wrapper counts as false, so
    // it equals false and sorts below true.
    const std::vector<Case> cases = {
        {"True against False", CFBoolean::GetTrue(), false, 1},
        {"False against True", CFBoolean::GetFalse(), true, -1},
        {"True against True", CFBoolean::GetTrue(), true, 0},
        {"False against False", CFBoolean::GetFalse(), false, 0},
        {"no reference against False", empty, false, 0},
        {"no reference against True", empty, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wrapper->Operator_Compare(c.other), c.expected);
        // The same results are expected when the other side is the shared wrapper instead of a
        // bool.
        EXPECT_EQ(c.wrapper->Operator_Compare(CFBoolean::Get(c.other)), c.expected);
    }
    // A typed nil answers 1, also for a wrapper without a reference; nil
    // itself stays the base's test for a missing reference.
    for (const auto& wrapper : {CFBoolean::GetTrue(), CFBoolean::GetFalse(), empty}) {
        EXPECT_EQ(wrapper->Operator_Compare(std::shared_ptr<CFBoolean>()), 1);
    }
    // An untyped nullptr falls to the base's test for a missing reference: 1 for a wrapper with a
    // reference, 0 for the empty one.
    EXPECT_EQ(CFBoolean::GetFalse()->Operator_Compare(nullptr), 1);
    EXPECT_EQ(empty->Operator_Compare(nullptr), 0);
}

TEST_F(CFBooleanTest, WrapperWithoutAReferenceReadsFalseWithoutAskingThePlatform) {
    const auto empty = CFType::New<CFBoolean>(CFTypeRef(nullptr), HasOwnership(false));
    EXPECT_FALSE(empty->BooleanValue());
    EXPECT_FALSE(empty->VariantValue().BooleanValue());
    // No reference means the value is answered locally, with CFBooleanGetValue never called.
    EXPECT_EQ(Calls({"CFBooleanGetValue"}), 0);
}

TEST_F(CFBooleanTest, AcceptsOnlyBooleans) {
    cftest::OwnedNumber number(1);
    EXPECT_THROW(CFType::New<CFBoolean>(number.get(), HasOwnership(false)), fw::TypeMismatchException);
    // The rejected number keeps a retain count of 1, so the failed construction neither kept nor
    // released it.
    EXPECT_EQ(RetainCount(number.get()), 1);
}

TEST_F(CFBooleanTest, HiddenConstantGivesASharedWrapperWithoutAReference) {
    // With the true constant hidden, GetTrue still returns a wrapper, but an empty one that reads
    // false; the false constant is unaffected.
    fw::FunctionLoader::Hide("kCFBooleanTrue");
    const auto shared = CFBoolean::GetTrue();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->HoldsReference());
    EXPECT_FALSE(shared->BooleanValue());
    EXPECT_EQ(CFBoolean::GetTrue(), shared);
    EXPECT_FALSE(Converted(true)->HoldsReference());
    EXPECT_EQ(CFBoolean::GetFalse()->Handle(), ::kCFBooleanFalse) << "the other constant is found";

    // Unhiding does not rebuild the wrapper; the one made while hidden is the one returned from
    // then on.
    fw::FunctionLoader::Unhide("kCFBooleanTrue");
    EXPECT_EQ(CFBoolean::GetTrue(), shared) << "kept for the run";
}

}  // namespace
