// Read and write streams over memory and files: statuses, transfers, the
// end of a stream, properties matched by their text, and failures.
#include "CFTestSupport.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using StreamTest = CFTest;

// The stream reads the string's storage in place, and kCFAllocatorNull as the bytes' deallocator
// means the stream never frees them, so `bytes` must outlive the returned stream.
CFOwned<CFReadStreamRef> memoryReader(const std::string& bytes) {
    return CFOwned<CFReadStreamRef>(CFReadStreamCreateWithBytesNoCopy(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()), kCFAllocatorNull));
}

// The stream writes straight into the vector's storage, and its capacity is the vector's size at
// this call, so the vector must not be resized or destroyed while the stream lives. An empty
// vector gives a capacity of 0, which the creation test shows is accepted even with a null
// pointer.
CFOwned<CFWriteStreamRef> memoryWriter(std::vector<UInt8>& buffer) {
    return CFOwned<CFWriteStreamRef>(
        CFWriteStreamCreateWithBuffer(nullptr, buffer.data(), static_cast<CFIndex>(buffer.size())));
}

CFOwned<CFURLRef> fileURL(const std::string& path) {
    // The path is taken POSIX-style and marked as not a directory.
    return CFOwned<CFURLRef>(
        CFURLCreateWithFileSystemPath(nullptr, makeString(path).get(), kCFURLPOSIXPathStyle, false));
}

// One read of at most `length` bytes: the bytes, or "<count>" for a count of
// 0 or less.
std::string readOnce(CFReadStreamRef stream, CFIndex length) {
    // The extra byte keeps the buffer non-empty when `length` is 0. For -1 the size_t conversion
    // wraps and adding 1 gives an empty buffer, and the read is then expected to be refused with
    // -1.
    std::vector<UInt8> buffer(static_cast<size_t>(length) + 1);
    const CFIndex count = CFReadStreamRead(stream, buffer.data(), length);
    // Folding 0 and -1 into "<0>" and "<-1>" lets one EXPECT_EQ tell the end of the stream and a
    // refused read apart from real bytes.
    if (count <= 0) return "<" + std::to_string(count) + ">";
    // Only `count` bytes are copied, by iterator range, so zero bytes inside the data survive.
    return std::string(buffer.begin(), buffer.begin() + count);
}

