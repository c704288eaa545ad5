// Property lists in the object layer: NewCFPropertyList of data and text,
// CFType's readers of text and files, and every value class's typed readers
// with their mutability and narrowing.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/collections/CFMutableDictionary.h"
#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/FunctionLoader.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/IOException.h"
#include "cfobjects/framework/IllegalCastException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFMutableData.h"
#include "cfobjects/values/CFMutableString.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/system/CFWriteStream.h"
#include "support/TempFolder.h"

namespace {

using namespace CoreFoundation;
using cftest::CFObjectsTest;
using cftest::WrappedString;

using CFPropertyListTest = CFObjectsTest;

// Wraps a body in the XML declaration and the plist element, so each constant below spells out
// only its root value.
std::string PList(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// A dictionary root with two keys; the tests after it expect a count of 2 and a count of 3 once
// one more key is added.
const std::string kDictionary = PList("<dict><key>name</key><string>Trevalune</string><key>count</key><integer>3</integer></dict>");
const std::string kArrayOfTwoStrings = PList("<array><string>pro</string><string>con</string></array>");
// The second element is a nested dictionary, so the mutable array reader has a container to
// rebuild, and not only a leaf.
const std::string kArrayOfStringAndDictionary =
    PList("<array><string>pro</string><dict><key>rating</key><integer>7</integer></dict></array>");
const std::string kString = PList("<string>text</string>");
const std::string kData = PList("<data>AAEC</data>");
const std::string kTrue = PList("<true/>");
// Neither format's header, so every reader must fail on it: with a reason, a nil or an exception,
// depending on the reader.
const std::string kNotAList = "this is no property list";

// A binary list of the dictionary { "k": [ "v" ] }, assembled by hand.
const std::string kBinaryDictionary = std::string("bplist00"
                                                  "\xD1\x01\x02"  // 8: { 1: 2 }
                                                  "\x51k"         // 11: "k"
                                                  "\xA1\x03"      // 13: [ 3 ]
                                                  "\x51v"         // 15: "v"
                                                  "\x08\x0B\x0D\x0F", 21) +
                                      std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x04" +
                                      std::string(8, '\0') + std::string(7, '\0') + "\x11";

// Hands raw bytes to the readers through fw::Text::FromBytes, so a test can pass binary lists and
// declared encodings byte for byte.
fw::Text Bytes(const std::string& bytes) {
    return fw::Text::FromBytes(bytes);
}

// ---- NewCFPropertyList ------------------------------------------------------

TEST_F(CFPropertyListTest, ReadListIsWrappedInTheClassOfItsRootAndMutability) {
    // One root kind, with three predicates indexed by the mutability passed in (0, 1 or 2).
    struct Case {
        const char* name;
        std::string bytes;
        std::function<bool(const std::shared_ptr<CFType>&)> isExpected[3];
    };
    // The typed null pointer only carries the type T. The returned predicate compares the exact
    // dynamic type with typeid, so a subclass such as CFMutableDictionary does not pass for
    // CFDictionary.
    auto is = [](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        return [](const std::shared_ptr<CFType>& w) { return typeid(*w) == typeid(T); };
    };
    // Only containers change class at mutability 1; strings and data change only at 2; numbers,
    // dates and booleans keep one class at every level.
    const Case cases[] = {
        {"XML dictionary", kDictionary,
         {is((CFDictionary*)nullptr), is((CFMutableDictionary*)nullptr), is((CFMutableDictionary*)nullptr)}},
        {"binary dictionary", kBinaryDictionary,
         {is((CFDictionary*)nullptr), is((CFMutableDictionary*)nullptr), is((CFMutableDictionary*)nullptr)}},
        {"array", kArrayOfTwoStrings,
         {is((CFArray*)nullptr), is((CFMutableArray*)nullptr), is((CFMutableArray*)nullptr)}},
        {"string", kString, {is((CFString*)nullptr), is((CFString*)nullptr), is((CFMutableString*)nullptr)}},
        {"data", kData, {is((CFData*)nullptr), is((CFData*)nullptr), is((CFMutableData*)nullptr)}},
        {"integer", PList("<integer>-4</integer>"),
         {is((CFNumber*)nullptr), is((CFNumber*)nullptr), is((CFNumber*)nullptr)}},
        {"date", PList("<date>1904-01-01T00:00:00Z</date>"),
         {is((CFDate*)nullptr), is((CFDate*)nullptr), is((CFDate*)nullptr)}},
        {"true", kTrue, {is((CFBoolean*)nullptr), is((CFBoolean*)nullptr), is((CFBoolean*)nullptr)}},
    };
    for (const Case& c : cases) {
        // These follow the Core Foundation options: 0 immutable, 1 mutable containers, 2 mutable
        // containers and leaves. The value also indexes isExpected.
        for (std::int64_t mutability : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", mutability " + std::to_string(mutability));
            // Starts non-empty, so the check below proves that a successful read clears the reason
            // rather than leaving it alone.
            fw::Text error("not cleared");
            const std::shared_ptr<CFPropertyList> list = NewCFPropertyList(Bytes(c.bytes), mutability, error);
            ASSERT_NE(list, nullptr) << error.ToUTF8();
            EXPECT_EQ(error.ToUTF8(), "");
            // NewCFPropertyList returns the CFPropertyList side; the cast reaches the CFType
            // object whose dynamic class is checked.
            const auto wrapper = std::dynamic_pointer_cast<CFType>(list);
            ASSERT_NE(wrapper, nullptr);
            EXPECT_TRUE(c.isExpected[mutability](wrapper)) << typeid(*wrapper).name();
        }
    }
}

TEST_F(CFPropertyListTest, IntegersPastTheSigned64BitRangeReadAsNumbersTheirDoubleReadFitsOrNot) {
    // As other writers write them, in both formats.
    const std::string xml = PList("<array><integer>9223372036854775808</integer>"
                                  "<integer>18446744073709551615</integer></array>");
    // The length 48 is passed because the literal holds NUL bytes, which would end a plain C
    // string early; the trailer after it is joined piece by piece for the same reason.
    const std::string binary = std::string("bplist00\xA2\x01\x02"
                                           "\x14\0\0\0\0\0\0\0\0\x80\0\0\0\0\0\0\0"
                                           "\x14\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                           "\x08\x0B\x1C", 48) +
                               std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x03" +
                               std::string(8, '\0') + std::string(7, '\0') + "\x2D";
    // Both encodings must give identical results, so every check below runs once per format.
    for (const std::string& bytes : {xml, binary}) {
        fw::Text error;
        const auto array = std::dynamic_pointer_cast<CFArray>(NewCFPropertyList(Bytes(bytes), 0, error));
        ASSERT_NE(array, nullptr) << error.ToUTF8();
        ASSERT_EQ(array->Count(), 2);
        const auto two63 = std::dynamic_pointer_cast<CFNumber>(array->CFValue(0));
        const auto max = std::dynamic_pointer_cast<CFNumber>(array->CFValue(1));
        ASSERT_NE(two63, nullptr);
        ASSERT_NE(max, nullptr);
        // Both values lie past the signed 64-bit range, so both are expected as 128-bit integers,
        // not as floats.
        EXPECT_EQ(two63->Type(), kCFNumberSInt128Type);
        EXPECT_EQ(max->Type(), kCFNumberSInt128Type);
        EXPECT_FALSE(max->IsFloat());
        // Read as a double: 2^63 is one, 2^64 - 1 is not (a lossy read gives nil).
        ASSERT_EQ(two63->Value().Type(), fw::Variant::kTypeDouble);
        // 2^63 is a power of two and is held exactly by a double, so Value() yields a double.
        EXPECT_EQ(two63->Value().DoubleValue(), 9223372036854775808.0);
        // 2^64 - 1 needs 64 significant bits and a double has 53, so the exact read fails and
        // Value() gives nil.
        EXPECT_TRUE(max->Value().IsNil());
        // DoubleValue() still rounds: 18446744073709551615 goes to the nearest double, 2^64 =
        // 18446744073709551616.
        EXPECT_EQ(max->DoubleValue(), 18446744073709551616.0);
        // 1 means the left number, 2^64 - 1, is the larger; the comparison must hold past the
        // 64-bit range.
        EXPECT_EQ(max->Operator_Compare(two63), 1);
    }
}

TEST_F(CFPropertyListTest, TheListBelongsToTheWrapper) {
    fw::Text error;
    std::shared_ptr<CFPropertyList> list = NewCFPropertyList(Bytes(kDictionary), 0, error);
    ASSERT_NE(list, nullptr);
    // A count of 1 means the wrapper holds the only reference to the list it read.
    EXPECT_EQ(std::dynamic_pointer_cast<CFType>(list)->RefCount(), 1);
    list.reset();
    // After the last shared pointer goes, no tracked object may remain alive, so the wrapper must
    // release the list it owns.
    EXPECT_EQ(::TVCFLiveObjectCount(0), 0);
}

TEST_F(CFPropertyListTest, DataThatHoldsNoListGivesNilAndTheReason) {
    // The cases are plain text, no bytes at all, a key without a value, and the binary header with
    // only two bytes after it.
    for (const std::string& bytes : {kNotAList, std::string(), PList("<dict><key>k</key></dict>"),
                                     std::string("bplist00\xA1\x00", 10)}) {
        SCOPED_TRACE(bytes);
        fw::Text error;
        EXPECT_EQ(NewCFPropertyList(Bytes(bytes), 0, error), nullptr);
        EXPECT_NE(error.ToUTF8(), "");
        // The CFData overload is given the same bytes at mutability 2 and must fail the same way,
        // also setting a reason.
        EXPECT_EQ(NewCFPropertyList(CFType::New<CFData>(fw::ByteBuffer::FromText(Bytes(bytes))), 2, error), nullptr);
        EXPECT_NE(error.ToUTF8(), "");
    }
}

TEST_F(CFPropertyListTest, NilDataRaisesTheNilObjectError) {
    fw::Text error;
    // A null CFData is an error raised as an exception, unlike bad contents, which give nil and a
    // reason.
    EXPECT_THROW(NewCFPropertyList(std::shared_ptr<CFData>(), 0, error), fw::NilObjectException);
}

// The encoding declared in the XML must decide how bytes are read, not the fw::Text wrapper.
TEST_F(CFPropertyListTest, TextFormReadsTheTextsBytesUnchanged) {
    // Latin-1 bytes, declared as such: 'é' is one byte 0xE9.
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xE9</string></plist>";
    fw::Text error;
    const auto list = NewCFPropertyList(Bytes(latin1), 0, error);
    ASSERT_NE(list, nullptr) << error.ToUTF8();
    // The single Latin-1 byte 0xE9 must come out as U+00E9, which is the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(std::dynamic_pointer_cast<CFString>(list)->StringValue().ToUTF8(), "caf\xC3\xA9");
}

// ---- CFType's readers -------------------------------------------------------

TEST_F(CFPropertyListTest, CreateFromPListStringReadsWithTheMutabilityAndDropsTheReason) {
    // This reader takes a mutability but no reason argument; on failure it returns nullptr and the
    // reason is lost.
    const auto list = CFType::CreateFromPListString(Bytes(kArrayOfTwoStrings), 0);
    const auto array = std::dynamic_pointer_cast<CFArray>(list);
    ASSERT_NE(array, nullptr);
    // Mutability 0 must give exactly CFArray, not its mutable subclass.
    EXPECT_EQ(typeid(*array), typeid(CFArray));
    EXPECT_EQ(array->Count(), 2);
    EXPECT_EQ(CFType::CreateFromPListString(Bytes(kNotAList), 0), nullptr);
}

TEST_F(CFPropertyListTest, CreateFromPListFileReadsTheWholeFile) {
    testsupport::TempFolder folder;
    // Larger than one read of the file.
    std::string body;
    // The body grows to about 549,000 bytes: 10 entries of 24 bytes, 90 of 25, 900 of 26, 9,000 of
    // 27 and 10,000 of 28.
    for (int i = 0; i < 20000; ++i) body += "<string>entry " + std::to_string(i) + "</string>";
    const auto file = std::make_shared<fw::FileItem>(folder.Write("list.plist", PList("<array>" + body + "</array>")));
    const auto array = std::dynamic_pointer_cast<CFArray>(CFType::CreateFromPListFile(file, 0));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 20000);

    const auto binary = std::make_shared<fw::FileItem>(folder.Write("list.bin", kBinaryDictionary));
    // The file reader must detect the binary format from the file's bytes, as the data reader
    // does.
    EXPECT_NE(std::dynamic_pointer_cast<CFDictionary>(CFType::CreateFromPListFile(binary, 0)), nullptr);

    const auto garbage = std::make_shared<fw::FileItem>(folder.Write("garbage", kNotAList));
    // Unreadable contents give nil here; only trouble reaching the file raises, as the next test
    // shows.
    EXPECT_EQ(CFType::CreateFromPListFile(garbage, 0), nullptr);
}

TEST_F(CFPropertyListTest, CreateFromPListFileRaisesTheFilesError) {
    testsupport::TempFolder folder;
    const auto missing = std::make_shared<fw::FileItem>(folder / "missing.plist");
    // A missing file raises IOException instead of returning nil, so a maintainer can tell a bad
    // path from bad contents.
    EXPECT_THROW(CFType::CreateFromPListFile(missing, 0), fw::IOException);
    // A folder in the file's place cannot be read, also by root.
    const auto aFolder = std::make_shared<fw::FileItem>(folder.MakeFolder("folder.plist"));
    EXPECT_THROW(CFType::CreateFromPListFile(aFolder, 0), fw::IOException);
    // A null file item raises NilObjectException, not IOException.
    EXPECT_THROW(CFType::CreateFromPListFile(nullptr, 0), fw::NilObjectException);
}

// ---- Typed readers ----------------------------------------------------------

// What a typed reader gives.
enum class Outcome { Object, Nil, IllegalCast, NilObject };

// Maps every way a typed reader can end to one Outcome. Any other exception escapes and fails the
// calling test.
template <class T>
Outcome Read(const std::string& bytes, std::shared_ptr<T>* result = nullptr) {
    try {
        // Typed readers take no mutability; each class picks its own.
        auto read = T::CreateFromPListString(Bytes(bytes));
        // Stored before the nil check, so a caller's pointer becomes null when nothing was read.
        if (result) *result = std::dynamic_pointer_cast<T>(read);
        if (!read) return Outcome::Nil;
        // Checks that a non-nil result really is a T, whatever static type the reader returns.
        EXPECT_NE(std::dynamic_pointer_cast<T>(read), nullptr);
        return Outcome::Object;
    } catch (const fw::IllegalCastException&) {
        return Outcome::IllegalCast;
    } catch (const fw::NilObjectException&) {
        return Outcome::NilObject;
    }
}

// The readers do not all fail the same way on a wrong root. Most raise IllegalCastException,
// CFArray gives nil, and CFMutableArray raises NilObjectException, even for bytes that hold no
// list. The table pins each outcome per class.
TEST_F(CFPropertyListTest, TypedReadersCastOrNarrowTheRoot) {
    struct Case {
        const char* name;
        std::function<Outcome()> read;
        Outcome expected;
    };
    const std::string number = PList("<real>2.5</real>");
    const std::string date = PList("<date>2150-06-30T12:00:00Z</date>");
    // Each case is a lambda, so Read's exceptions are caught inside Read, and a failing case is
    // named by its trace.
    const Case cases[] = {
        {"CFDictionary of a dictionary", [&] { return Read<CFDictionary>(kDictionary); }, Outcome::Object},
        {"CFDictionary of an array", [&] { return Read<CFDictionary>(kArrayOfTwoStrings); }, Outcome::IllegalCast},
        {"CFDictionary of no list", [&] { return Read<CFDictionary>(kNotAList); }, Outcome::Nil},
        {"CFMutableDictionary of a dictionary", [&] { return Read<CFMutableDictionary>(kDictionary); }, Outcome::Object},
        {"CFMutableDictionary of a string", [&] { return Read<CFMutableDictionary>(kString); }, Outcome::IllegalCast},
        {"CFArray of an array", [&] { return Read<CFArray>(kArrayOfTwoStrings); }, Outcome::Object},
        {"CFArray of a dictionary", [&] { return Read<CFArray>(kDictionary); }, Outcome::Nil},
        {"CFArray of no list", [&] { return Read<CFArray>(kNotAList); }, Outcome::Nil},
        {"CFMutableArray of an array", [&] { return Read<CFMutableArray>(kArrayOfTwoStrings); }, Outcome::Object},
        {"CFMutableArray of a dictionary", [&] { return Read<CFMutableArray>(kDictionary); }, Outcome::NilObject},
        {"CFMutableArray of no list", [&] { return Read<CFMutableArray>(kNotAList); }, Outcome::NilObject},
        {"CFString of a string", [&] { return Read<CFString>(kString); }, Outcome::Object},
        {"CFString of an array", [&] { return Read<CFString>(kArrayOfTwoStrings); }, Outcome::IllegalCast},
        {"CFString of no list", [&] { return Read<CFString>(kNotAList); }, Outcome::Nil},
        {"CFMutableString of a string", [&] { return Read<CFMutableString>(kString); }, Outcome::Object},
        {"CFMutableString of data", [&] { return Read<CFMutableString>(kData); }, Outcome::IllegalCast},
        {"CFData of data", [&] { return Read<CFData>(kData); }, Outcome::Object},
        {"CFMutableData of data", [&] { return Read<CFMutableData>(kData); }, Outcome::Object},
        {"CFMutableData of no list", [&] { return Read<CFMutableData>(kNotAList); }, Outcome::Nil},
        {"CFNumber of a number", [&] { return Read<CFNumber>(number); }, Outcome::Object},
        {"CFNumber of a string", [&] { return Read<CFNumber>(kString); }, Outcome::IllegalCast},
        {"CFDate of a date", [&] { return Read<CFDate>(date); }, Outcome::Object},
        {"CFDate of true", [&] { return Read<CFDate>(kTrue); }, Outcome::IllegalCast},
        {"CFBoolean of true", [&] { return Read<CFBoolean>(kTrue); }, Outcome::Object},
        {"CFBoolean of no list", [&] { return Read<CFBoolean>(kNotAList); }, Outcome::Nil},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST_F(CFPropertyListTest, ImmutableReadersGiveImmutableObjects) {
    std::shared_ptr<CFDictionary> dictionary;
    ASSERT_EQ(Read<CFDictionary>(kDictionary, &dictionary), Outcome::Object);
    EXPECT_EQ(typeid(*dictionary), typeid(CFDictionary));
    EXPECT_EQ(dictionary->Count(), 2);
    // A non-null result from TVCFEditRefusal is taken as the handle refusing edits, so the
    // dictionary read here must be immutable underneath, not only in its wrapper class.
    EXPECT_NE(::TVCFEditRefusal(dictionary->Handle()), nullptr);
    std::shared_ptr<CFString> string;
    ASSERT_EQ(Read<CFString>(kString, &string), Outcome::Object);
    EXPECT_EQ(typeid(*string), typeid(CFString));
}

TEST_F(CFPropertyListTest, MutableStringAndDataRootsCanBeChanged) {
    std::shared_ptr<CFMutableString> string;
    ASSERT_EQ(Read<CFMutableString>(kString, &string), Outcome::Object);
    // Appending " and more" to the root "text" must give "text and more", proving the leaf itself
    // is mutable.
    string->Append(fw::Text(" and more"));
    EXPECT_EQ(string->StringValue().ToUTF8(), "text and more");

    std::shared_ptr<CFMutableData> data;
    ASSERT_EQ(Read<CFMutableData>(kData, &data), Outcome::Object);
    // The data root holds three bytes, so one appended byte gives a length of 4.
    data->Append("\x03", 1);
    EXPECT_EQ(data->Length(), 4);

    std::shared_ptr<CFMutableDictionary> dictionary;
    ASSERT_EQ(Read<CFMutableDictionary>(kDictionary, &dictionary), Outcome::Object);
    // Setting a third key on the two read proves the read dictionary takes new entries.
    dictionary->Value(WrappedString("added"), WrappedString("value"));
    EXPECT_EQ(dictionary->Count(), 3);
}

TEST_F(CFPropertyListTest, BooleanReaderGivesTheSharedWrapper) {
    std::shared_ptr<CFBoolean> value;
    ASSERT_EQ(Read<CFBoolean>(kTrue, &value), Outcome::Object);
    // Pointer equality: a true root comes back as the one shared true wrapper, not as a new
    // object.
    EXPECT_EQ(value, CFBoolean::GetTrue());
}

TEST_F(CFPropertyListTest, MutableArrayReaderRebuildsEveryElement) {
    // The list read with mutability 2, for comparison: the rebuilt array
    // holds equal values in new objects.
    const auto read = std::dynamic_pointer_cast<CFArray>(CFType::CreateFromPListString(Bytes(kArrayOfStringAndDictionary), 2));
    ASSERT_NE(read, nullptr);

    std::shared_ptr<CFMutableArray> array;
    ASSERT_EQ(Read<CFMutableArray>(kArrayOfStringAndDictionary, &array), Outcome::Object);
    EXPECT_EQ(typeid(*array), typeid(CFMutableArray));
    ASSERT_EQ(array->Count(), 2);
    // Equals compares by value, while the Value() handles below must differ, so the reader builds
    // new element objects instead of sharing the read ones.
    EXPECT_TRUE(array->Equals(read));
    EXPECT_NE(array->Value(0), read->Value(0));
    EXPECT_NE(array->Value(1), read->Value(1));

    const auto string = std::dynamic_pointer_cast<CFString>(array->CFValue(0));
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->StringValue().ToUTF8(), "pro");
    EXPECT_EQ(::CFGetTypeID(array->Value(1)), ::CFDictionaryGetTypeID());
    // The rebuilt nested dictionary must accept edits, as TVCFEditRefusal returning null shows.
    EXPECT_EQ(::TVCFEditRefusal(array->Value(1)), nullptr) << "the nested dictionary is mutable";

    // The rebuilt array itself grows from 2 to 3 elements.
    array->Append(WrappedString("more"));
    EXPECT_EQ(array->Count(), 3);
}

// All three lists are read once with NewCFPropertyList; MakeFromPList only narrows what it is
// given.
TEST_F(CFPropertyListTest, MakeFromPListNarrowsWithoutAnError) {
    fw::Text error;
    const auto dictionary = NewCFPropertyList(Bytes(kDictionary), 0, error);
    const auto immutableArray = NewCFPropertyList(Bytes(kArrayOfTwoStrings), 0, error);
    const auto mutableArray = NewCFPropertyList(Bytes(kArrayOfTwoStrings), 1, error);
    // A wrong root and a null list both give nullptr, with no exception and no reason.
    EXPECT_EQ(CFArray::MakeFromPList(dictionary), nullptr);
    EXPECT_EQ(CFArray::MakeFromPList(nullptr), nullptr);
    EXPECT_NE(CFArray::MakeFromPList(immutableArray), nullptr);
    EXPECT_NE(CFArray::MakeFromPList(mutableArray), nullptr);
    // CFMutableArray refuses an immutable array rather than copying it, and accepts only the array
    // read at mutability 1.
    EXPECT_EQ(CFMutableArray::MakeFromPList(immutableArray), nullptr);
    EXPECT_NE(CFMutableArray::MakeFromPList(mutableArray), nullptr);
    EXPECT_EQ(CFMutableArray::MakeFromPList(dictionary), nullptr);
}

// The file readers must end the same way as the string readers for each class; only a missing file
// adds IOException.
TEST_F(CFPropertyListTest, TypedFileReadersReadTheFile) {
    testsupport::TempFolder folder;
    const auto file = std::make_shared<fw::FileItem>(folder.Write("d.plist", kDictionary));
    const auto dictionary = CFDictionary::CreateFromPListFile(file);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->Count(), 2);
    EXPECT_THROW(CFString::CreateFromPListFile(file), fw::IllegalCastException);
    EXPECT_EQ(CFArray::CreateFromPListFile(file), nullptr);
    EXPECT_THROW(CFMutableArray::CreateFromPListFile(file), fw::NilObjectException);
    EXPECT_NE(CFMutableDictionary::CreateFromPListFile(file), nullptr);
    const auto missing = std::make_shared<fw::FileItem>(folder / "missing");
    EXPECT_THROW(CFNumber::CreateFromPListFile(missing), fw::IOException);
}

// ---- Write ------------------------------------------------------------------

// A write stream over a buffer of `size` zero bytes, opened.
struct BufferStream {
    // Starts with size zero bytes, 4096 unless given, and opens the stream here so every write
    // test begins with an open stream.
    explicit BufferStream(std::int64_t size = 4096)
        : buffer(fw::ByteBuffer::Create(size)), stream(CFType::New<CFWriteStream>(buffer)) {
        EXPECT_TRUE(stream->Open());
    }
    // Returns the whole buffer, trailing zeros included, so callers search within it or compare it
    // to all zeros.
    std::string Bytes() const { return buffer->StringValue(0, buffer->Size()).ToUTF8(); }

