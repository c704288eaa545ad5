// UUIDs: random ones, bytes and the text form both ways.
#include "CFTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using UUIDTest = CFTest;

CFUUIDBytes bytesFrom(std::initializer_list<UInt8> list) {
    CFUUIDBytes bytes;
    std::memcpy(&bytes, std::data(list), sizeof bytes);
    return bytes;
}

// Views the struct as plain bytes so that EXPECT_EQ can compare two UUIDs and print each byte of
// both when they differ.
std::vector<UInt8> asVector(const CFUUIDBytes& bytes) {
    const auto* p = reinterpret_cast<const UInt8*>(&bytes);
    return std::vector<UInt8>(p, p + sizeof bytes);
}

std::string textOf(CFUUIDRef uuid) {
    CFOwned<CFStringRef> text(CFUUIDCreateString(nullptr, uuid));
    return text ? utf8Of(text.get()) : "<none>";
}

// Sixteen different bytes, so a byte that is swapped or misplaced shows up in both the byte
// comparison and the text comparison.
const CFUUIDBytes kSample = bytesFrom({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                       0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10});
// The same bytes in the same order as upper-case hex digits, grouped 8-4-4-4-12 by hyphens:
// "01234567" is bytes 0 to 3, "89AB" is bytes 4 and 5, and so on up to "BA9876543210" for bytes 10
// to 15.
const char kSampleText[] = "01234567-89AB-CDEF-FEDC-BA9876543210";

TEST_F(UUIDTest, BytesAndTextFormBothWays) {
    CFOwned<CFUUIDRef> uuid(CFUUIDCreateFromUUIDBytes(nullptr, kSample));
    ASSERT_NE(uuid, nullptr);
    EXPECT_EQ(CFGetTypeID(uuid.get()), CFUUIDGetTypeID());
    CFOwned<CFStringRef> name(CFCopyTypeIDDescription(CFUUIDGetTypeID()));
    EXPECT_EQ(utf8Of(name.get()), "CFUUID");
    EXPECT_EQ(asVector(CFUUIDGetUUIDBytes(uuid.get())), asVector(kSample));
    EXPECT_EQ(textOf(uuid.get()), kSampleText);

    // Reading must accept upper, lower and mixed case alike. Each spelling must give an object
    // that is CFEqual to the one built from bytes, with the same hash and the same bytes.
    for (const char* text : {kSampleText, "01234567-89ab-cdef-fedc-ba9876543210", "01234567-89aB-CdEf-FEdc-ba9876543210"}) {
        SCOPED_TRACE(text);
        CFOwned<CFStringRef> string = makeString(text);
        CFOwned<CFUUIDRef> read(CFUUIDCreateFromString(nullptr, string.get()));
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(CFEqual(read.get(), uuid.get()));
        // Objects that are CFEqual must also hash alike, or they would fail as keys in sets and
        // dictionaries.
        EXPECT_EQ(CFHash(read.get()), CFHash(uuid.get()));
        EXPECT_EQ(asVector(CFUUIDGetUUIDBytes(read.get())), asVector(kSample));
    }
}

TEST_F(UUIDTest, NewUUIDsAreRandomAndDiffer) {
    CFOwned<CFUUIDRef> a(CFUUIDCreate(nullptr)), b(CFUUIDCreate(nullptr));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
    EXPECT_NE(textOf(a.get()), textOf(b.get()));
    const CFUUIDBytes bytes = CFUUIDGetUUIDBytes(a.get());
    // Only the top bits are checked. For example, a byte6 of 0x4A shifts down to 4, and a byte8 of
    // 0xB3 (binary 10110011) shifts down to binary 10, which is 2.
    EXPECT_EQ(bytes.byte6 >> 4, 4) << "version 4";
    EXPECT_EQ(bytes.byte8 >> 6, 2) << "the standard variant";
    // kCFAllocatorNull hands out no memory, so creating a UUID with it must return null rather
    // than an object.
    EXPECT_EQ(CFUUIDCreate(kCFAllocatorNull), nullptr);
}

TEST_F(UUIDTest, OnlyTheWholeTextFormIsRead) {
    struct Case {
        const char* name;
        std::string text;  // UTF-8
    };
    const std::string good = kSampleText;
    // Each case spoils kSampleText in one way and must yield null. For example, "one digit short"
    // drops the leading '0' and leaves 35 characters, while "a zero character in place of a digit"
    // keeps all 36 characters but puts NUL in the last one.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"one digit short", good.substr(1)},
        {"one digit more", good + "0"},
        {"no hyphens", "0123456789ABCDEFFEDCBA9876543210"},
        {"a letter that is no digit", "01234567-89AB-CDEF-FEDC-BA987654321G"},
        {"a hyphen out of place", "0123456-789AB-CDEF-FEDC-BA9876543210"},
        {"a digit in a hyphen's place", "01234567089AB-CDEF-FEDC-BA987654321"},
        {"a space in a hyphen's place", "01234567 89AB-CDEF-FEDC-BA9876543210"},
        {"a zero character at the end", good + std::string(1, '\0')},
        {"a zero character in place of a digit", good.substr(0, 35) + std::string(1, '\0')},
        {"text after", good + "}"},
        {"braces", "{" + good + "}"},
        {"leading white space", " " + good},
        {"a full-width digit", "01234567-89AB-CDEF-FEDC-BA987654321\xef\xbc\x90"},
        {"a non-ASCII letter", "01234567-89AB-CDEF-FEDC-BA987654321\xc3\xa9"},
        {"a sign", "+1234567-89AB-CDEF-FEDC-BA9876543210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFStringRef> string = makeString(c.text);
        // Guards the test itself: makeString must build a string even for cases holding NUL or
        // multi-byte UTF-8, so a null below means the reader refused the text, not that the string
        // was never made.
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(CFUUIDCreateFromString(nullptr, string.get()), nullptr);
    }
    // A null string, and kCFNull passed in place of a string, must both give null rather than a
    // UUID.
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, nullptr), nullptr);
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, reinterpret_cast<CFStringRef>(kCFNull)), nullptr);
}

TEST_F(UUIDTest, NullOrAnotherObjectGivesNothing) {
    // Asking for the bytes of null, or of an object of another type, must return all sixteen bytes
    // as zero.
    EXPECT_EQ(asVector(CFUUIDGetUUIDBytes(nullptr)), std::vector<UInt8>(16, 0));
    EXPECT_EQ(asVector(CFUUIDGetUUIDBytes(reinterpret_cast<CFUUIDRef>(kCFNull))), std::vector<UInt8>(16, 0));
    EXPECT_EQ(CFUUIDCreateString(nullptr, nullptr), nullptr);
    CFOwned<CFUUIDRef> uuid(CFUUIDCreate(nullptr));
    EXPECT_EQ(CFUUIDCreateString(kCFAllocatorNull, uuid.get()), nullptr);
}

}  // namespace