CFIndex writeText(CFWriteStreamRef stream, const std::string& text) {
    return CFWriteStreamWrite(stream, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// This returns -1 for a null value, a value that is no CFNumber, or one that cannot be read as
// SInt64. The offsets the tests expect are never negative, so -1 always means the property was not
// answered.
SInt64 numberValue(CFTypeRef number) {
    SInt64 value = -1;
    if (!number || CFGetTypeID(number) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value)) {
        return -1;
    }
    return value;
}

CFOwned<CFNumberRef> number(SInt64 value) {
    // The owner is usually a temporary inside a SetProperty call, so its `.get()` stays valid
    // until the end of that full expression.
    return CFOwned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

TEST_F(StreamTest, TheTwoKindsAreTypesOfTheirOwn) {
    const std::string bytes = "x";
    std::vector<UInt8> buffer(1);
    auto reader = memoryReader(bytes);
    auto writer = memoryWriter(buffer);
    EXPECT_EQ(CFGetTypeID(reader.get()), CFReadStreamGetTypeID());
    EXPECT_EQ(CFGetTypeID(writer.get()), CFWriteStreamGetTypeID());
    EXPECT_NE(CFReadStreamGetTypeID(), CFWriteStreamGetTypeID());
    // A stream of the other kind is answered as no stream at all.
    EXPECT_FALSE(CFReadStreamOpen(reinterpret_cast<CFReadStreamRef>(writer.get())));
    // The refused Open left the writer untouched, so it is still not open.
    EXPECT_EQ(CFWriteStreamGetStatus(writer.get()), kCFStreamStatusNotOpen);
}

TEST_F(StreamTest, CreationArguments) {
    const UInt8 three[] = {1, 2, 3};
    UInt8 room[3] = {};
    // Null bytes are accepted only with a length of 0. A negative length or an allocator that
    // allocates nothing gives no stream, and the writer follows the same rules.
    EXPECT_NE(CFOwned<CFReadStreamRef>(CFReadStreamCreateWithBytesNoCopy(nullptr, nullptr, 0, kCFAllocatorNull)),
              nullptr);
    EXPECT_EQ(CFReadStreamCreateWithBytesNoCopy(nullptr, nullptr, 3, kCFAllocatorNull), nullptr);
    EXPECT_EQ(CFReadStreamCreateWithBytesNoCopy(nullptr, three, -1, kCFAllocatorNull), nullptr);
    EXPECT_EQ(CFReadStreamCreateWithBytesNoCopy(kCFAllocatorNull, three, 3, kCFAllocatorNull), nullptr);
    EXPECT_NE(CFOwned<CFWriteStreamRef>(CFWriteStreamCreateWithBuffer(nullptr, nullptr, 0)), nullptr);
    EXPECT_EQ(CFWriteStreamCreateWithBuffer(nullptr, nullptr, 3), nullptr);
    EXPECT_EQ(CFWriteStreamCreateWithBuffer(nullptr, room, -1), nullptr);
    EXPECT_EQ(CFWriteStreamCreateWithBuffer(kCFAllocatorNull, room, 3), nullptr);

    // Only a "file:" URL names a file.
    const CFStringRef texts[] = {CFSTR("http://example.com/a.txt"), CFSTR("a.txt")};
    // Neither a web URL nor a relative URL with no scheme gives a stream in either direction.
    for (CFStringRef text : texts) {
        CFOwned<CFURLRef> url(CFURLCreateWithString(nullptr, text, nullptr));
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(CFReadStreamCreateWithFile(nullptr, url.get()), nullptr);
        EXPECT_EQ(CFWriteStreamCreateWithFile(nullptr, url.get()), nullptr);
    }
    EXPECT_EQ(CFReadStreamCreateWithFile(nullptr, nullptr), nullptr);
    EXPECT_EQ(CFWriteStreamCreateWithFile(nullptr, nullptr), nullptr);
}

TEST_F(StreamTest, ReadingMemoryGivesShortReadsThenTheEnd) {
    // The string is built with an explicit length of 4 because the embedded zero byte would
    // otherwise end it after "a\xff".
    const std::string bytes("a\xff\0c", 4);  // bytes of no text encoding, a zero among them
    auto stream = memoryReader(bytes);
    // Reading before Open is refused with -1, not 0, so it cannot be mistaken for the end.
    EXPECT_EQ(readOnce(stream.get(), 2), "<-1>") << "not open yet";
    ASSERT_TRUE(CFReadStreamOpen(stream.get()));
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusOpen);
    EXPECT_TRUE(CFReadStreamHasBytesAvailable(stream.get()));
    // A zero-length read returns 0 yet leaves the status Open; only running out of bytes reaches
    // AtEnd.
    EXPECT_EQ(readOnce(stream.get(), 0), "<0>") << "nothing asked, nothing read";
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusOpen);
    // This is a short read: 3 of the 4 bytes, the 0xff and the zero included.
    EXPECT_EQ(readOnce(stream.get(), 3), std::string("a\xff\0", 3));
    // Asking for 3 again gives only the 1 byte left.
    EXPECT_EQ(readOnce(stream.get(), 3), "c");
    // No bytes are reported available once the last byte is taken, before any read has returned 0.
    EXPECT_FALSE(CFReadStreamHasBytesAvailable(stream.get()));
    EXPECT_EQ(readOnce(stream.get(), 3), "<0>");
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusAtEnd);
    // At the end, every further read keeps returning 0, while a negative length is still refused
    // with -1.
    EXPECT_EQ(readOnce(stream.get(), 3), "<0>");
    EXPECT_EQ(readOnce(stream.get(), -1), "<-1>");
    EXPECT_FALSE(CFReadStreamOpen(stream.get())) << "opened once only";
    CFReadStreamClose(stream.get());
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusClosed);
    // After Close a read is refused with -1 again, as before Open.
    EXPECT_EQ(readOnce(stream.get(), 3), "<-1>");
    // A second Close changes nothing, and closing or reaching the end leaves the error domain at
    // 0.
    CFReadStreamClose(stream.get());
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusClosed);
    EXPECT_EQ(CFReadStreamGetError(stream.get()).domain, 0);
}