    std::shared_ptr<fw::ByteBuffer> buffer;
    std::shared_ptr<CFWriteStream> stream;
};

std::shared_ptr<CFPropertyList> ListOf(const std::string& bytes) {
    fw::Text error;
    // Reads at mutability 0 and fails the current test, with the reason, if the bytes do not
    // parse.
    auto list = NewCFPropertyList(Bytes(bytes), 0, error);
    EXPECT_NE(list, nullptr) << error.ToUTF8();
    return list;
}

// A dictionary holding a null, which no format carries.
std::shared_ptr<CFPropertyList> Unwritable() {
    auto dictionary = CFType::New<CFMutableDictionary>();
    // The key is a plain string; only the CFNull value stops every write.
    dictionary->Value(WrappedString("nothing"), CFType::New<CFNull>());
    return dictionary;
}

TEST_F(CFPropertyListTest, WriteTakesTheNewerFunctionWhenThePlatformHasIt) {
    BufferStream target;
    // Starts non-empty so the check below proves a successful write clears the reason.
    fw::Text error("not cleared");
    EXPECT_TRUE(Write(ListOf(PList("<dict/>")), target.stream, kCFPropertyListXMLFormat_v1_0, error));
    EXPECT_EQ(error.ToUTF8(), "");
    EXPECT_NE(target.Bytes().find("<dict/>"), std::string::npos);
    // Calls counts calls to each named platform function; the newer one must be used once and the
    // older not at all.
    EXPECT_EQ(Calls({"CFPropertyListWrite"}), 1);
    EXPECT_EQ(Calls({"CFPropertyListWriteToStream"}), 0);
}

TEST_F(CFPropertyListTest, WriteTakesTheOlderFunctionWhenTheNewerIsMissingWithTheSameBytes) {
    for (std::int64_t format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        SCOPED_TRACE(format);
        const auto list = ListOf(kDictionary);
        BufferStream newer, older;
        fw::Text error;
        // Clears the cached answer about which function exists; without it, the hidden function
        // below would go unnoticed.
        ClassLevelState::ResetAllForTests();
        // The newer path's bytes are the reference the older path must match exactly.
        ASSERT_TRUE(Write(list, newer.stream, format, error));

        ClassLevelState::ResetAllForTests();
        // Made invisible to the loader, so Write must fall back to the older stream function.
        fw::FunctionLoader::Hide("CFPropertyListWrite");
        ::TVCFResetCallCounts();
        EXPECT_TRUE(Write(list, older.stream, format, error));
        EXPECT_EQ(error.ToUTF8(), "");
        EXPECT_EQ(Calls({"CFPropertyListWrite"}), 0);
        EXPECT_EQ(Calls({"CFPropertyListWriteToStream"}), 1);
        EXPECT_EQ(older.Bytes(), newer.Bytes());
        // Unhidden each round, so the next format and the next test see the function again.
        fw::FunctionLoader::UnhideAll();
    }
}

// Three writes per round, once with the function present and once hidden.
TEST_F(CFPropertyListTest, WriteAsksForTheNewerFunctionOncePerRun) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        ClassLevelState::ResetAllForTests();
        // Clears the loader's own counters so ExistsCount below counts only this round's lookups.
        fw::FunctionLoader::ResetCounts();
        if (hidden) fw::FunctionLoader::Hide("CFPropertyListWrite");
        for (int i = 0; i < 3; ++i) {
            BufferStream target;
            fw::Text error;
            EXPECT_TRUE(Write(ListOf(kString), target.stream, kCFPropertyListBinaryFormat_v1_0, error));
        }
        // One lookup for three writes: the answer is cached after the first write, whether it was
        // yes or no.
        EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 1);
        // All three writes still run, each through the function the single lookup chose.
        EXPECT_EQ(Calls({hidden ? "CFPropertyListWriteToStream" : "CFPropertyListWrite"}), 3);
        ::TVCFResetCallCounts();
        fw::FunctionLoader::UnhideAll();
    }
}

