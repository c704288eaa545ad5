/*
 * Exercises fw::ByteBuffer through its public calls: zero-filled creation and resizing, size
 * locks, typed values in both byte orders, refusal of any access outside the bytes, text copying
 * and sharing between holders. Expected bytes are written as spaced hexadecimal and turned into
 * bytes with Bytes, while actual bytes go back through Spaced, so a mismatch prints as readable
 * hex. Contents is the whole-buffer view that the checks compare against.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ByteText.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/RuntimeException.h"

using fw::ByteBuffer;
using fwtest::Bytes;
using fwtest::Spaced;

namespace {

// Copies exactly Size() bytes from Data(), so embedded zero bytes stay in the string and a
// comparison covers the whole buffer.
std::string Contents(const ByteBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), static_cast<std::size_t>(b.Size()));
}

}  // namespace

TEST(ByteBufferSize, NewBuffersAreZeroFilled) {
    // Zero is included: even an empty buffer must give a non-null Data() and read back as empty.
    for (std::int64_t size : {0, 1, 7, 4096}) {
        SCOPED_TRACE(size);
        const ByteBuffer b(size);
        EXPECT_EQ(b.Size(), size);
        EXPECT_NE(b.Data(), nullptr);
        EXPECT_EQ(Contents(b), std::string(static_cast<std::size_t>(size), '\0'));
    }
    EXPECT_THROW(ByteBuffer(-1), fw::OutOfBoundsException);
}

// While any SizeLock exists, SetSize to another size throws RuntimeException and leaves Size and
// Data unchanged; setting the current size is still allowed.
TEST(ByteBufferSize, ASizeLockKeepsTheBytesWhereTheyAre) {
    auto buffer = ByteBuffer::Create(4);
    buffer->SetStringValue(0, "abcd");
    const std::uint8_t* bytes = buffer->Data();
    {
        ByteBuffer::SizeLock first(buffer);
        ByteBuffer::SizeLock second(buffer);
        for (std::int64_t size : {0, 3, 8}) {
            SCOPED_TRACE(size);
            EXPECT_THROW(buffer->SetSize(size), fw::RuntimeException);
            EXPECT_EQ(buffer->Size(), 4);
            EXPECT_EQ(buffer->Data(), bytes);
        }
        buffer->SetSize(4);  // no change, nothing moves
        ByteBuffer::SizeLock moved(std::move(first));
        // With two locks, and then one of them moved, resetting the moved-from lock and the second
        // lock must not release the buffer; only the end of moved at the brace does.
        first = ByteBuffer::SizeLock();
        second = ByteBuffer::SizeLock();
        EXPECT_THROW(buffer->SetSize(8), fw::RuntimeException) << "the moved lock still holds it";
    }
    buffer->SetSize(8);
    EXPECT_EQ(Contents(*buffer), std::string("abcd\0\0\0\0", 8));

    // The lock keeps the buffer alive.
    std::weak_ptr<ByteBuffer> watched;
    // keeper outlives the only shared_ptr from the inner block and keeps the buffer alive until it
    // is reset.
    ByteBuffer::SizeLock keeper;
    {
        auto held = ByteBuffer::Create(1);
        watched = held;
        keeper = ByteBuffer::SizeLock(held);
    }
    EXPECT_FALSE(watched.expired());
    keeper = ByteBuffer::SizeLock();
    EXPECT_TRUE(watched.expired());
}

TEST(ByteBufferSize, ResizingKeepsBytesAndZeroFillsGrowth) {
    struct Case {
        std::int64_t from, to;
    };
    for (const auto& c : std::vector<Case>{{3, 8}, {8, 3}, {0, 5}, {5, 0}, {1024, 65536}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        ByteBuffer b(c.from);
        // Each byte gets i % 251 + 1, a value from 1 to 251 and never zero, so kept bytes differ
        // from zero fill; byte 300, for example, holds 50.
        for (std::int64_t i = 0; i < c.from; ++i) b.SetUInt8Value(i, static_cast<std::uint8_t>(i % 251 + 1));
        b.SetSize(c.to);
        ASSERT_EQ(b.Size(), c.to);
        for (std::int64_t i = 0; i < c.to; ++i)
            ASSERT_EQ(b.UInt8Value(i), i < c.from ? i % 251 + 1 : 0) << "at " << i;
    }
}

// Writes, a same-size SetSize and a byte-order change must all leave the storage at the same
// address.
TEST(ByteBufferSize, AddressIsStableWhileTheSizeStays) {
    ByteBuffer b(16);
    const std::uint8_t* before = b.Data();
    b.SetInt64Value(0, 7);
    b.SetDoubleValue(8, 1.5);
    b.SetSize(16);
    b.SetLittleEndian(false);
    EXPECT_EQ(b.Data(), before);
}

TEST(ByteBufferAccess, TypedValuesInBothByteOrders) {
    // Each write, and the bytes it leaves in little-endian order; big-endian
    // order leaves them reversed.
    struct Case {
        const char* name;
        int width;
        std::function<void(ByteBuffer&, std::int64_t)> write;
        std::function<bool(const ByteBuffer&, std::int64_t)> readsBack;
        const char* littleEndianBytes;
    };
    // For example SetInt32Value(o, 0x01020304) must leave 04 03 02 01 at o in little-endian order
    // and 01 02 03 04 in big-endian order; offset 3 is unaligned, and the 12-byte buffer still
    // holds an 8-byte value there, in bytes 3 to 10.
    const std::vector<Case> cases = {
        {"int8", 1, [](ByteBuffer& b, std::int64_t o) { b.SetInt8Value(o, -2); },
         [](const ByteBuffer& b, std::int64_t o) { return b.Int8Value(o) == -2 && b.UInt8Value(o) == 0xFE; }, "FE"},
        {"int32", 4, [](ByteBuffer& b, std::int64_t o) { b.SetInt32Value(o, 0x01020304); },
         [](const ByteBuffer& b, std::int64_t o) { return b.Int32Value(o) == 0x01020304; }, "04 03 02 01"},
        {"negative int32", 4, [](ByteBuffer& b, std::int64_t o) { b.SetInt32Value(o, -2); },
         [](const ByteBuffer& b, std::int64_t o) { return b.Int32Value(o) == -2 && b.UInt32Value(o) == 0xFFFFFFFEu; },
         "FE FF FF FF"},
        {"uint32", 4, [](ByteBuffer& b, std::int64_t o) { b.SetUInt32Value(o, 0xDEADBEEFu); },
         [](const ByteBuffer& b, std::int64_t o) { return b.UInt32Value(o) == 0xDEADBEEFu; }, "EF BE AD DE"},
        {"int64", 8, [](ByteBuffer& b, std::int64_t o) { b.SetInt64Value(o, -0x0102030405060708LL); },
         [](const ByteBuffer& b, std::int64_t o) { return b.Int64Value(o) == -0x0102030405060708LL; },
         "F8 F8 F9 FA FB FC FD FE"},
        {"uint64", 8, [](ByteBuffer& b, std::int64_t o) { b.SetUInt64Value(o, 0x8000000000000001ULL); },
         [](const ByteBuffer& b, std::int64_t o) { return b.UInt64Value(o) == 0x8000000000000001ULL; },
         "01 00 00 00 00 00 00 80"},
        {"double", 8, [](ByteBuffer& b, std::int64_t o) { b.SetDoubleValue(o, 1.0); },
         [](const ByteBuffer& b, std::int64_t o) { return b.DoubleValue(o) == 1.0; }, "00 00 00 00 00 00 F0 3F"},
        {"single", 4, [](ByteBuffer& b, std::int64_t o) { b.SetSingleValue(o, -2.5f); },
         [](const ByteBuffer& b, std::int64_t o) { return b.SingleValue(o) == -2.5f; }, "00 00 20 C0"},
    };
    for (const auto& c : cases) {
        for (bool little : {true, false}) {
            for (std::int64_t offset : {0, 3}) {  // aligned and not
                SCOPED_TRACE(std::string(c.name) + (little ? " little" : " big") + " at " + std::to_string(offset));
                ByteBuffer b(12);
                b.SetLittleEndian(little);
                c.write(b, offset);
                EXPECT_TRUE(c.readsBack(b, offset));
                std::string expected = Bytes(c.littleEndianBytes);
                if (!little) expected = std::string(expected.rbegin(), expected.rend());
                EXPECT_EQ(Spaced(Contents(b).substr(static_cast<std::size_t>(offset), c.width)), Spaced(expected));
                // Nothing outside the value was touched.
                std::string rest = Contents(b);
                rest.erase(static_cast<std::size_t>(offset), static_cast<std::size_t>(c.width));
                EXPECT_EQ(rest, std::string(12 - c.width, '\0'));
            }
        }
    }
}

// Pointers keep the machine's layout whatever SetLittleEndian says: the raw bytes at offset 16,
// copied into a void*, equal the stored address in both settings.
TEST(ByteBufferAccess, PointersUseTheMachineOrder) {
    int target = 0;
    for (bool little : {true, false}) {
        ByteBuffer b(24);
        b.SetLittleEndian(little);
        b.SetPtrValue(16, &target);
        EXPECT_EQ(b.PtrValue(16), &target);
        void* raw = nullptr;
        std::memcpy(&raw, b.Data() + 16, sizeof raw);
        EXPECT_EQ(raw, &target);
    }
}

TEST(ByteBufferAccess, AccessOutsideTheBufferIsRefused) {
    ByteBuffer b(8);
    struct Case {
        const char* name;
        std::function<void()> access;
    };
    // The end is exclusive: a byte at offset 8 of an 8-byte buffer fails, Int32Value(5) needs
    // bytes 5 to 8, and StringValue(6, 3) needs bytes 6 to 8. The huge offset makes offset plus
    // width exceed the int64 range, so the bounds check must not wrap around and pass.
    const std::vector<Case> cases = {
        {"negative offset", [&] { (void)b.UInt8Value(-1); }},
        {"byte at the end", [&] { (void)b.UInt8Value(8); }},
        {"int32 across the end", [&] { (void)b.Int32Value(5); }},
        {"int64 write across the end", [&] { b.SetInt64Value(1, 0); }},
        {"double past the end", [&] { (void)b.DoubleValue(100); }},
        {"pointer across the end", [&] { (void)b.PtrValue(4); }},
        {"huge offset", [&] { (void)b.Int32Value(std::numeric_limits<std::int64_t>::max() - 1); }},
        {"string too long", [&] { (void)b.StringValue(6, 3); }},
        {"string negative length", [&] { (void)b.StringValue(0, -1); }},
        {"text written across the end", [&] { b.SetStringValue(6, "abc"); }},
        {"C string past the end", [&] { (void)b.CString(9); }},
        {"negative size", [&] { b.SetSize(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.access(), fw::OutOfBoundsException);
    }
    // None of the refused writes left a byte behind.
    EXPECT_EQ(Contents(b), std::string(8, '\0'));
    EXPECT_EQ(b.Int64Value(0), 0);  // the last whole value still reads
}

TEST(ByteBufferText, CStringsAndTextBytes) {
    auto b = ByteBuffer::FromText(fw::Text::FromBytes(std::string("abc\0de", 6)));
    EXPECT_EQ(b->Size(), 6);
    struct Case {
        std::int64_t offset;
        const char* text;
    };
    // CString reads up to the first zero byte or the buffer's end: offset 3 sits on the zero and
    // gives empty text, offset 4 stops at the buffer's end without a terminator, and offset 6,
    // equal to Size, gives empty text instead of throwing.
    for (const auto& c : std::vector<Case>{{0, "abc"}, {1, "bc"}, {3, ""}, {4, "de"}, {6, ""}}) {
        SCOPED_TRACE(c.offset);
        const fw::Text t = b->CString(c.offset);
        EXPECT_EQ(t.Bytes(), c.text);
        EXPECT_FALSE(t.Encoding().has_value());
    }

    // A text's bytes go in unchanged, in its own encoding, with no terminator.
    const fw::Text utf16 = fw::Text::FromBytes(Bytes("61 00 E9 00"), fw::TextEncoding::UTF16LE());
    auto fromText = ByteBuffer::FromText(utf16);
    EXPECT_EQ(Spaced(Contents(*fromText)), "61 00 E9 00");
    EXPECT_EQ(ByteBuffer::FromText(fw::Text())->Size(), 0);

    ByteBuffer c(5);
    // Byte 4 stays zero because SetStringValue writes only the text's bytes, with no terminator.
    c.SetStringValue(1, "xyz");
    EXPECT_EQ(Spaced(Contents(c)), "00 78 79 7A 00");
    EXPECT_EQ(c.StringValue(1, 3).Bytes(), "xyz");
}

// Create returns a shared_ptr, so both holders reach one object and see the same writes, size and
// Data address.
TEST(ByteBufferSharing, HoldersSeeTheSameBytes) {
    auto first = ByteBuffer::Create(4);
    std::shared_ptr<ByteBuffer> second = first;
    first->SetInt32Value(0, 0x11223344);
    EXPECT_EQ(second->Int32Value(0), 0x11223344);
    second->SetSize(8);
    EXPECT_EQ(first->Size(), 8);
    EXPECT_EQ(first->Data(), second->Data());
    EXPECT_EQ(first->Int32Value(0), 0x11223344);
}