TEST_F(StreamTest, ReadStreamFreesItsBytesWithTheAllocatorGiven) {
    // The sanitizer build reports the bytes as leaked if they are not freed.
    auto* bytes = static_cast<UInt8*>(std::malloc(3));
    std::memcpy(bytes, "abc", 3);
    // kCFAllocatorMalloc as the deallocator hands the malloc'd bytes to the stream; CFOwned
    // releases the stream at the end of the test, and that is when they must be freed.
    CFOwned<CFReadStreamRef> stream(CFReadStreamCreateWithBytesNoCopy(nullptr, bytes, 3, kCFAllocatorMalloc));
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(CFReadStreamOpen(stream.get()));
    EXPECT_EQ(readOnce(stream.get(), 3), "abc");
}

TEST_F(StreamTest, WritingMemoryStopsAtAFullBuffer) {
    // Prefilling with '.' makes any byte the stream did not write visible in the final comparison.
    std::vector<UInt8> buffer(4, '.');
    auto stream = memoryWriter(buffer);
    EXPECT_EQ(writeText(stream.get(), "ab"), -1) << "not open yet";
    ASSERT_TRUE(CFWriteStreamOpen(stream.get()));
    EXPECT_TRUE(CFWriteStreamCanAcceptBytes(stream.get()));
    EXPECT_EQ(writeText(stream.get(), ""), 0);
    EXPECT_EQ(writeText(stream.get(), "ab"), 2);
    EXPECT_EQ(CFWriteStreamGetStatus(stream.get()), kCFStreamStatusOpen);
    // Only 2 of the 4 bytes fit ("cd"); the write returns that count and the full buffer moves the
    // status to AtEnd.
    EXPECT_EQ(writeText(stream.get(), "cdef"), 2);
    EXPECT_EQ(CFWriteStreamGetStatus(stream.get()), kCFStreamStatusAtEnd);
    EXPECT_FALSE(CFWriteStreamCanAcceptBytes(stream.get()));
    // Writing to a full buffer gives 0, not the -1 of a stream that is not open.
    EXPECT_EQ(writeText(stream.get(), "g"), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "abcd");

    std::vector<UInt8> none;
    auto empty = memoryWriter(none);
    ASSERT_TRUE(CFWriteStreamOpen(empty.get()));
    EXPECT_EQ(CFWriteStreamGetStatus(empty.get()), kCFStreamStatusAtEnd) << "a buffer of no bytes is full";
}

TEST_F(StreamTest, FilesAreReadAndWritten) {
    testsupport::TempFolder folder;
    const std::string path = folder.Write("f.txt", "old contents");
    {
        auto url = fileURL(path);
        CFOwned<CFWriteStreamRef> stream(CFWriteStreamCreateWithFile(nullptr, url.get()));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(testsupport::FileBytes(path), "old contents") << "nothing happens before Open";
        ASSERT_TRUE(CFWriteStreamOpen(stream.get()));
        EXPECT_EQ(testsupport::FileBytes(path), "") << "opening truncates";
        EXPECT_TRUE(CFWriteStreamCanAcceptBytes(stream.get()));
        // A zero byte and 0xfe are written as raw bytes, all 5 of them.
        EXPECT_EQ(writeText(stream.get(), std::string("new\0\xfe", 5)), 5);
        CFWriteStreamClose(stream.get());
        CFWriteStreamClose(stream.get());
        // A write after Close is refused with -1, even after a repeated Close.
        EXPECT_EQ(writeText(stream.get(), "x"), -1);
    }
    EXPECT_EQ(testsupport::FileBytes(path), std::string("new\0\xfe", 5));

    auto url = fileURL(path);
    CFOwned<CFReadStreamRef> stream(CFReadStreamCreateWithFile(nullptr, url.get()));
    ASSERT_TRUE(CFReadStreamOpen(stream.get()));
    EXPECT_TRUE(CFReadStreamHasBytesAvailable(stream.get()));
    // Asking for 4 of the 5 bytes gives them with the zero kept; the next read gives the single
    // byte left, then 0.
    EXPECT_EQ(readOnce(stream.get(), 4), std::string("new\0", 4));
    EXPECT_EQ(readOnce(stream.get(), 4), "\xfe");
    EXPECT_EQ(readOnce(stream.get(), 4), "<0>");
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusAtEnd);
}