TEST_F(CFPropertyListTest, WriteRaisesFunctionNotFoundWhenTheNewerFunctionVanishesAfterAYes) {
    BufferStream first, second;
    fw::Text error;
    // This write caches that the newer function exists.
    ASSERT_TRUE(Write(ListOf(kString), first.stream, kCFPropertyListXMLFormat_v1_0, error));
    // Hidden only now, so the cached yes is stale; Write does not look again and raises instead of
    // falling back.
    fw::FunctionLoader::Hide("CFPropertyListWrite");
    try {
        Write(ListOf(kString), second.stream, kCFPropertyListXMLFormat_v1_0, error);
        FAIL() << "no error raised";
    } catch (const fw::FunctionNotFoundException& e) {
        EXPECT_EQ(e.FunctionName(), "CFPropertyListWrite");
        EXPECT_EQ(e.LibraryName(), "Carbon.framework");
    }
    // Nothing may reach the second stream: all 4096 bytes are still zero.
    EXPECT_EQ(second.Bytes(), std::string(4096, '\0'));
}

// A failed write must give false and a non-empty reason on the newer and the older path, and both
// paths must give the same reason.
TEST_F(CFPropertyListTest, WriteGivesFalseAndThePlatformsReasonOnBothPaths) {
    struct Case {
        const char* name;
        std::shared_ptr<CFPropertyList> list;
        std::int64_t format;
        bool open;
    };
    // 300 is not a known format number; OpenStep is a known format that is not written; the last
    // case skips Open.
    const Case cases[] = {
        {"a null in a dictionary", Unwritable(), kCFPropertyListXMLFormat_v1_0, true},
        {"an unknown format", ListOf(kString), 300, true},
        {"the OpenStep format", ListOf(kString), kCFPropertyListOpenStepFormat, true},
        {"a stream not open", ListOf(kString), kCFPropertyListBinaryFormat_v1_0, false},
    };
    for (const Case& c : cases) {
        // Indexed by hidden: 0 holds the newer path's reason, 1 the older path's.
        std::string reasons[2];
        for (bool hidden : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hidden ? ", older path" : ", newer path"));
            // Reset every round, so the round with the hidden function really takes the older
            // path.
            ClassLevelState::ResetAllForTests();
            if (hidden) fw::FunctionLoader::Hide("CFPropertyListWrite");
            const auto buffer = fw::ByteBuffer::Create(4096);
            const auto stream = CFType::New<CFWriteStream>(buffer);
            if (c.open) {
                ASSERT_TRUE(stream->Open());
            }
            fw::Text error;
            EXPECT_FALSE(Write(c.list, stream, c.format, error));
            reasons[hidden] = error.ToUTF8();
            EXPECT_NE(reasons[hidden], "");
            fw::FunctionLoader::UnhideAll();
        }
        EXPECT_EQ(reasons[0], reasons[1]);
    }
}

