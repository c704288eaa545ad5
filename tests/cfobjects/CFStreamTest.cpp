/*
 * Tests the stream base class through small subclasses and through the read and write stream
 * wrappers. It covers how the platform status maps to IsOpen, IsAtEnd and HadError, and what the
 * base does when a subclass supplies no hooks. It also checks how the property-key getters look up
 * and cache their constants, that destroying a wrapper closes and releases its stream, and that
 * wrappers accept only their own platform type. Finally, it confirms that a wrapper without a
 * reference answers without ever calling the stream functions.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFReadStream.h"
#include "cfobjects/system/CFStream.h"
#include "cfobjects/system/CFWriteStream.h"

namespace {

using CoreFoundation::CFReadStream;
using CoreFoundation::CFStream;
using CoreFoundation::CFType;
using CoreFoundation::CFWriteStream;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;

class CFStreamTest : public CFObjectsTest {};

// A stream whose status the test sets.
class SetStatusStream : public CFStream {
public:
    using CFStream::CFStream;
    // Counts each call so the test can see how many times the base class asks for the status; the
    // counter is mutable because the hook is const.
    std::int64_t Event_GetStatus() const override {
        ++mAsked;
        return mStatus;
    }
    std::int64_t mStatus = 0;
    mutable int mAsked = 0;
};

// A stream that supplies no hook.
class BareStream : public CFStream {
public:
    using CFStream::CFStream;
};

TEST_F(CFStreamTest, TheTestsOfTheStatusAreRanges) {
    struct Case {
        std::int64_t status;
        bool isOpen, isAtEnd, hadError;
    };
    // A status from 2 to 5 counts as open, 5 to 7 as at end, and only 7 as an error. So 5 is both
    // open and at end, and 6 is at end but not open.
    const Case cases[] = {
        {0, false, false, false}, {1, false, false, false}, {2, true, false, false}, {3, true, false, false},
        {4, true, false, false},  {5, true, true, false},   {6, false, true, false}, {7, false, true, true},
    };
    auto stream = CFType::Allocate<SetStatusStream>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        stream->mStatus = c.status;
        stream->mAsked = 0;
        EXPECT_EQ(stream->Status(), c.status);
        EXPECT_EQ(stream->IsOpen(), c.isOpen);
        EXPECT_EQ(stream->IsAtEnd(), c.isAtEnd);
        EXPECT_EQ(stream->HadError(), c.hadError);
        EXPECT_EQ(stream->mAsked, 4) << "each asks the hook once";
    }
}

TEST_F(CFStreamTest, ASubclassWithoutTheHooksDoesNothing) {
    auto stream = CFType::Allocate<BareStream>();
    // Without overrides, every status test answers 0 or false, properties are absent, Open fails
    // and Close does nothing.
    EXPECT_EQ(stream->Status(), 0);
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(stream->IsAtEnd());
    EXPECT_FALSE(stream->HadError());
    EXPECT_FALSE(stream->Open());
    stream->Close();
    EXPECT_EQ(stream->GetProperty("anything"), nullptr);
    EXPECT_FALSE(stream->SetProperty("anything", cftest::WrappedNumber(1)));
    EXPECT_EQ(stream->Event_ClassID(), 0u);
}

TEST_F(CFStreamTest, KeyGettersAskOnceAndLeaveRetainCountsAlone) {
    struct Getter {
        const char* name;
        std::function<CFStringRef()> get;
    };
    // Each getter must return a string whose text is its constant's name. It must give the same
    // pointer on every call, leave the retain count unchanged, and make only one bundle lookup
    // across the three calls.
    const std::vector<Getter> getters = {
        {"kCFStreamPropertyAppendToFile", CFStream::kPropertyAppendToFile},
        {"kCFStreamPropertyDataWritten", CFStream::kPropertyDataWritten},
        {"kCFStreamPropertyFileCurrentOffset", CFStream::kPropertyFileCurrentOffset},
        {"kCFStreamPropertySocketNativeHandle", CFStream::kPropertySocketNativeHandle},
        {"kCFStreamPropertySocketRemoteHostName", CFStream::kPropertySocketRemoteHostName},
        {"kCFStreamPropertySocketRemotePortNumber", CFStream::kPropertySocketRemotePortNumber},
    };
    for (const Getter& g : getters) {
        SCOPED_TRACE(g.name);
        ::TVCFResetCallCounts();
        const CFStringRef first = g.get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(cftest::Utf8(first), g.name);
        const CFIndex count = cftest::RetainCount(first);
        EXPECT_EQ(g.get(), first);
        EXPECT_EQ(g.get(), first);
        EXPECT_EQ(cftest::RetainCount(first), count);
        EXPECT_EQ(::TVCFCallCount("CFBundleGetDataPointerForName"), 1);
    }
}

TEST_F(CFStreamTest, AKeyLookupThatFailsIsNotMadeAgain) {
    // The key's symbol is hidden, so the bundle lookup fails and the getter falls back to the
    // constant empty string.
    fw::FunctionLoader::Hide("kCFStreamPropertyDataWritten");
    const CFStringRef missing = CFStream::kPropertyDataWritten();
    EXPECT_EQ(cftest::Utf8(missing), "") << "the constant empty string";
    fw::FunctionLoader::Unhide("kCFStreamPropertyDataWritten");
    // After unhiding, the getter still returns the same empty value, so the failed lookup is
    // remembered rather than tried again.
    EXPECT_EQ(CFStream::kPropertyDataWritten(), missing);
}

TEST_F(CFStreamTest, DestroyingAnOpenedStreamClosesItFirst) {
    const std::string bytes = "abc";
    // Platform streams made directly: the read stream borrows bytes under kCFAllocatorNull, and
    // the write stream writes into room. Both buffers outlive the streams.
    CFReadStreamRef read = ::CFReadStreamCreateWithBytesNoCopy(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), 3, ::kCFAllocatorNull);
    std::vector<UInt8> room(3);
    CFWriteStreamRef write = ::CFWriteStreamCreateWithBuffer(nullptr, room.data(), 3);
    {
        // Without ownership the wrapper adds its own retain, which is why the read stream's count
        // is 2 while wrapped.
        auto reader = CFType::New<CFReadStream>(CFTypeRef(read), HasOwnership(false));
        auto writer = CFType::New<CFWriteStream>(CFTypeRef(write), HasOwnership(false));
        ASSERT_TRUE(reader->Open());
        ASSERT_TRUE(writer->Open());
        EXPECT_TRUE(reader->IsOpen());
        EXPECT_EQ(cftest::RetainCount(read), 2);
    }
    // Leaving the scope closed both opened streams and dropped the wrappers' retains, leaving only
    // the test's own references to release.
    EXPECT_EQ(::CFReadStreamGetStatus(read), kCFStreamStatusClosed);
    EXPECT_EQ(::CFWriteStreamGetStatus(write), kCFStreamStatusClosed);
    EXPECT_EQ(cftest::RetainCount(read), 1);
    ::CFRelease(read);
    ::CFRelease(write);
}

TEST_F(CFStreamTest, StreamsAcceptOnlyTheirOwnKind) {
    std::vector<UInt8> room(1);
    CFWriteStreamRef write = ::CFWriteStreamCreateWithBuffer(nullptr, room.data(), 1);
    // A write stream is refused by the read wrapper and a string by the write wrapper. The final
    // count shows that neither the failed wrappers nor the accepted temporary one leaves an extra
    // retain.
    EXPECT_THROW(CFType::New<CFReadStream>(CFTypeRef(write), HasOwnership(false)), fw::TypeMismatchException);
    EXPECT_NO_THROW(CFType::New<CFWriteStream>(CFTypeRef(write), HasOwnership(false)));
    EXPECT_THROW(CFType::New<CFWriteStream>(cftest::OwnedString("x").get(), HasOwnership(false)),
                 fw::TypeMismatchException);
    EXPECT_EQ(cftest::RetainCount(write), 1);
    ::CFRelease(write);
}

TEST_F(CFStreamTest, AWrapperWithoutAReferenceAnswersWithoutThePlatform) {
    // Allocated without a platform stream.
    auto reader = CFType::Allocate<CFReadStream>();
    auto writer = CFType::Allocate<CFWriteStream>();
    const auto value = cftest::WrappedNumber(1);
    ::TVCFResetCallCounts();
    struct Case {
        const char* name;
        std::function<bool()> answersAsExpected;
    };
    // Each case returns true only when the wrapper gives its no-stream answer: false, zero, an
    // empty property wrapper, an emptied text, or -1 from Write.
    const std::vector<Case> cases = {
        {"Open", [&] { return !reader->Open() && !writer->Open(); }},
        {"Status", [&] { return reader->Status() == 0 && writer->Status() == 0; }},
        {"IsOpen, IsAtEnd, HadError",
         [&] { return !reader->IsOpen() && !reader->IsAtEnd() && !writer->HadError(); }},
        {"HasDataAvailable", [&] { return !reader->HasDataAvailable(); }},
        {"IsReady", [&] { return !writer->IsReady(); }},
        {"SetProperty",
         [&] {
             return !reader->SetProperty(CFStream::kPropertyFileCurrentOffset(), value) &&
                    !writer->SetProperty(CFStream::kPropertyAppendToFile(), value);
         }},
        {"GetProperty",
         [&] {
             const auto a = reader->GetProperty(CFStream::kPropertyFileCurrentOffset());
             const auto b = writer->GetProperty("kCFStreamPropertyFileCurrentOffset");
             return a && !a->HoldsReference() && b && !b->HoldsReference();
         }},
        {"Read",
         [&] {
             fw::Text text("left over");
             return !reader->Read(10, text) && text.IsEmpty();
         }},
        {"Write", [&] { return writer->Write("abc") == -1; }},
        {"Close",
         [&] {
             reader->Close();
             writer->Close();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.answersAsExpected());
    }
    // The summed call counts of every read and write stream function must be zero, which proves
    // all those answers came from the wrappers alone.
    const std::int64_t streamCalls =
        Calls({"CFReadStreamOpen", "CFWriteStreamOpen", "CFReadStreamGetStatus", "CFWriteStreamGetStatus",
               "CFReadStreamHasBytesAvailable", "CFWriteStreamCanAcceptBytes", "CFReadStreamSetProperty",
               "CFWriteStreamSetProperty", "CFReadStreamCopyProperty", "CFWriteStreamCopyProperty",
               "CFReadStreamRead", "CFWriteStreamWrite", "CFReadStreamClose", "CFWriteStreamClose"});
    EXPECT_EQ(streamCalls, 0);
}

}  // namespace
