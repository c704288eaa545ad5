#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/RuntimeException.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/system/CFWriteStream.h"
#include "cfobjects/values/CFBoolean.h"
#include "support/TempFolder.h"

namespace {

using CoreFoundation::CFBoolean;
using CoreFoundation::CFStream;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using CoreFoundation::CFWriteStream;
using cftest::BytesOf;
using cftest::CFObjectsTest;

class CFWriteStreamTest : public CFObjectsTest {};

std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::shared_ptr<CFURL> FileURL(const std::string& path) {
    return CFURL::CreateFromPOSIXPath(fw::Text(path), false);
}

TEST_F(CFWriteStreamTest, AFullBufferIsTheEnd) {
    auto buffer = fw::ByteBuffer::Create(4);
    auto stream = CFType::New<CFWriteStream>(buffer);
    ASSERT_TRUE(stream->Open());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(stream->Write("abcdef"), 4);
    EXPECT_TRUE(stream->IsAtEnd());
    EXPECT_FALSE(stream->IsReady());
    EXPECT_EQ(stream->Write("g"), 0);
    EXPECT_EQ(BytesOf(buffer), "abcd");
    EXPECT_THROW(buffer->SetSize(8), fw::RuntimeException) << "the stream writes into it in place";
}

TEST_F(CFWriteStreamTest, TextsAreWrittenAsTheirStoredBytes) {
    struct Case {
        const char* name;
        fw::Text text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", fw::Text(), ""},
        {"two-byte characters", fw::Text::FromBytes(std::string("\0h\0\xe9", 4), fw::TextEncoding::UTF16BE()),
         std::string("\0h\0\xe9", 4)},
        {"bytes of no encoding", fw::Text::FromBytes("\xff\x80"), "\xff\x80"},
        {"UTF-8", fw::Text("h\xc3\xa9"), "h\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = fw::ByteBuffer::Create(16);
        auto stream = CFType::New<CFWriteStream>(buffer);
        ASSERT_TRUE(stream->Open());
        EXPECT_EQ(stream->Write(c.text), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(BytesOf(buffer).substr(0, c.bytes.size()), c.bytes);
        EXPECT_EQ(BytesOf(buffer).substr(c.bytes.size()), std::string(16 - c.bytes.size(), '\0'));
    }
}

TEST_F(CFWriteStreamTest, FilesAreTruncatedOrAppendedTo) {
    testsupport::TempFolder folder;
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        const std::string path = folder.Write("f.txt", "old+");
        auto stream = CFType::New<CFWriteStream>(FileURL(path), append);
        ASSERT_TRUE(stream->HoldsReference());
        auto asked = std::dynamic_pointer_cast<CFBoolean>(stream->GetProperty(CFStream::kPropertyAppendToFile()));
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->BooleanValue(), append);
        EXPECT_EQ(FileContents(path), "old+") << "nothing happens before Open";
        ASSERT_TRUE(stream->Open());
        EXPECT_EQ(stream->Write("new"), 3);
        stream->Close();
        EXPECT_EQ(FileContents(path), append ? "old+new" : "new");
    }
}

TEST_F(CFWriteStreamTest, AFileThatCannotBeMadeFailsToOpen) {
    testsupport::TempFolder folder;
    auto stream = CFType::New<CFWriteStream>(FileURL(folder.MakeFolder("dir")), false);
    EXPECT_FALSE(stream->Open());
    EXPECT_TRUE(stream->HadError());
    EXPECT_EQ(stream->Write("x"), -1);
}

TEST_F(CFWriteStreamTest, PropertiesTheStreamDoesNotHave) {
    auto stream = CFType::New<CFWriteStream>(fw::ByteBuffer::Create(4));
    EXPECT_FALSE(stream->SetProperty("kCFStreamPropertyNoSuchThing", CFBoolean::GetTrue()));
    EXPECT_FALSE(stream->SetProperty(CFStream::kPropertyAppendToFile(), CFBoolean::GetTrue()))
        << "a buffer is not a file";
    auto unknown = stream->GetProperty("kCFStreamPropertyNoSuchThing");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->HoldsReference());
    EXPECT_THROW(stream->SetProperty(CFStream::kPropertyAppendToFile(), nullptr), fw::NilObjectException);
}

TEST_F(CFWriteStreamTest, NilArgumentsRaise) {
    EXPECT_THROW(CFType::New<CFWriteStream>(std::shared_ptr<fw::ByteBuffer>()), fw::NilObjectException);
    EXPECT_THROW(CFType::New<CFWriteStream>(std::shared_ptr<CFURL>(), true), fw::NilObjectException);
}

TEST_F(CFWriteStreamTest, ClosingTwiceClosesNothingTwice) {
    auto stream = CFType::New<CFWriteStream>(fw::ByteBuffer::Create(4));
    ASSERT_TRUE(stream->Open());
    stream->Close();
    stream->Close();
    EXPECT_EQ(stream->Status(), kCFStreamStatusClosed);
    EXPECT_EQ(stream->Write("x"), -1);
}

TEST_F(CFWriteStreamTest, ClassIDIsAskedOnce) {
    EXPECT_EQ(CFWriteStream::ClassID(), ::CFWriteStreamGetTypeID());
    ::TVCFResetCallCounts();
    CFWriteStream::ClassID();
    CFType::New<CFWriteStream>(fw::ByteBuffer::Create(1));
    EXPECT_EQ(::TVCFCallCount("CFWriteStreamGetTypeID"), 0);
}

}  // namespace