// Nil list and nil stream both raise on both paths; neither gives false.
TEST_F(CFPropertyListTest, WriteOfNilRaisesTheNilObjectErrorOnBothPaths) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        ClassLevelState::ResetAllForTests();
        if (hidden) fw::FunctionLoader::Hide("CFPropertyListWrite");
        BufferStream target;
        fw::Text error;
        EXPECT_THROW(Write(nullptr, target.stream, kCFPropertyListXMLFormat_v1_0, error), fw::NilObjectException);
        EXPECT_THROW(Write(ListOf(kString), nullptr, kCFPropertyListXMLFormat_v1_0, error), fw::NilObjectException);
        fw::FunctionLoader::UnhideAll();
    }
}

// ---- WriteToFile --------------------------------------------------------------

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // Sorted, so comparisons do not depend on directory order; a full listing also shows any
    // temporary file left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode, so byte-for-byte comparisons see every byte unchanged.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned PermissionBits(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type bits
    // from st_mode.
    return info.st_mode & 07777;
}

// A dictionary of every kind of value, made through the wrappers.
std::shared_ptr<CFMutableDictionary> EveryKind() {
    // Holds every kind of leaf and container, so a round trip in either format covers them all.
    auto dictionary = CFType::New<CFMutableDictionary>();
    auto list = CFType::New<CFMutableArray>(std::int64_t(0));
    // The string carries a two-byte UTF-8 character, so text encoding is part of the round trip.
    list->Append(WrappedString("caf\xC3\xA9"));
    list->Append(CFType::New<CFNumber>(fw::Variant(std::int64_t(-5))));
    list->Append(CFType::New<CFNumber>(fw::Variant(2.5)));
    list->Append(CFBoolean::GetTrue());
    dictionary->Value(WrappedString("list"), list);
    dictionary->Value(WrappedString("when"), CFType::New<CFDate>(-3061152000.0));
    dictionary->Value(WrappedString("bytes"), CFType::New<CFData>(fw::ByteBuffer::FromText(fw::Text("\x01\x02"))));
    // An empty container, so round trips must also keep containers with nothing in them.
    dictionary->Value(WrappedString("empty"), CFType::New<CFMutableDictionary>());
    return dictionary;
}

