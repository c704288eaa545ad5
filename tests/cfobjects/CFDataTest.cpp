/*
 * Tests data wrappers. An immutable wrapper copies a byte buffer when it is made and hands out a
 * fresh copy on every read. A nil buffer gives a wrapper with no reference that answers without
 * platform calls. Both kinds share one type ID and accept each other's references. Each function
 * bound by name must raise when it cannot be found.
 */
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFMutableData.h"

namespace {

using CoreFoundation::CFData;
using CoreFoundation::CFMutableData;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::BufferOf;
using cftest::BytesOf;
using cftest::CFObjectsTest;

class CFDataTest : public CFObjectsTest {};

TEST_F(CFDataTest, CopiesTheBufferOnCreationAndHandsOutFreshCopies) {
    auto source = BufferOf("abc");
    auto data = CFType::New<CFData>(source);
    // The source is changed after creation; the wrapper must still hold the original three bytes.
    source->SetUInt8Value(0, 'X');
    EXPECT_EQ(data->Length(), 3);

    auto first = data->Data();
    auto second = data->Data();
    ASSERT_NE(first, nullptr);
    // Each Data call yields a separate buffer, neither of which is the source.
    EXPECT_NE(first, second);
    EXPECT_NE(first->Data(), source->Data());
    EXPECT_EQ(BytesOf(first), "abc");
    EXPECT_EQ(BytesOf(second), "abc");
    // Changing a returned copy must not reach the wrapper's bytes.
    first->SetUInt8Value(1, 'Y');
    EXPECT_EQ(BytesOf(data->Data()), "abc") << "the caller's buffer is its own";
}

TEST_F(CFDataTest, EmptyAndNilBuffers) {
    auto empty = CFType::New<CFData>(BufferOf(""));
    // An empty buffer still makes a reference, so the wrapper compares above nil; a nil buffer
    // makes none, and compares as 0.
    EXPECT_EQ(empty->Operator_Compare(nullptr), 1) << "empty data is data";
    EXPECT_EQ(empty->Length(), 0);
    ASSERT_NE(empty->Data(), nullptr);
    EXPECT_EQ(empty->Data()->Size(), 0);

    auto none = CFType::New<CFData>(std::shared_ptr<fw::ByteBuffer>());
    EXPECT_EQ(none->Operator_Compare(nullptr), 0);
    ::TVCFResetCallCounts();
    // Without a reference, Length is 0 and Data gives an empty buffer. The variant still holds a
    // buffer, and neither data call is recorded.
    EXPECT_EQ(none->Length(), 0);
    ASSERT_NE(none->Data(), nullptr);
    EXPECT_EQ(none->Data()->Size(), 0);
    EXPECT_TRUE(none->VariantValue().ObjectAs<fw::ByteBuffer>());
    EXPECT_EQ(Calls({"CFDataGetLength", "CFDataGetBytes"}), 0) << "no platform call without a reference";
}

TEST_F(CFDataTest, VariantHoldsABufferWithEqualBytes) {
    // The bytes include a zero and a high byte, to show that the variant's copy keeps all of them.
    auto data = CFType::New<CFData>(BufferOf(std::string("\0\x01\xff", 3)));
    const fw::Variant value = data->VariantValue();
    EXPECT_EQ(value.Type(), fw::Variant::kTypeObject);
    auto buffer = value.ObjectAs<fw::ByteBuffer>();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(BytesOf(buffer), std::string("\0\x01\xff", 3));
}

TEST_F(CFDataTest, OneTypeIdentifierForBothKinds) {
    EXPECT_EQ(CFMutableData::ClassID(), CFData::ClassID());
    EXPECT_EQ(CFData::ClassID(), CFData::ClassID());
    EXPECT_EQ(Calls({"CFDataGetTypeID"}), 1) << "asked once per run";
    EXPECT_EQ(CFData::ClassID(), ::CFDataGetTypeID());

    auto immutable = CFType::New<CFData>(BufferOf("x"));
    auto mutableData = CFType::New<CFMutableData>();
    EXPECT_EQ(immutable->TypeID(), CFData::ClassID());
    EXPECT_EQ(mutableData->TypeID(), CFData::ClassID());
    EXPECT_EQ(mutableData->Event_ClassID(), CFData::ClassID());

    // Either kind passes the type check of either class; nothing else does.
    auto asData = CFType::New<CFData>(mutableData->Handle(), HasOwnership(false));
    auto asMutable = CFType::New<CFMutableData>(immutable->Handle(), HasOwnership(false));
    EXPECT_EQ(asData->Handle(), mutableData->Handle());
    EXPECT_EQ(asMutable->Handle(), immutable->Handle());
    cftest::OwnedString text("not data");
    EXPECT_THROW(CFType::New<CFData>(text.get(), HasOwnership(false)), fw::TypeMismatchException);
    EXPECT_THROW(CFType::New<CFMutableData>(text.get(), HasOwnership(false)), fw::TypeMismatchException);
}

TEST_F(CFDataTest, EachFunctionBoundByNameCanBeMissing) {
    auto data = CFType::New<CFData>(BufferOf("abc"));
    auto mutableData = CFType::New<CFMutableData>();
    const char* const carbon = "Carbon.framework";
    const UInt8 byte = 'x';
    // Data needs both CFDataGetLength and CFDataGetBytes, so it appears under each. Append with
    // text also goes through CFDataAppendBytes. Delete and Replace over an empty range still bind
    // their function.
    cftest::ExpectEachRaisesFunctionNotFound({
        {"CFDataCreate", carbon, [] { CFType::New<CFData>(BufferOf("a")); }},
        {"CFDataGetLength", carbon, [&] { data->Length(); }},
        {"CFDataGetBytes", carbon, [&] { data->Data(); }},
        {"CFDataGetLength", carbon, [&] { data->Data(); }},
        {"CFDataCreateMutable", carbon, [] { CFType::New<CFMutableData>(); }},
        {"CFDataCreateMutableCopy", carbon, [&] { CFType::New<CFMutableData>(data); }},
        {"CFDataAppendBytes", carbon, [&] { mutableData->Append(&byte, 1); }},
        {"CFDataAppendBytes", carbon, [&] { mutableData->Append(fw::Text("x")); }},
        {"CFDataDeleteBytes", carbon, [&] { mutableData->Delete(0, 0); }},
        {"CFDataReplaceBytes", carbon, [&] { mutableData->Replace(0, 0, &byte, 1); }},
    });
    // After every raise, the immutable wrapper still reads "abc" and the mutable one is still
    // empty.
    EXPECT_EQ(BytesOf(data->Data()), "abc");
    EXPECT_EQ(mutableData->Length(), 0);
}

}  // namespace
