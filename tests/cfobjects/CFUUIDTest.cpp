#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFUUID.h"

namespace {

using CoreFoundation::CFType;
using CoreFoundation::CFUUID;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;

std::vector<UInt8> Bytes(const CFUUIDBytes& bytes) {
    const auto* p = reinterpret_cast<const UInt8*>(&bytes);
    return std::vector<UInt8>(p, p + sizeof bytes);
}

class CFUUIDTest : public CFObjectsTest {};

TEST_F(CFUUIDTest, TextAndBytesRoundTrip) {
    auto uuid = CFType::New<CFUUID>();
    ASSERT_TRUE(uuid->HoldsReference());
    const fw::Text text = uuid->StringValue();
    EXPECT_EQ(text.ByteLength(), 36);

    auto fromText = CFType::New<CFUUID>(text);
    auto fromBytes = CFType::New<CFUUID>(uuid->GetBytes());
    for (const auto& copy : {fromText, fromBytes}) {
        EXPECT_TRUE(copy->Equals(uuid));
        EXPECT_EQ(copy->StringValue().ToUTF8(), text.ToUTF8());
        EXPECT_EQ(Bytes(copy->GetBytes()), Bytes(uuid->GetBytes()));
    }
    EXPECT_EQ(uuid->Operator_ConvertText().ToUTF8(), text.ToUTF8());
    EXPECT_EQ(uuid->VariantValue().TextValue().ToUTF8(), text.ToUTF8());
}

TEST_F(CFUUIDTest, BytesComeBackByteForByte) {
    CFUUIDBytes given;
    for (UInt8 i = 0; i < 16; ++i) reinterpret_cast<UInt8*>(&given)[i] = static_cast<UInt8>(0xF0 - i * 15);
    auto uuid = CFType::New<CFUUID>(given);
    EXPECT_EQ(Bytes(uuid->GetBytes()), Bytes(given));
    EXPECT_EQ(uuid->StringValue().ToUTF8(), "F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F");

    auto read = CFType::Allocate<CFUUID>();
    read->Operator_Convert(fw::Text("f0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f"));
    EXPECT_TRUE(read->Equals(uuid));
    EXPECT_EQ(Bytes(read->GetBytes()), Bytes(given));
}

TEST_F(CFUUIDTest, NewUUIDsDiffer) {
    auto a = CFType::New<CFUUID>(), b = CFType::New<CFUUID>();
    EXPECT_FALSE(a->Equals(b));
    EXPECT_NE(a->StringValue().ToUTF8(), b->StringValue().ToUTF8());
    EXPECT_NE(Bytes(a->GetBytes()), Bytes(b->GetBytes()));
}

TEST_F(CFUUIDTest, UnreadableTextGivesAWrapperWithoutAReference) {
    const std::string good = "01234567-89AB-CDEF-FEDC-BA9876543210";
    struct Case {
        const char* name;
        fw::Text text;
    };
    const std::vector<Case> cases = {
        {"empty", fw::Text()},
        {"too short", fw::Text(good.substr(1))},
        {"too long", fw::Text(good + "0")},
        {"not a digit", fw::Text("01234567-89AB-CDEF-FEDC-BA987654321X")},
        {"a hyphen out of place", fw::Text("012345678-9AB-CDEF-FEDC-BA9876543210")},
        {"a zero character after", fw::Text(good + std::string(1, '\0'))},
        {"a zero character inside", fw::Text(good.substr(0, 35) + std::string(1, '\0'))},
        {"non-ASCII", fw::Text("01234567-89AB-CDEF-FEDC-BA987654321\xc3\xa9")},
        {"not valid UTF-8", fw::Text::FromBytes(good.substr(0, 35) + "\xff", fw::TextEncoding::UTF8())},
    };
    // What a wrapper without a reference answers needs no lookup.
    fw::FunctionLoader::Hide("CFUUIDCreateString");
    fw::FunctionLoader::Hide("CFUUIDGetUUIDBytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CFUUID> uuid;
        ASSERT_NO_THROW(uuid = CFType::New<CFUUID>(c.text));
        EXPECT_EQ(uuid->Operator_Compare(nullptr), 0);
        EXPECT_EQ(uuid->StringValue().ToUTF8(), "");
        EXPECT_EQ(Bytes(uuid->GetBytes()), std::vector<UInt8>(16, 0));
        EXPECT_EQ(uuid->VariantValue().TextValue().ToUTF8(), "");
    }
}

TEST_F(CFUUIDTest, TypeIdentifierAndTypeCheck) {
    EXPECT_EQ(CFUUID::ClassID(), CFUUID::ClassID());
    EXPECT_EQ(Calls({"CFUUIDGetTypeID"}), 1) << "asked once per run";
    EXPECT_EQ(CFUUID::ClassID(), ::CFUUIDGetTypeID());
    cftest::OwnedString text("01234567-89AB-CDEF-FEDC-BA9876543210");
    EXPECT_THROW(CFType::New<CFUUID>(text.get(), HasOwnership(false)), fw::TypeMismatchException);

    const CFUUIDRef platform = ::CFUUIDCreate(nullptr);
    auto wrapped = CFType::New<CFUUID>(platform, HasOwnership(true));
    EXPECT_EQ(wrapped->TypeID(), CFUUID::ClassID());
}

TEST_F(CFUUIDTest, EachFunctionBoundByNameCanBeMissing) {
    auto uuid = CFType::New<CFUUID>();
    const char* const coreFoundation = "CoreFoundation.framework";
    cftest::ExpectEachRaisesFunctionNotFound({
        {"CFUUIDCreateFromUUIDBytes", coreFoundation, [] { CFType::New<CFUUID>(CFUUIDBytes{}); }},
        {"CFUUIDCreateFromString", coreFoundation, [] { CFType::New<CFUUID>(fw::Text("not even read")); }},
        {"CFUUIDCreateFromString", coreFoundation, [] { CFType::Allocate<CFUUID>()->Operator_Convert("x"); }},
        {"CFUUIDGetUUIDBytes", coreFoundation, [&] { uuid->GetBytes(); }},
        {"CFUUIDCreateString", coreFoundation, [&] { uuid->StringValue(); }},
        {"CFUUIDCreateString", coreFoundation, [&] { uuid->VariantValue(); }},
    });
}

}  // namespace