TEST_F(CFPropertyListTest, WriteToFileWritesAListThatReadsBackEqualInBothFormats) {
    testsupport::TempFolder folder;
    const auto value = EveryKind();
    for (bool asXML : {true, false}) {
        SCOPED_TRACE(asXML ? "XML" : "binary");
        // Each format gets its own file, so the listing after the loop expects exactly two
        // entries.
        const std::string path = folder / (asXML ? "list.xml" : "list.bin");
        const auto file = std::make_shared<fw::FileItem>(path);
        ASSERT_TRUE(value->WriteToFile(file, asXML));
        // rfind with position 0 only matches at the start, so this checks the file begins with the
        // format's header.
        EXPECT_EQ(Contents(path).rfind(asXML ? "<?xml" : "bplist00", 0), 0u);
        const auto back = std::dynamic_pointer_cast<CFDictionary>(CFType::CreateFromPListFile(file, 0));
        ASSERT_NE(back, nullptr);
        // The list read back must equal the written one value for value, across every kind held.
        EXPECT_TRUE(back->Equals(value));
    }
    // Exactly the two target files: any temporary file from a write would show up here.
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"list.bin", "list.xml"}));
}

TEST_F(CFPropertyListTest, WriteToFileOfAClassThatIsNoPropertyListRaisesAndMakesNoFile) {
    testsupport::TempFolder folder;
    const auto url = CFType::New<CFURL>(CFStringArgument("https://example.com/"));
    const auto file = std::make_shared<fw::FileItem>(folder / "url.plist");
    // A class that is no property list raises IllegalCastException, and no file is created.
    EXPECT_THROW(url->WriteToFile(file, true), fw::IllegalCastException);
    // Raises even with a null file item, so the class check runs before the file item is looked
    // at.
    EXPECT_THROW(url->WriteToFile(nullptr, true), fw::IllegalCastException);
    EXPECT_TRUE(Listing(folder.Path()).empty());
}