TEST_F(StreamTest, AppendingIsAskedBeforeOpening) {
    testsupport::TempFolder folder;
    struct Case {
        const char* name;
        CFBooleanRef append;  // set before Open; nullptr: not set
        const char* expected;
    };
    const Case cases[] = {
        {"not asked", nullptr, "new"},
        {"asked", kCFBooleanTrue, "old+new"},
        {"asked not to", kCFBooleanFalse, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the file to "old+", so any leftover text in the result can only come
        // from appending.
        const std::string path = folder.Write("f.txt", "old+");
        auto url = fileURL(path);
        CFOwned<CFWriteStreamRef> stream(CFWriteStreamCreateWithFile(nullptr, url.get()));
        // In the "not asked" case the property is never set, so the default behavior is what gets
        // checked.
        if (c.append) {
            EXPECT_TRUE(CFWriteStreamSetProperty(stream.get(), kCFStreamPropertyAppendToFile, c.append));
        }
        ASSERT_TRUE(CFWriteStreamOpen(stream.get()));
        // Once the stream is open the property is refused, even when the value would change
        // nothing.
        EXPECT_FALSE(CFWriteStreamSetProperty(stream.get(), kCFStreamPropertyAppendToFile, kCFBooleanFalse))
            << "too late once open";
        EXPECT_EQ(writeText(stream.get(), "new"), 3);
        CFWriteStreamClose(stream.get());
        EXPECT_EQ(testsupport::FileBytes(path), c.expected);
    }
}

TEST_F(StreamTest, FileOffsetIsReadAndSet) {
    testsupport::TempFolder folder;
    auto url = fileURL(folder.Write("f.txt", "0123456789"));
    CFOwned<CFReadStreamRef> stream(CFReadStreamCreateWithFile(nullptr, url.get()));
    // Before Open the offset can be read and is 0.
    CFOwned<CFTypeRef> before(CFReadStreamCopyProperty(stream.get(), kCFStreamPropertyFileCurrentOffset));
    EXPECT_EQ(numberValue(before.get()), 0);
    EXPECT_TRUE(CFReadStreamSetProperty(stream.get(), kCFStreamPropertyFileCurrentOffset, number(7).get()))
        << "where Open puts the file";
    // A negative offset and a value that is no number are both refused, and the 7 set above is
    // kept.
    EXPECT_FALSE(CFReadStreamSetProperty(stream.get(), kCFStreamPropertyFileCurrentOffset, number(-1).get()));
    EXPECT_FALSE(CFReadStreamSetProperty(stream.get(), kCFStreamPropertyFileCurrentOffset, kCFBooleanTrue));
    ASSERT_TRUE(CFReadStreamOpen(stream.get()));
    // Open started at offset 7, so the read gives "78" and leaves the offset at 7 + 2 = 9.
    EXPECT_EQ(readOnce(stream.get(), 2), "78");
    CFOwned<CFTypeRef> after(CFReadStreamCopyProperty(stream.get(), kCFStreamPropertyFileCurrentOffset));
    EXPECT_EQ(numberValue(after.get()), 9);
    // Setting the offset while open moves the read position: the next read starts at 1 and gives
    // "12".
    EXPECT_TRUE(CFReadStreamSetProperty(stream.get(), kCFStreamPropertyFileCurrentOffset, number(1).get()));
    EXPECT_EQ(readOnce(stream.get(), 2), "12");
    CFReadStreamClose(stream.get());
    // After Close the offset is no longer answered.
    EXPECT_EQ(CFReadStreamCopyProperty(stream.get(), kCFStreamPropertyFileCurrentOffset), nullptr);
}

TEST_F(StreamTest, PropertyNamesAreMatchedByTheirText) {
    testsupport::TempFolder folder;
    auto url = fileURL(folder.Write("f.txt", "abc"));
    CFOwned<CFReadStreamRef> stream(CFReadStreamCreateWithFile(nullptr, url.get()));
    ASSERT_TRUE(CFReadStreamOpen(stream.get()));
    // makeString gives a separate string object with the same characters; the test relies on the
    // key's text being its own name. The next line makes sure the two are not the same pointer, so
    // a match can only come from comparing text.
    CFOwned<CFStringRef> sameText = makeString("kCFStreamPropertyFileCurrentOffset");
    ASSERT_NE(sameText.get(), kCFStreamPropertyFileCurrentOffset);
    CFOwned<CFTypeRef> offset(CFReadStreamCopyProperty(stream.get(), sameText.get()));
    // The offset of a freshly opened file that has not been read is 0.
    EXPECT_EQ(numberValue(offset.get()), 0);

    CFOwned<CFStringRef> unknown = makeString("kCFStreamPropertyNoSuchThing");
    EXPECT_EQ(CFReadStreamCopyProperty(stream.get(), unknown.get()), nullptr);
    EXPECT_FALSE(CFReadStreamSetProperty(stream.get(), unknown.get(), kCFBooleanTrue));
    // A null key is not answered, and a null value is refused for a known key.
    EXPECT_EQ(CFReadStreamCopyProperty(stream.get(), nullptr), nullptr);
    EXPECT_FALSE(CFReadStreamSetProperty(stream.get(), kCFStreamPropertyFileCurrentOffset, nullptr))
        << "no value";
    // Keys of other kinds of streams.
    EXPECT_EQ(CFReadStreamCopyProperty(stream.get(), kCFStreamPropertyAppendToFile), nullptr);
    EXPECT_EQ(CFReadStreamCopyProperty(stream.get(), kCFStreamPropertySocketNativeHandle), nullptr);
}

TEST_F(StreamTest, FailuresToOpenAFileAreErrors) {
    testsupport::TempFolder folder;
    struct Case {
        const char* name;
        std::string path;
        bool writing;
        int error;
    };
    // Reading a missing file and writing into a missing folder both fail with ENOENT; writing over
    // a folder fails with EISDIR.
    const std::vector<Case> cases = {
        {"missing file", folder / "missing.txt", false, ENOENT},
        {"file in a missing folder", folder / "missing/f.txt", true, ENOENT},
        {"folder in the file's place", folder.MakeFolder("dir"), true, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto url = fileURL(c.path);
        if (c.writing) {
            CFOwned<CFWriteStreamRef> stream(CFWriteStreamCreateWithFile(nullptr, url.get()));
            ASSERT_NE(stream, nullptr);
            // A failed Open sets the status to Error and records the POSIX errno in the stream's
            // error; later writes are refused with -1.
            EXPECT_FALSE(CFWriteStreamOpen(stream.get()));
            EXPECT_EQ(CFWriteStreamGetStatus(stream.get()), kCFStreamStatusError);
            EXPECT_EQ(CFWriteStreamGetError(stream.get()).domain, kCFStreamErrorDomainPOSIX);
            EXPECT_EQ(CFWriteStreamGetError(stream.get()).error, c.error);
            EXPECT_EQ(writeText(stream.get(), "x"), -1);
        } else {
            CFOwned<CFReadStreamRef> stream(CFReadStreamCreateWithFile(nullptr, url.get()));
            ASSERT_NE(stream, nullptr);
            // The reading side behaves the same way, and its later reads are refused with -1.
            EXPECT_FALSE(CFReadStreamOpen(stream.get()));
            EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusError);
            EXPECT_EQ(CFReadStreamGetError(stream.get()).domain, kCFStreamErrorDomainPOSIX);
            EXPECT_EQ(CFReadStreamGetError(stream.get()).error, c.error);
            EXPECT_EQ(readOnce(stream.get(), 1), "<-1>");
        }
    }
}

TEST_F(StreamTest, ReadingAFolderIsAnError) {
    testsupport::TempFolder folder;
    auto url = fileURL(folder.MakeFolder("dir"));
    CFOwned<CFReadStreamRef> stream(CFReadStreamCreateWithFile(nullptr, url.get()));
    // Unlike writing over a folder, opening a folder for reading succeeds; the EISDIR failure only
    // shows at the first read, which returns -1 and sets the status to Error.
    ASSERT_TRUE(CFReadStreamOpen(stream.get()));
    EXPECT_EQ(readOnce(stream.get(), 1), "<-1>");
    EXPECT_EQ(CFReadStreamGetStatus(stream.get()), kCFStreamStatusError);
    EXPECT_EQ(CFReadStreamGetError(stream.get()).error, EISDIR);
}

}  // namespace
