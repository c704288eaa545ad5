/*
 * Tests the null wrapper: it holds the platform's kCFNull, reads as a nil variant, and compares
 * equal to other null wrappers. Reference gives kCFNull even when the wrapper itself holds
 * nothing. Wrapping a non-null object throws TypeMismatchException and leaves no retain behind.
 * Whether the constant is found is decided once per run, so hiding it gives empty wrappers that
 * stay empty after it is unhidden.
 */
#include <memory>

#include "CFTestSupport.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/values/CFNull.h"

namespace {

using CoreFoundation::CFNull;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;

class CFNullTest : public CFObjectsTest {};

TEST_F(CFNullTest, WrapsThePlatformsNullAndAnswersTheNilVariant) {
    const auto null = CFType::New<CFNull>();
    EXPECT_EQ(null->Handle(), ::kCFNull);
    EXPECT_EQ(null->Reference(), ::kCFNull);
    EXPECT_EQ(null->Operator_Convert(), ::kCFNull);
    EXPECT_EQ(null->TypeID(), CFNull::ClassID());
    EXPECT_EQ(CFNull::ClassID(), ::CFNullGetTypeID());
    EXPECT_EQ(null->Operator_Compare(nullptr), 1) << "it holds a reference";
    EXPECT_TRUE(null->VariantValue().IsNil());

    // Another null wrapper, made by the type-checking construction as the
    // object factory does.
    const auto other = CFType::New<CFNull>(::kCFNull, HasOwnership(false));
    // The wrappers are distinct objects but compare equal by content.
    EXPECT_NE(other, null);
    EXPECT_TRUE(null->Equals(other));
    EXPECT_EQ(null->Operator_Compare(other), 0);
}

TEST_F(CFNullTest, ReferenceIsTheNullWhateverTheWrapperHolds) {
    const auto empty = CFType::New<CFNull>(CFTypeRef(nullptr), HasOwnership(false));
    EXPECT_FALSE(empty->HoldsReference());
    EXPECT_EQ(empty->Reference(), ::kCFNull);
}

TEST_F(CFNullTest, AcceptsOnlyTheNull) {
    cftest::OwnedNumber number(1);
    EXPECT_THROW(CFType::New<CFNull>(number.get(), HasOwnership(false)), fw::TypeMismatchException);
    // The failed construction left no retain on the number.
    EXPECT_EQ(cftest::RetainCount(number.get()), 1);
}

TEST_F(CFNullTest, HiddenConstantGivesWrappersWithoutAReferenceForTheRun) {
    fw::FunctionLoader::Hide("kCFNull");
    EXPECT_FALSE(CFType::New<CFNull>()->HoldsReference());
    fw::FunctionLoader::Unhide("kCFNull");
    const auto later = CFType::New<CFNull>();
    EXPECT_FALSE(later->HoldsReference()) << "not asked again in the run";
    // Here Reference is nil, unlike the earlier case where the constant had been found.
    EXPECT_EQ(later->Reference(), nullptr);
}

}  // namespace
