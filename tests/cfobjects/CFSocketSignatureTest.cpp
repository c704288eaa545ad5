/*
 * Tests how local-domain socket addresses are built from paths, and how a socket-signature wrapper
 * stores its protocol family, socket type, protocol and address in a platform CFSocketSignature
 * record. The record is checked field by field, including its zeroed padding, its byte order and
 * the truncation of each number to 32 bits. The tests also cover copying from another record, and
 * what happens when the record or the address is missing.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFSocket.h"
#include "cfobjects/system/CFSocketSignature.h"
#include "cfobjects/values/CFData.h"

namespace {

using CoreFoundation::CFData;
using CoreFoundation::CFSocket;
using CoreFoundation::CFSocketSignature;
using CoreFoundation::CFType;
using cftest::BufferOf;
using cftest::BytesOf;
using cftest::CFObjectsTest;

class CFSocketSignatureTest : public CFObjectsTest {};

std::shared_ptr<CFData> DataOf(const std::string& bytes) {
    return CFType::New<CFData>(BufferOf(bytes));
}

TEST_F(CFSocketSignatureTest, UnixDomainAddresses) {
    // A path of exactly kMaximumPathLength characters is the longest accepted.
    const std::string longest(static_cast<std::size_t>(CFSocket::kMaximumPathLength), 'p');
    struct Case {
        const char* name;
        fw::Text path;
        bool made;
        std::string bytes;  // when made
    };
    // In each address that is made, the first byte is the total length: two leading bytes, the
    // path bytes and a trailing zero, so "abcdef" gives 2 + 6 + 1 = 9. Text with an encoding is
    // stored as UTF-8, and bytes without one are copied unchanged. A path with a zero byte, or one
    // that is too long, gives no address; 300 characters would need a size byte of 303, above 255.
    const std::vector<Case> cases = {
        {"six characters", fw::Text("abcdef"), true, std::string("\x09\x01" "abcdef\0", 9)},
        {"empty", fw::Text(), true, std::string("\x03\x01\0", 3)},
        {"UTF-16 text becomes UTF-8",
         fw::Text::FromBytes(std::string("\0/\0\xe9", 4), fw::TextEncoding::UTF16BE()), true,
         std::string("\x06\x01/\xc3\xa9\0", 6)},
        {"bytes without an encoding are kept", fw::Text::FromBytes("/\xe9"), true, std::string("\x05\x01/\xe9\0", 5)},
        {"the longest path", fw::Text(longest), true, std::string("\x6a\x01", 2) + longest + std::string(1, '\0')},
        {"a byte too long", fw::Text(longest + "p"), false, ""},
        {"far too long (its size byte would wrap)", fw::Text(std::string(300, 'p')), false, ""},
        {"a zero byte inside", fw::Text::FromBytes(std::string("/tmp\0/s", 7)), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto address = CFSocket::UnixDomainAddress(c.path);
        // Even a rejected path returns a wrapper; it just holds no reference.
        ASSERT_NE(address, nullptr);
        ASSERT_EQ(address->HoldsReference(), c.made);
        if (c.made) {
            EXPECT_EQ(BytesOf(address), c.bytes);
        }
    }
}

TEST_F(CFSocketSignatureTest, ValuesAreKeptInThePlatformsLayout) {
    const auto address = DataOf(std::string("\x10\x02\x00\x50\x7f\x00\x00\x01", 8) + std::string(8, '\0'));
    const CFIndex count = address->RefCount();
    auto signature = CFSocketSignature::New(2, 1, 6, address);
    EXPECT_EQ(signature->protocolFamily(), 2);
    EXPECT_EQ(signature->socketType(), 1);
    EXPECT_EQ(signature->protocol(), 6);
    EXPECT_EQ(signature->address(), address) << "the very object given";
    EXPECT_EQ(address->RefCount(), count) << "the block does not retain the address";

    const ::CFSocketSignature* record = signature->Reference();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->protocolFamily, 2);
    EXPECT_EQ(record->socketType, 1);
    EXPECT_EQ(record->protocol, 6);
    EXPECT_EQ(record->address, address->Handle());
    // Starts at -1 so the check fails unless the copied bytes really are zero. The four bytes
    // after the three 32-bit fields, before the address pointer, must be cleared.
    std::int32_t padding = -1;
    std::memcpy(&padding, reinterpret_cast<const char*>(record) + 12, 4);
    EXPECT_EQ(padding, 0);
}

TEST_F(CFSocketSignatureTest, ValuesKeepTheirLow32Bits) {
    struct Case {
        std::int64_t given;
        std::int64_t readBack;
    };
    // Only the low 32 bits are kept, read back as signed: (1 << 32) + 1 gives 1, 0xFFFFFFFF gives
    // -1, and 1 << 31 gives the lowest 32-bit value, -2147483648.
    const Case cases[] = {
        {(std::int64_t{1} << 32) + 1, 1},
        {-1, -1},
        {std::int64_t{0xFFFFFFFF}, -1},
        {std::int64_t{1} << 31, std::int64_t{-2147483647} - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // A null address is accepted here; only the three numbers are checked.
        auto signature = CFSocketSignature::New(c.given, c.given, c.given, std::shared_ptr<CFData>());
        EXPECT_EQ(signature->protocolFamily(), c.readBack);
        EXPECT_EQ(signature->socketType(), c.readBack);
        EXPECT_EQ(signature->protocol(), c.readBack);
    }
}

TEST_F(CFSocketSignatureTest, APathSignatureIsOfTheLocalDomain) {
    auto signature = CFSocketSignature::New(fw::Text("/tmp/s"));
    // A path signature gets family 1 and a type and protocol of 0, with the address built by
    // UnixDomainAddress from the same path.
    EXPECT_EQ(signature->protocolFamily(), 1);
    EXPECT_EQ(signature->socketType(), 0);
    EXPECT_EQ(signature->protocol(), 0);
    EXPECT_TRUE(signature->address()->Equals(CFSocket::UnixDomainAddress("/tmp/s")));
}

TEST_F(CFSocketSignatureTest, ASignatureCopiedFromAnothersRecord) {
    auto original = CFSocketSignature::New(fw::Text("/tmp/s"));
    const CFTypeRef data = original->address()->Handle();
    const CFIndex count = cftest::RetainCount(data);
    {
        // Built from the other signature's raw record, the copy gets its own record and its own
        // address wrapper with equal bytes. It retains the shared platform data once and releases
        // it when the copy goes.
        auto copy = CFSocketSignature::New(original->Reference());
        EXPECT_EQ(copy->protocolFamily(), 1);
        EXPECT_EQ(copy->socketType(), 0);
        EXPECT_EQ(copy->protocol(), 0);
        EXPECT_NE(copy->Reference(), original->Reference());
        const auto address = copy->address();
        EXPECT_NE(address, original->address());
        EXPECT_TRUE(address->Equals(original->address()));
        EXPECT_EQ(cftest::RetainCount(data), count + 1) << "the copy holds the address";
    }
    EXPECT_EQ(cftest::RetainCount(data), count);
}

TEST_F(CFSocketSignatureTest, WhatHasNoBlockOrNoAddressRaises) {
    // A signature made with no arguments has no record, so every accessor throws.
    auto empty = CFSocketSignature::New();
    EXPECT_THROW(empty->Reference(), fw::NilObjectException);
    EXPECT_THROW(empty->protocolFamily(), fw::NilObjectException);
    EXPECT_THROW(empty->socketType(), fw::NilObjectException);
    EXPECT_THROW(empty->protocol(), fw::NilObjectException);
    EXPECT_THROW(empty->address(), fw::NilObjectException);

    const ::CFSocketSignature* none = nullptr;
    EXPECT_THROW(CFSocketSignature::New(none), fw::NilObjectException);

    // Both a null address and a wrapper without a reference leave the record's address null, and
    // reading it back throws.
    for (const auto& address : {std::shared_ptr<CFData>(), CFType::Allocate<CFData>()}) {
        auto signature = CFSocketSignature::New(2, 1, 6, address);
        EXPECT_EQ(signature->Reference()->address, nullptr);
        EXPECT_THROW(signature->address(), fw::NilObjectException);
    }
    // A path too long for an address gives an address that holds none.
    auto tooLong = CFSocketSignature::New(fw::Text(std::string(200, 'p')));
    EXPECT_THROW(tooLong->address(), fw::NilObjectException);
}

TEST_F(CFSocketSignatureTest, TheBlockIsInTheMachinesByteOrder) {
    auto signature = CFSocketSignature::New(0x01020304, 0, 0, std::shared_ptr<CFData>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(signature->Reference());
    // The low byte of 0x01020304 comes first on little-endian machines and the high byte on
    // big-endian ones.
    const unsigned char first = std::endian::native == std::endian::little ? 0x04 : 0x01;
    EXPECT_EQ(bytes[0], first);
}

}  // namespace
