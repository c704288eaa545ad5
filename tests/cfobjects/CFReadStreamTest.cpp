/*
 * Tests a read-stream wrapper over an in-memory byte buffer or a file URL. It covers short reads
 * followed by empty reads at the end, how requested lengths are clamped, how the stream pins its
 * buffer's size and lifetime, and how properties, failed opens, double closes and the cached class
 * ID behave. OpenedOver builds and opens a buffer stream for most tests, and FileURL turns a path
 * into a file URL for the file tests.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/RuntimeException.h"
#include "cfobjects/system/CFReadStream.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFNumber.h"
#include "support/TempFolder.h"

namespace {

using CoreFoundation::CFBoolean;
using CoreFoundation::CFNumber;
using CoreFoundation::CFReadStream;
using CoreFoundation::CFStream;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using cftest::BufferOf;
using cftest::CFObjectsTest;

class CFReadStreamTest : public CFObjectsTest {};

// Uses EXPECT rather than ASSERT because googletest's fatal assertions only compile in functions
// returning void. A failed open is still reported, and the stream is returned.
std::shared_ptr<CFReadStream> OpenedOver(const std::string& bytes) {
    auto stream = CFType::New<CFReadStream>(BufferOf(bytes));
    EXPECT_TRUE(stream->Open());
    return stream;
}

std::shared_ptr<CFURL> FileURL(const std::string& path) {
    return CFURL::CreateFromPOSIXPath(fw::Text(path), false);
}

TEST_F(CFReadStreamTest, ReadsGiveShortReadsThenTheEnd) {
    auto stream = OpenedOver("abc");
    EXPECT_EQ(stream->Status(), kCFStreamStatusOpen);
    EXPECT_TRUE(stream->HasDataAvailable());
    struct Step {
        const char* bytes;
        bool atEnd;
    };
    // Over "abc" with a length of 2, reads give "ab", then the short read "c", which does not yet
    // mark the end, then empty reads that do. Repeating the empty read gives the same answer, and
    // the text is prefilled each time to show that Read replaces it rather than appending.
    for (const Step& step : {Step{"ab", false}, Step{"c", false}, Step{"", true}, Step{"", true}}) {
        SCOPED_TRACE(step.bytes);
        fw::Text text("left over");
        EXPECT_TRUE(stream->Read(2, text));
        EXPECT_EQ(text.Bytes(), step.bytes);
        EXPECT_EQ(stream->IsAtEnd(), step.atEnd);
    }
    EXPECT_FALSE(stream->HasDataAvailable());
    EXPECT_TRUE(stream->IsOpen()) << "a stream at its end is still open";
}

TEST_F(CFReadStreamTest, BytesComeBackUnchangedWithoutAnEncoding) {
    // Includes a zero byte and bytes that are not valid UTF-8; the explicit length of 5 keeps the
    // embedded zero in the string.
    const std::string bytes("\xff\xfe\0\x80z", 5);
    auto stream = OpenedOver(bytes);
    fw::Text text;
    ASSERT_TRUE(stream->Read(100, text));
    EXPECT_EQ(text.Bytes(), bytes);
    EXPECT_FALSE(text.Encoding().has_value());
}

TEST_F(CFReadStreamTest, LengthsBelowOneReadOneByteAndHugeOnesAreCapped) {
    struct Case {
        std::int64_t asked;
        std::int64_t expected;
    };
    const std::int64_t cap = CFReadStream::kMaximumReadLength;
    // Zero, negative values and the minimum 64-bit value each read one byte, while the maximum and
    // cap + 1 are clamped to kMaximumReadLength.
    const Case cases[] = {
        {0, 1},
        {-1, 1},
        {std::numeric_limits<std::int64_t>::min(), 1},
        {std::numeric_limits<std::int64_t>::max(), cap},
        {cap + 1, cap},
    };
    // Ten bytes more than the cap, so a clamped read is limited by the cap and not by the data.
    const std::string bytes(static_cast<std::size_t>(cap) + 10, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto stream = OpenedOver(bytes);
        fw::Text text;
        ASSERT_TRUE(stream->Read(c.asked, text));
        EXPECT_EQ(text.ByteLength(), c.expected);
    }
}

TEST_F(CFReadStreamTest, TheStreamKeepsItsBufferAndItsSize) {
    auto buffer = BufferOf("abcdef");
    std::weak_ptr<fw::ByteBuffer> watched = buffer;
    auto stream = CFType::New<CFReadStream>(buffer);
    ASSERT_TRUE(stream->Open());
    fw::Text text;
    ASSERT_TRUE(stream->Read(2, text));

    // While a stream holds the buffer, both shrinking and growing throw, and the size stays at 6.
    EXPECT_THROW(buffer->SetSize(1), fw::RuntimeException);
    EXPECT_THROW(buffer->SetSize(4096), fw::RuntimeException);
    EXPECT_EQ(buffer->Size(), 6);
    buffer.reset();  // the stream's the only holder now
    EXPECT_FALSE(watched.expired());
    // Reading resumes after the two bytes read earlier, so Read(10) returns only the four that are
    // left, "cdef".
    ASSERT_TRUE(stream->Read(10, text));
    EXPECT_EQ(text.Bytes(), "cdef");

    stream.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(CFReadStreamTest, ABufferIsFreeToResizeOnceNoStreamHoldsIt) {
    auto buffer = BufferOf("abc");
    // The temporary stream is destroyed at the end of this statement, which releases its hold, so
    // the resize below succeeds.
    CFType::New<CFReadStream>(buffer);
    buffer->SetSize(8);
    EXPECT_EQ(buffer->Size(), 8);
}

TEST_F(CFReadStreamTest, WithoutThePlatformsNullAllocatorNoStreamIsMade) {
    // The platform would otherwise free the buffer's bytes itself.
    fw::FunctionLoader::Hide("kCFAllocatorNull");
    // With the allocator's symbol hidden, New still returns a wrapper, but one without a platform
    // stream.
    auto stream = CFType::New<CFReadStream>(BufferOf("abc"));
    EXPECT_FALSE(stream->HoldsReference());
}

TEST_F(CFReadStreamTest, NilArgumentsRaise) {
    EXPECT_THROW(CFType::New<CFReadStream>(std::shared_ptr<fw::ByteBuffer>()), fw::NilObjectException);
    EXPECT_THROW(CFType::New<CFReadStream>(std::shared_ptr<CFURL>()), fw::NilObjectException);
    auto stream = OpenedOver("abc");
    EXPECT_THROW(stream->SetProperty(CFStream::kPropertyFileCurrentOffset(), nullptr), fw::NilObjectException);
}

TEST_F(CFReadStreamTest, FilesAreReadFromTheirOffset) {
    testsupport::TempFolder folder;
    auto stream = CFType::New<CFReadStream>(FileURL(folder.Write("f.bin", "0123456789")));
    ASSERT_TRUE(stream->HoldsReference());
    {
        // The offset is set before Open. Reading two bytes from offset 7 of "0123456789" gives
        // "78" and moves the offset to 9.
        std::int64_t seven = 7;
        auto number = std::dynamic_pointer_cast<CFNumber>(CFType::NewObject(
            ::CFNumberCreate(nullptr, kCFNumberSInt64Type, &seven), CoreFoundation::HasOwnership(true), 0));
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(stream->SetProperty(CFStream::kPropertyFileCurrentOffset(), number));
        EXPECT_EQ(number->RefCount(), 1) << "the value's wrapper keeps its own reference only";
    }
    ASSERT_TRUE(stream->Open());
    fw::Text text;
    ASSERT_TRUE(stream->Read(2, text));
    EXPECT_EQ(text.Bytes(), "78");
    // The same property is read back by its key name as a string, as well as through the constant
    // getter used above.
    auto now = std::dynamic_pointer_cast<CFNumber>(stream->GetProperty("kCFStreamPropertyFileCurrentOffset"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Int64Value(), 9);
    EXPECT_EQ(now->RefCount(), 1);

    // An unknown key yields a non-null wrapper that holds no value, and setting that key reports
    // false.
    auto unknown = stream->GetProperty("kCFStreamPropertyNoSuchThing");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->HoldsReference());
    EXPECT_FALSE(stream->SetProperty("kCFStreamPropertyNoSuchThing", CFBoolean::GetTrue()));
}

TEST_F(CFReadStreamTest, AMissingFileFailsToOpen) {
    testsupport::TempFolder folder;
    auto stream = CFType::New<CFReadStream>(FileURL(folder / "missing.txt"));
    ASSERT_TRUE(stream->HoldsReference());
    // The failed open leaves the stream in its error status, which counts as both at end and in
    // error but not as open; Read then fails and still clears the text it was given.
    EXPECT_FALSE(stream->Open());
    EXPECT_TRUE(stream->HadError());
    EXPECT_TRUE(stream->IsAtEnd());
    EXPECT_FALSE(stream->IsOpen());
    fw::Text text("left over");
    EXPECT_FALSE(stream->Read(4, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(CFReadStreamTest, URLsThatNameNoFileMakeNoStream) {
    // Neither a non-file URL nor a URL wrapper without a reference leads to a platform stream.
    for (const auto& url : {CFType::New<CFURL>(nullptr, "http://example.com/a.txt"), CFType::Allocate<CFURL>()}) {
        auto stream = CFType::New<CFReadStream>(url);
        EXPECT_FALSE(stream->HoldsReference());
    }
}

TEST_F(CFReadStreamTest, ClosingTwiceClosesNothingTwice) {
    auto stream = OpenedOver("abc");
    stream->Close();
    EXPECT_EQ(stream->Status(), kCFStreamStatusClosed);
    EXPECT_TRUE(stream->HoldsReference()) << "the wrapper keeps its reference";
    // A second Close changes nothing, and a closed stream can neither be read nor opened again.
    stream->Close();
    EXPECT_EQ(stream->Status(), kCFStreamStatusClosed);
    fw::Text text;
    EXPECT_FALSE(stream->Read(1, text));
    EXPECT_FALSE(stream->Open());
}

TEST_F(CFReadStreamTest, ClassIDIsAskedOnce) {
    EXPECT_EQ(CFReadStream::ClassID(), ::CFReadStreamGetTypeID());
    ::TVCFResetCallCounts();
    CFReadStream::ClassID();
    OpenedOver("a");
    EXPECT_EQ(::TVCFCallCount("CFReadStreamGetTypeID"), 0);
}

}  // namespace