TEST_F(CFPropertyListTest, WriteToFileOfANilItemGivesFalse) {
    // For a writable value, a null file item gives false, unlike the raise for a class that is no
    // property list.
    EXPECT_FALSE(EveryKind()->WriteToFile(nullptr, true));
}

TEST_F(CFPropertyListTest, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    testsupport::TempFolder folder;
    const std::string old = "the old file, byte for byte\n";
    auto withControlCharacter = CFType::New<CFMutableDictionary>();
    // XML 1.0 cannot carry the control character 0x07, so only the XML write of this value fails.
    withControlCharacter->Value(WrappedString("bell"), WrappedString("\x07"));
    struct Case {
        const char* name;
        std::shared_ptr<CFType> value;
        bool asXML;
    };
    const Case cases[] = {
        {"a null in a dictionary, XML", std::dynamic_pointer_cast<CFType>(Unwritable()), true},
        {"a null in a dictionary, binary", std::dynamic_pointer_cast<CFType>(Unwritable()), false},
        {"a control character in XML", withControlCharacter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten each round, with mode 0640, so every case starts from the same known file.
        const std::string path = folder.Write("list.plist", old);
        ::chmod(path.c_str(), 0640);
        // Each case must give false and keep the old file's bytes and mode, adding no other entry
        // to the folder.
        EXPECT_FALSE(c.value->WriteToFile(std::make_shared<fw::FileItem>(path), c.asXML));
        EXPECT_EQ(Contents(path), old);
        EXPECT_EQ(PermissionBits(path), 0640u);
        EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{"list.plist"});
    }

    // A folder in the file's place is not replaced.
    const std::string place = folder.MakeFolder("folder.plist");
    // The folder gets a file inside, so a replaced or emptied folder would show in its listing.
    folder.Write("folder.plist/inside", old);
    EXPECT_FALSE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(place), true));
    EXPECT_EQ(Listing(place), std::vector<std::string>{"inside"});
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"folder.plist", "list.plist"}));

    // A folder that does not exist gets nothing.
    EXPECT_FALSE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(folder / "missing/list.plist"), false));
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"folder.plist", "list.plist"}));
}

TEST_F(CFPropertyListTest, AnErrorRaisedWhileWritingLeavesTheOldFileAndNoTemporaryFile) {
    testsupport::TempFolder folder;
    const std::string path = folder.Write("list.plist", "old");
    const auto file = std::make_shared<fw::FileItem>(path);
    // This first write records that the newer write function exists.
    ASSERT_TRUE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(folder / "first.plist"), true));
    // Reported available, then gone.
    fw::FunctionLoader::Hide("CFPropertyListWrite");
    // The raise must still leave the old file as it was and remove the write's temporary file, as
    // the listing checks.
    EXPECT_THROW(EveryKind()->WriteToFile(file, true), fw::FunctionNotFoundException);
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"first.plist", "list.plist"}));
}

TEST_F(CFPropertyListTest, WriteToFileKeepsThePermissionBitsOfTheFileItReplaces) {
    testsupport::TempFolder folder;
    const std::string path = folder.Write("list.plist", "old");
    ::chmod(path.c_str(), 0604);
    ASSERT_TRUE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(path), false));
    EXPECT_EQ(PermissionBits(path), 0604u);
    EXPECT_EQ(Contents(path).rfind("bplist00", 0), 0u);

    // A new file gets the bits any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::string fresh = folder / "fresh.plist";
    ASSERT_TRUE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(fresh), true));
    // A new file gets 0666 less the umask: with a mask of 022 that is 0644.
    EXPECT_EQ(PermissionBits(fresh), 0666u & ~mask);
}

TEST_F(CFPropertyListTest, WriteToFileThroughALinkReplacesTheFileItNames) {
    testsupport::TempFolder folder;
    const std::string links = folder.MakeFolder("links");
    const std::string files = folder.MakeFolder("files");
    const std::string target = folder.Write("files/list.plist", "old");
    const std::string link = folder / "links/list.plist";
    // A relative link, resolved from the links folder to the file in the files folder.
    std::filesystem::create_symlink("../files/list.plist", link);

    ASSERT_TRUE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(link), true));
    // The link must stay a link; the write replaces the file the link names, not the link itself.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(target).rfind("<?xml", 0), 0u);
    // Neither folder may hold a leftover temporary file next to the link or the target.
    EXPECT_EQ(Listing(links), std::vector<std::string>{"list.plist"});
    EXPECT_EQ(Listing(files), std::vector<std::string>{"list.plist"});

    // A link to a file not there yet makes it.
    const std::string dangling = folder / "links/new.plist";
    std::filesystem::create_symlink("../files/new.plist", dangling);
    // The write through a link whose target does not exist yet must create that target, in binary
    // format, and keep the link.
    ASSERT_TRUE(EveryKind()->WriteToFile(std::make_shared<fw::FileItem>(dangling), false));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(Contents(folder / "files/new.plist").rfind("bplist00", 0), 0u);
}

}  // namespace
