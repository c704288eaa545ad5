// Property lists: every kind of value written and read back in both
// formats, the mutability of what is read, the bytes the writers make, and
// the values the writers refuse.
#include "PropertyListSupport.h"
#include "support/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plisttest;

using PropertyListTest = CFTest;

// Each test that loops over kFormats runs once in the XML format and once in the binary format.
// The OpenStep format is left out here because the writers refuse it, as UnknownFormatsAreRefused
// checks.
constexpr CFPropertyListFormat kFormats[] = {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0};

// Any format other than the XML one is labelled "binary", including unknown values. The label is
// used only in SCOPED_TRACE messages.
const char* formatName(CFPropertyListFormat format) {
    return format == kCFPropertyListXMLFormat_v1_0 ? "XML" : "binary";
}

// Seconds from 2001 of a UTC date and time.
constexpr CFAbsoluteTime k1904 = -3061152000.0;            // 1904-01-01T00:00:00Z
constexpr CFAbsoluteTime k2150 = 4702019696.0;             // 2150-01-01T12:34:56Z
// kYear1 and kYear9999End are the first and last seconds the XML writer accepts.
// XMLDatesOutsideTheWritableYearsAreRefused steps one second past each of them.
constexpr CFAbsoluteTime kYear1 = -63113904000.0;          // 0001-01-01T00:00:00Z
constexpr CFAbsoluteTime kYear9999End = 252423993599.0;    // 9999-12-31T23:59:59Z

// A trace label paired with an owned reference of any CF type, so values of different kinds can
// sit in one vector and be looped over.
struct Value {
    const char* name;
    CFOwned<CFTypeRef> value;
};

// Turns a typed owner into a CFOwned<CFTypeRef>. release() hands the single reference across
// without a retain or release, so the new owner releases exactly the reference the creating call
// returned.
template <class T>
Value value(const char* name, std::unique_ptr<T, CFReleaser> owned) {
    return Value{name, CFOwned<CFTypeRef>(owned.release())};
}

// Builds one value of every kind both writers must carry. It includes strings with markup, line
// ends and characters beyond the BMP; integers on each side of the 1-, 2- and 4-byte boundaries
// and at both int64 limits; reals with signed zero, NaN, infinities and the smallest denormal;
// 128-bit integers; dates at extreme years; data of several lengths; and containers, including
// empty and nested ones.
std::vector<Value> everyKind() {
    std::vector<Value> values;
    values.push_back(value("empty string", makeString("")));
    values.push_back(value("ASCII string", makeString("plain text")));
    values.push_back(value("markup characters", makeString("a < b && c > d; \"q\" 'a' ]]>")));
    values.push_back(value("line ends and tabs", makeString("one\r\ntwo\rthree\n\tfour")));
    values.push_back(value("non-ASCII string", makeString("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC")));
    values.push_back(value("astral characters", makeString("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E")));
    // Pairs such as 255/256, 65535/65536 and 4294967295/4294967296 sit on either side of a width
    // change, so an integer written one byte too narrow loses its high byte.
    for (int64_t n : {int64_t(0), int64_t(1), int64_t(-1), int64_t(255), int64_t(256), int64_t(65535),
                      int64_t(65536), int64_t(4294967295), int64_t(4294967296),
                      std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
        values.push_back(value("integer", integer(n)));
    }
    for (double d : {0.0, -0.0, 0.1, 1.0 / 3, -2.5e-300, 1e300, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     9007199254740993.0}) {
        values.push_back(value("real", real(d)));
    }
    // These two values do not fit in int64_t, so they are built as 128-bit numbers with high word
    // 0.
    values.push_back(value("2^63, past the signed integers", integer128(0, uint64_t(1) << 63)));
    values.push_back(value("2^64 - 1, the largest integer", integer128(0, ~uint64_t(0))));
    const float single = 0.1f;
    values.push_back(value("4-byte real", CFOwned<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat32Type, &single))));
    // The boolean constants are not created here, so CFRetain gives the owner a reference of its
    // own to release.
    values.push_back(Value{"true", CFOwned<CFTypeRef>(CFRetain(kCFBooleanTrue))});
    values.push_back(Value{"false", CFOwned<CFTypeRef>(CFRetain(kCFBooleanFalse))});
    for (CFAbsoluteTime t : {0.0, k1904, k2150, kYear1, kYear9999End, -1.0, 86399.0}) {
        values.push_back(value("date", date(t)));
    }
    values.push_back(value("empty data", makeData("")));
    values.push_back(value("data of every byte", makeData(std::string("\x00\x01\x7F\x80\xFE\xFF", 6))));
    // Each byte is i * 37 truncated to a char, so the bytes vary. For example, i = 7 gives 259,
    // stored as 3.
    for (size_t n : {1, 2, 3, 4, 56, 57, 58, 1000}) {
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 37);
        values.push_back(value("data", makeData(bytes)));
    }
    values.push_back(value("empty array", array({})));
    values.push_back(value("empty dictionary", dictionary({})));
    CFOwned<CFStringRef> key = makeString("key"), other = makeString("\xC3\xA9t\xC3\xA9"), empty = makeString("");
    CFOwned<CFArrayRef> inner = array({key.get(), kCFBooleanTrue});
    // Temporaries such as dictionary({}).get() live until the end of the full expression.
    // CFArrayCreate and CFDictionaryCreate retain them through the kCFType callbacks before they
    // are released.
    CFOwned<CFDictionaryRef> nested = dictionary({{key.get(), inner.get()}, {other.get(), dictionary({}).get()}});
    values.push_back(value("nested containers", array({nested.get(), array({array({}).get()}).get(), key.get()})));
    values.push_back(value("dictionary with an empty key", dictionary({{empty.get(), key.get()}})));
    std::vector<const void*> many;
    CFOwned<CFNumberRef> seven = integer(7);
    // Even slots hold key and odd slots hold seven, giving 300 entries. That is more than a
    // one-byte count of 255.
    for (int i = 0; i < 300; ++i) many.push_back(i % 2 ? seven.get() : static_cast<CFTypeRef>(key.get()));
    values.push_back(value("array of 300",
                           CFOwned<CFArrayRef>(CFArrayCreate(nullptr, many.data(), 300, &kCFTypeArrayCallBacks))));
    return values;
}

// Round-trips every value in both formats. The writer must report no error, and the reader must
// give back a value that is CFEqual to the original and has the same type ID.
TEST_F(PropertyListTest, EveryKindOfValueReadsBackEqualInBothFormats) {
    for (const Value& v : everyKind()) {
        for (CFPropertyListFormat format : kFormats) {
            SCOPED_TRACE(std::string(v.name) + " in " + formatName(format));
            std::string error;
            const std::string bytes = writeList(v.value.get(), format, &error);
            // ASSERT_* returns from the whole test body, so a failed write ends every remaining
            // value and format, not only this one.
            ASSERT_FALSE(bytes.empty()) << error;
            EXPECT_EQ(error, "");
            CFOwned<CFPropertyListRef> back = readList(bytes, 0, &error);
            ASSERT_NE(back, nullptr) << error << "\n" << bytes;
            EXPECT_EQ(error, "");
            EXPECT_TRUE(CFEqual(back.get(), v.value.get())) << bytes;
            EXPECT_EQ(CFGetTypeID(back.get()), CFGetTypeID(v.value.get()));
        }
    }
}

// An integer 3 and a real 3.0 are both CF numbers, so the kind each one is read back as is checked
// through CFNumberIsFloatType.
TEST_F(PropertyListTest, ReadIntegersAndRealsKeepTheirKind) {
    for (CFPropertyListFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        CFOwned<CFArrayRef> numbers = array({integer(3).get(), real(3.0).get()});
        CFOwned<CFPropertyListRef> back = readList(writeList(numbers.get(), format));
        ASSERT_NE(back, nullptr);
        const auto list = static_cast<CFArrayRef>(back.get());
        EXPECT_FALSE(CFNumberIsFloatType(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(list, 0))));
        EXPECT_TRUE(CFNumberIsFloatType(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(list, 1))));
    }
}

// Reads three boundary integers from hand-built binary and XML lists. It checks the CFNumber type
// each is read as and its 128-bit value, then writes it back. The binary output must equal the
// hand-built bytes exactly, and the XML output must hold the same element.
TEST_F(PropertyListTest, IntegersFromTheSmallestSignedToTheLargestUnsignedWriteBackAsOtherWritersWriteThem) {
    constexpr uint64_t kTwo63 = uint64_t(1) << 63;
    struct Case {
        const char* name;
        CFSInt128Struct value;
        CFNumberType type;     // as read
        std::string binary;    // the object as other writers write it
        const char* xml;
    };
    // Values are 128-bit two's complement: -2^63 is high -1 with low 2^63. The binary objects are
    // one byte followed by 8 bytes for the 64-bit case, or by 16 bytes for the two 128-bit cases.
    const Case cases[] = {
        {"-2^63", {-1, kTwo63}, kCFNumberSInt64Type, "\x13" + bigEndian(kTwo63, 8), "<integer>-9223372036854775808</integer>"},
        {"2^63", {0, kTwo63}, kCFNumberSInt128Type, "\x14" + bigEndian(0, 8) + bigEndian(kTwo63, 8),
         "<integer>9223372036854775808</integer>"},
        {"2^64 - 1", {0, ~0ull}, kCFNumberSInt128Type, "\x14" + bigEndian(0, 8) + bigEndian(~0ull, 8),
         "<integer>18446744073709551615</integer>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the default top of 0, the first object is the root, and the test reads it as an
        // array whose element 0 is the integer. For -2^63, the header takes bytes 0–7, the root
        // sits at offset 8 and the integer at 10. The offset table starts at 19 with one-byte
        // entries, followed by the 32-byte trailer.
        const std::string inBinary = binaryList({"\xA1\x01", c.binary});
        const std::string inXML = "<plist><array>" + std::string(c.xml) + "</array></plist>";
        for (const std::string& bytes : {inBinary, inXML}) {
            std::string error;
            CFOwned<CFPropertyListRef> list = readList(bytes, 0, &error);
            ASSERT_NE(list, nullptr) << error;
            const auto number = static_cast<CFNumberRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list.get()), 0));
            // The case's type fixes the read width: -2^63 still fits int64 and must read as a
            // 64-bit number, while 2^63 and above must read as 128-bit ones.
            EXPECT_EQ(CFNumberGetType(number), c.type);
            CFSInt128Struct value{};
            // Asking for kCFNumberSInt128Type works whichever width was stored, so one comparison
            // of high and low covers all three cases.
            EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt128Type, &value));
            EXPECT_EQ(value.high, c.value.high);
            EXPECT_EQ(value.low, c.value.low);
            CFOwned<CFNumberRef> expected = integer128(c.value.high, c.value.low);
            EXPECT_EQ(CFNumberCompare(number, expected.get(), nullptr), kCFCompareEqualTo);

            // Byte-for-byte equality with inBinary holds only if the writer picks the same integer
            // width, offset width and reference width as binaryList did.
            const std::string binary = writeList(list.get(), kCFPropertyListBinaryFormat_v1_0, &error);
            EXPECT_EQ(binary, inBinary) << error;
            const std::string xml = writeList(list.get(), kCFPropertyListXMLFormat_v1_0, &error);
            // The XML writer indents children of the root array by one tab, so the element must
            // appear alone on a tab-indented line.
            EXPECT_NE(xml.find("\t" + std::string(c.xml) + "\n"), std::string::npos) << xml << error;
            for (const std::string& written : {binary, xml}) {
                CFOwned<CFPropertyListRef> back = readList(written);
                ASSERT_NE(back, nullptr);
                EXPECT_TRUE(CFEqual(back.get(), list.get()));
            }
        }
    }
}

// ---- Lists other writers write ---------------------------------------------

// Python's plistlib writes the list in both formats; ours reads each and
// writes it back in both; plistlib then reads ours equal to its own.
constexpr const char* kPlistlibScript = R"PY(
import datetime, plistlib, sys
folder, step = sys.argv[1], sys.argv[2]
value = {
    "two63": 2**63, "largest": 2**64 - 1, "smallest": -2**63, "minus one": -1, "byte": 255, "2^40": 2**40,
    "integers": [2**63, 2**64 - 1, -2**63, 2**63 - 1, 0],
    "ascii": "plain", "text": "Gr\u00fc\u00dfe \u2603 \U0001F600", "real": 1.5, "flag": True,
    "data": bytes(range(256)), "date": datetime.datetime(2001, 1, 1, 12, 30),
    "nested": {"empty": [], "more": {"k": "v"}},
}
formats = {"binary": plistlib.FMT_BINARY, "xml": plistlib.FMT_XML}
if step == "write":
    for name, fmt in formats.items():
        with open(f"{folder}/{name}.plist", "wb") as f:
            plistlib.dump(value, f, fmt=fmt)
else:
    bad = []
    for name in formats:
        theirs = plistlib.load(open(f"{folder}/{name}.plist", "rb"))
        for out in formats:
            ours = plistlib.load(open(f"{folder}/{name}-as-{out}.plist", "rb"))
            if ours != theirs or ours != value:
                bad.append(f"{name} written back as {out}: {ours!r}")
    print("\n".join(bad) if bad else "equal")
)PY";

// Runs the script in two steps. "write" makes binary.plist and xml.plist. The reader here reads
// each file and writes it back in both formats as <name>-as-<format>.plist. "check" then has
// plistlib compare every written-back list with its own.
TEST_F(PropertyListTest, ListsPlistlibWritesReadAndWriteBackAsPlistlibReadsThem) {
    // std::system returns nonzero when python3 is missing or plistlib cannot be imported, and the
    // test is then skipped rather than failed.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with plistlib is not installed";
    }
    testsupport::TempFolder folder;
    const std::string script = folder.Write("plists.py", kPlistlibScript);
    // The script path and folder are passed as single-quoted shell arguments, and the step name is
    // appended as the last argument.
    const std::string run = "python3 '" + script + "' '" + folder.Path().string() + "' ";
    ASSERT_EQ(std::system((run + "write").c_str()), 0);
    for (const char* name : {"binary", "xml"}) {
        SCOPED_TRACE(name);
        std::string error;
        CFOwned<CFPropertyListRef> list = readList(testsupport::FileBytes(folder / (std::string(name) + ".plist")), 0, &error);
        ASSERT_NE(list, nullptr) << error;
        // Looks up a key in the read dictionary and returns its value cast to a number. The result
        // is null when the key is absent.
        const auto entry = [&](const char* key) {
            CFOwned<CFStringRef> k = makeString(key);
            const void* value = nullptr;
            CFDictionaryGetValueIfPresent(static_cast<CFDictionaryRef>(list.get()), k.get(), &value);
            return static_cast<CFNumberRef>(value);
        };
        // 2^64 - 1 must be read as a 128-bit number, while -2^63 still fits and stays 64-bit.
        EXPECT_EQ(CFNumberGetType(entry("largest")), kCFNumberSInt128Type);
        EXPECT_EQ(CFNumberGetType(entry("smallest")), kCFNumberSInt64Type);
        for (CFPropertyListFormat format : kFormats) {
            const std::string bytes = writeList(list.get(), format, &error);
            ASSERT_FALSE(bytes.empty()) << error;
            folder.Write(std::string(name) + "-as-" + (format == kCFPropertyListXMLFormat_v1_0 ? "xml" : "binary") +
                             ".plist",
                         bytes);
        }
    }
    const std::string verdict = folder / "verdict.txt";
    // The check step's output, including anything printed to stderr, goes to verdict.txt, so a
    // failing run shows the mismatches or the traceback.
    ASSERT_EQ(std::system((run + "check >'" + verdict + "' 2>&1").c_str()), 0) << testsupport::FileBytes(verdict);
    EXPECT_EQ(testsupport::FileBytes(verdict), "equal\n");
}

// The binary format keeps the exact double of each date. XML keeps whole seconds rounded down, so
// 0.75 reads back as 0 and -0.25 as -1. Dates past the year 9999, such as 1e12, cannot be written
// as XML at all.
TEST_F(PropertyListTest, DatesKeepTheirTimeExactlyInBinaryAndToTheEarlierSecondInXML) {
    struct Case {
        CFAbsoluteTime time;
        CFAbsoluteTime inXML;
        const char* xmlText;
    };
    const Case cases[] = {
        {0.0, 0.0, "2001-01-01T00:00:00Z"},
        {0.75, 0.0, "2001-01-01T00:00:00Z"},
        {-0.25, -1.0, "2000-12-31T23:59:59Z"},
        {k1904 + 0.5, k1904, "1904-01-01T00:00:00Z"},
        {k2150 + 0.999, k2150, "2150-01-01T12:34:56Z"},
        {-978307200.0, -978307200.0, "1970-01-01T00:00:00Z"},
        {2147483648.0 - 978307200.0, 2147483648.0 - 978307200.0, "2038-01-19T03:14:08Z"},
        {kYear1, kYear1, "0001-01-01T00:00:00Z"},
        {kYear9999End + 0.5, kYear9999End, "9999-12-31T23:59:59Z"},
        {-3119212800.0, -3119212800.0, "1902-02-28T00:00:00Z"},
        {1.0e12, 1.0e12, nullptr},  // past the year 9999: binary only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        CFOwned<CFDateRef> when = date(c.time);
        CFOwned<CFPropertyListRef> binary = readList(writeList(when.get(), kCFPropertyListBinaryFormat_v1_0));
        ASSERT_NE(binary, nullptr);
        // The comparison is an exact double comparison, so any rounding by the binary writer or
        // reader fails here.
        EXPECT_EQ(CFDateGetAbsoluteTime(static_cast<CFDateRef>(binary.get())), c.time);

        std::string error;
        const std::string xml = writeList(when.get(), kCFPropertyListXMLFormat_v1_0, &error);
        // A null xmlText marks a date only the binary format carries. The XML write must give no
        // bytes and name the year range in its reason.
        if (!c.xmlText) {
            EXPECT_EQ(xml, "");
            EXPECT_NE(error.find("years 1 to 9999"), std::string::npos) << error;
            continue;
        }
        EXPECT_NE(xml.find(std::string("<date>") + c.xmlText + "</date>"), std::string::npos) << xml;
        CFOwned<CFPropertyListRef> back = readList(xml);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(CFDateGetAbsoluteTime(static_cast<CFDateRef>(back.get())), c.inXML);
    }
}

// Dates one second outside years 1 to 9999, NaN, the infinities and -1e300 are refused by the XML
// writer. Each date is placed inside a dictionary, so the refusal must come from a nested value.
// The binary writer must still carry each of them exactly.
TEST_F(PropertyListTest, XMLDatesOutsideTheWritableYearsAreRefused) {
    for (CFAbsoluteTime t : {kYear1 - 1, kYear9999End + 1, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -1e300}) {
        SCOPED_TRACE(t);
        CFOwned<CFDictionaryRef> holder = dictionary({{makeString("when").get(), date(t).get()}});
        std::string error;
        EXPECT_EQ(writeList(holder.get(), kCFPropertyListXMLFormat_v1_0, &error), "");
        EXPECT_NE(error, "");
        CFOwned<CFPropertyListRef> binary = readList(writeList(holder.get(), kCFPropertyListBinaryFormat_v1_0));
        ASSERT_NE(binary, nullptr);
        EXPECT_TRUE(CFEqual(binary.get(), holder.get()));
    }
}

// Fixes the exact XML text. Dictionary keys appear sorted (bytes, list, name, when) and are
// indented one tab per level. Empty containers are written as <array/> and <dict/>, and infinity
// as "-infinity". Ampersand, less-than, greater-than and CR become entities while quotes stay as
// they are. Non-ASCII text is written raw in UTF-8, the date is rounded down to the second, and
// data is base64 on its own line.
TEST_F(PropertyListTest, XMLWriterMakesTheStandardDocument) {
    CFOwned<CFStringRef> name = makeString("name"), list = makeString("list"), when = makeString("when");
    CFOwned<CFStringRef> bytes = makeString("bytes"), quote = makeString("Tom & \"Jerry\" <\xC3\xA9>\r");
    CFOwned<CFDictionaryRef> value = dictionary({
        {name.get(), quote.get()},
        {list.get(), array({integer(-12).get(), real(0.5).get(), real(-INFINITY).get(), kCFBooleanTrue,
                            array({}).get(), dictionary({}).get()}).get()},
        {when.get(), date(k1904 + 0.9).get()},
        {bytes.get(), makeData("Trevalune").get()},
    });
    EXPECT_EQ(writeList(value.get(), kCFPropertyListXMLFormat_v1_0),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>bytes</key>\n"
              "\t<data>\n"
              "\tVHJldmFsdW5l\n"
              "\t</data>\n"
              "\t<key>list</key>\n"
              "\t<array>\n"
              "\t\t<integer>-12</integer>\n"
              "\t\t<real>0.5</real>\n"
              "\t\t<real>-infinity</real>\n"
              "\t\t<true/>\n"
              "\t\t<array/>\n"
              "\t\t<dict/>\n"
              "\t</array>\n"
              "\t<key>name</key>\n"
              "\t<string>Tom &amp; \"Jerry\" &lt;\xC3\xA9&gt;&#13;</string>\n"
              "\t<key>when</key>\n"
              "\t<date>1904-01-01T00:00:00Z</date>\n"
              "</dict>\n"
              "</plist>\n");
}

// Two dictionaries with the same pairs, set in opposite orders, must write identical bytes, and
// repeating a write must give the same bytes again. The keys "a", "b", "B" and "á" make the order
// depend on case and non-ASCII characters, not only on insertion.
TEST_F(PropertyListTest, EqualValuesGiveEqualBytesWhateverTheOrderTheirKeysWereSet) {
    CFOwned<CFStringRef> a = makeString("a"), b = makeString("b"), upper = makeString("B"),
                         accented = makeString("\xC3\xA1");
    CFOwned<CFNumberRef> one = integer(1), two = integer(2), three = integer(3), four = integer(4);
    CFOwned<CFDictionaryRef> first = dictionary(
        {{a.get(), one.get()}, {b.get(), two.get()}, {upper.get(), three.get()}, {accented.get(), four.get()}});
    CFOwned<CFDictionaryRef> second = dictionary(
        {{accented.get(), four.get()}, {upper.get(), three.get()}, {b.get(), two.get()}, {a.get(), one.get()}});
    ASSERT_TRUE(CFEqual(first.get(), second.get()));
    for (CFPropertyListFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        const std::string bytes = writeList(first.get(), format);
        EXPECT_EQ(bytes, writeList(second.get(), format));
        EXPECT_EQ(bytes, writeList(first.get(), format));
    }
}

// Builds 40 levels, each an array holding the level below twice, over two distinct but equal
// 1000-byte strings.
TEST_F(PropertyListTest, BinaryWriterWritesEqualValuesAndSharedContainersOnce) {
    const std::string longText(1000, 'x');
    CFOwned<CFStringRef> first = makeString(longText), second = makeString(longText);
    CFOwned<CFArrayRef> shared = array({first.get(), second.get()});
    // Each level holds the one below twice: written out in full it would
    // hold 2^40 strings.
    CFOwned<CFArrayRef> level(static_cast<CFArrayRef>(CFRetain(shared.get())));
    for (int i = 0; i < 40; ++i) level = array({level.get(), level.get()});
    const std::string bytes = writeList(level.get(), kCFPropertyListBinaryFormat_v1_0);
    EXPECT_GT(bytes.size(), longText.size());
    // The 400-byte margin leaves room for about 41 small arrays, the offset table and the trailer,
    // but not for a second copy of the 1000-character text. It therefore holds only if equal
    // strings and each shared level are written once.
    EXPECT_LT(bytes.size(), longText.size() + 400);
    CFOwned<CFPropertyListRef> back = readList(bytes);
    ASSERT_NE(back, nullptr);
    // The copy read shares its levels as the value written does.
    CFTypeRef node = back.get();
    for (int i = 0; i < 40; ++i) {
        const auto list = static_cast<CFArrayRef>(node);
        // Reading must preserve the sharing: both slots of every level point to the same object,
        // not to two equal copies.
        ASSERT_EQ(CFArrayGetValueAtIndex(list, 0), CFArrayGetValueAtIndex(list, 1));
        node = CFArrayGetValueAtIndex(list, 0);
    }
    // After 40 steps, node is the bottom array of the two strings. It is compared by value, since
    // it is a read copy.
    EXPECT_TRUE(CFEqual(node, shared.get()));
}

// A list of many small containers: `count` records under "records", each a
// dictionary of a name, an integer, a real, a boolean and an array of two
// tags, every string, integer and real its own.
CFOwned<CFDictionaryRef> records(int count) {
    // The keys are created once and shared by every record. The name, integer, real and two tag
    // strings of each record are new, so record i differs from every other.
    CFOwned<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFOwned<CFStringRef> name = makeString("name"), id = makeString("id"), score = makeString("score"),
                         flag = makeString("flag"), tags = makeString("tags");
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        CFOwned<CFDictionaryRef> record = dictionary(
            {{name.get(), makeString("record " + n).get()},
             {id.get(), integer(1000000 + i).get()},
             {score.get(), real(i * 0.25 + 0.125).get()},
             {flag.get(), i % 3 ? kCFBooleanTrue : kCFBooleanFalse},
             {tags.get(), array({makeString("a" + n).get(), makeString("b\xC3\xA9" + n).get()}).get()}});
        CFArrayAppendValue(list.get(), record.get());
    }
    // makeString("records") is a temporary that the dictionary retains before the temporary is
    // released at the end of the statement.
    return dictionary({{makeString("records").get(), list.get()}});
}

// Returns the value stored under key, or null when the dictionary has no such key.
const void* valueOf(CFDictionaryRef dict, const void* key) {
    const void* value = nullptr;
    return CFDictionaryGetValueIfPresent(dict, key, &value) ? value : nullptr;
}

TEST_F(PropertyListTest, BinaryWriterWritesTheSameBytesWhateverItWroteBeforeOnTheThread) {
    // The writer keeps its working memory on the thread for the next write,
    // and gives it back after a write of a far smaller value: the bytes of
    // each list must not depend on what was written before, nor on a write
    // that failed halfway.
    CFOwned<CFStringRef> shared = makeString("shared");
    CFOwned<CFArrayRef> twice = array({shared.get(), shared.get()});
    struct Shape {
        const char* name;
        CFOwned<CFTypeRef> value;
    };
    std::vector<Shape> shapes;
    shapes.push_back({"an empty array", CFOwned<CFTypeRef>(array({}).release())});
    shapes.push_back({"one string", CFOwned<CFTypeRef>(makeString("alone").release())});
    shapes.push_back({"shared containers", CFOwned<CFTypeRef>(array({twice.get(), twice.get(), shared.get()}).release())});
    shapes.push_back({"3 records", CFOwned<CFTypeRef>(records(3).release())});
    shapes.push_back({"1,000 records", CFOwned<CFTypeRef>(records(1000).release())});
    // Past 65,536 objects: references of 4 bytes.
    shapes.push_back({"15,000 records", CFOwned<CFTypeRef>(records(15000).release())});
    // kLarge is the index of the 15,000-record shape. Each record adds seven objects of its own
    // (the dictionary, three strings, the integer, the real and the tag array), so that shape
    // holds over 105,000 objects.
    constexpr size_t kLarge = 5;

    // Each written first on a thread of its own, where nothing was kept.
    std::vector<std::string> expected(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        // The thread is joined at once, so capturing i and expected by reference is valid, and
        // each expected entry is written by a thread that has never written anything before.
        std::thread([&] { expected[i] = writeList(shapes[i].value.get(), kCFPropertyListBinaryFormat_v1_0); }).join();
        SCOPED_TRACE(shapes[i].name);
        ASSERT_FALSE(expected[i].empty());
        CFOwned<CFPropertyListRef> back = readList(expected[i]);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(CFEqual(back.get(), shapes[i].value.get()));
    }
    // Then on this thread in an order that grows, reuses and gives back the
    // memory kept, with a write refused halfway through a large value.
    CFOwned<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("https://example.com/"), nullptr));
    // The array holds the large value followed by a URL, which the binary writer cannot carry, so
    // the refusal comes after the large value.
    CFOwned<CFArrayRef> refused = array({shapes[kLarge].value.get(), url.get()});
    // The order runs the large value twice and then the empty array. It reuses 1,000 records
    // between large writes and ends with small values after large ones. The refused write follows
    // step 6, and the large value is written again at step 7.
    const size_t order[] = {kLarge, kLarge, 0, 4, kLarge, 2, 3, kLarge, 1, 4, 4, 5, 0};
    for (size_t step = 0; step < std::size(order); ++step) {
        const Shape& shape = shapes[order[step]];
        SCOPED_TRACE(std::string("step ") + std::to_string(step) + ": " + shape.name);
        // Every write on this thread must match the bytes from a fresh thread, whatever was
        // written, or refused, before it.
        EXPECT_EQ(writeList(shape.value.get(), kCFPropertyListBinaryFormat_v1_0), expected[order[step]]);
        if (step == 6) {
            std::string error;
            EXPECT_TRUE(writeList(refused.get(), kCFPropertyListBinaryFormat_v1_0, &error).empty());
            // The reason names the refused type, here "CFURL".
            EXPECT_NE(error.find("CFURL"), std::string::npos) << error;
        }
    }
}

// Writes a dictionary of arrays and dictionaries of sizes 0, 1, 5, 9 and 100, and reads it with
// each mutability option. Every read container must compare and hash like the original. Copies,
// and the read containers themselves when read as mutable, must grow past their read size, while
// an immutable read container keeps its count.
TEST_F(PropertyListTest, ContainersReadBehaveAsThoseMadeThroughTheFunctions) {
    // Arrays and dictionaries of several sizes, empty ones among them, each
    // read at its size in one step.
    std::vector<CFOwned<CFTypeRef>> items;
    CFOwned<CFMutableDictionaryRef> sized(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (int count : {0, 1, 5, 9, 100}) {
        CFOwned<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFOwned<CFMutableDictionaryRef> dict(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        for (int i = 0; i < count; ++i) {
            CFArrayAppendValue(list.get(), integer(i).get());
            // Dictionary entries map "k<i>" to the string "<i>", so "k0" maps to "0" in every
            // dictionary of size one or more.
            CFDictionarySetValue(dict.get(), makeString("k" + std::to_string(i)).get(), makeString(std::to_string(i)).get());
        }
        CFDictionarySetValue(sized.get(), makeString("array " + std::to_string(count)).get(), list.get());
        CFDictionarySetValue(sized.get(), makeString("dict " + std::to_string(count)).get(), dict.get());
    }
    // The same bytes are read three times per format, once with each option.
    const CFOptionFlags options[] = {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                     kCFPropertyListMutableContainersAndLeaves};
    for (CFPropertyListFormat format : kFormats) {
        const std::string bytes = writeList(sized.get(), format);
        for (CFOptionFlags option : options) {
            SCOPED_TRACE(std::string(formatName(format)) + ", option " + std::to_string(option));
            CFOwned<CFPropertyListRef> list = readList(bytes, option);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(CFEqual(list.get(), sized.get()));
            // Equality is checked in both directions, because CFEqual dispatches on its first
            // argument.
            EXPECT_TRUE(CFEqual(sized.get(), list.get()));
            // Equal values must hash equal, so the read containers must compute the same hash as
            // the ones made through CFArray and CFDictionary.
            EXPECT_EQ(CFHash(list.get()), CFHash(sized.get()));
            const auto read = static_cast<CFDictionaryRef>(list.get());
            const CFIndex count = CFDictionaryGetCount(read);
            // The dictionary has ten entries: an array and a dictionary for each of the five
            // sizes.
            std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
            CFDictionaryGetKeysAndValues(read, keys.data(), values.data());
            for (CFIndex i = 0; i < count; ++i) {
                SCOPED_TRACE(text(static_cast<CFStringRef>(keys[static_cast<size_t>(i)])));
                const void* item = values[static_cast<size_t>(i)];
                EXPECT_TRUE(CFEqual(item, valueOf(sized.get(), keys[static_cast<size_t>(i)])));
                // Copies that may change grow past the size read, and so do
                // the containers read as mutable; what was read stays.
                std::vector<CFOwned<CFTypeRef>> grown;
                if (CFGetTypeID(item) == CFArrayGetTypeID()) {
                    const auto readArray = static_cast<CFArrayRef>(item);
                    const CFIndex before = CFArrayGetCount(readArray);
                    CFMutableArrayRef copy = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
                    for (CFIndex k = 0; k < before; ++k) CFArrayAppendValue(copy, CFArrayGetValueAtIndex(readArray, k));
                    grown.emplace_back(copy);
                    // The read array itself is grown only when the option made containers mutable.
                    // The const_cast at 628 is needed because the read values come back as const
                    // pointers.
                    if (option != kCFPropertyListImmutable) grown.emplace_back(CFRetain(readArray));
                    for (const CFOwned<CFTypeRef>& g : grown) {
                        auto growing = static_cast<CFMutableArrayRef>(const_cast<void*>(g.get()));
                        for (int k = 0; k < 40; ++k) CFArrayAppendValue(growing, integer(-k).get());
                        ASSERT_EQ(CFArrayGetCount(growing), before + 40);
                        // The 40 appended integers are 0 down to -39, so the last one sits at
                        // index before + 39.
                        EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(growing, before + 39), integer(-39).get()));
                        if (before > 0) {
                            // For arrays of size one or more, element 0 was written as integer 0
                            // and must survive the growth.
                            EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(growing, 0), integer(0).get()));
                        }
                    }
                    if (option == kCFPropertyListImmutable) {
                        EXPECT_EQ(CFArrayGetCount(readArray), before);
                    }
                } else {
                    const auto readDict = static_cast<CFDictionaryRef>(item);
                    const CFIndex before = CFDictionaryGetCount(readDict);
                    grown.emplace_back(CFDictionaryCreateMutableCopy(nullptr, 0, readDict));
                    // As for arrays, the read dictionary joins the list of grown containers only
                    // when it was read as mutable.
                    if (option != kCFPropertyListImmutable) grown.emplace_back(CFRetain(readDict));
                    for (const CFOwned<CFTypeRef>& g : grown) {
                        auto growing = static_cast<CFMutableDictionaryRef>(const_cast<void*>(g.get()));
                        for (int k = 0; k < 40; ++k) {
                            CFDictionarySetValue(growing, makeString("new " + std::to_string(k)).get(), integer(k).get());
                        }
                        ASSERT_EQ(CFDictionaryGetCount(growing), before + 40);
                        EXPECT_TRUE(CFEqual(valueOf(growing, CFSTR("new 39")), integer(39).get()));
                        if (before > 0) {
                            EXPECT_TRUE(CFEqual(valueOf(growing, CFSTR("k0")), CFSTR("0")));
                            // Removing "k0" checks that removal works too, on the copy and on a
                            // dictionary read as mutable.
                            CFDictionaryRemoveValue(growing, CFSTR("k0"));
                            EXPECT_FALSE(CFDictionaryContainsKey(growing, CFSTR("k0")));
                        }
                    }
                    // For immutable reads, only the copy grew, and the read dictionary must keep
                    // its original count.
                    if (option == kCFPropertyListImmutable) {
                        EXPECT_EQ(CFDictionaryGetCount(readDict), before);
                    }
                }
            }
        }
    }
}

// ---- Writing to streams -------------------------------------------------

// A stream over a buffer that holds only 'x' bytes until written.
struct BufferStream {
    // Fills the buffer with 'x', so untouched() can detect any byte a writer handed to the stream.
    // Leaving the stream unopened lets a case pass a stream that was never opened.
    explicit BufferStream(size_t capacity, bool open = true) : bytes(capacity, 'x') {
        stream.reset(CFWriteStreamCreateWithBuffer(nullptr, reinterpret_cast<UInt8*>(bytes.data()),
                                                   static_cast<CFIndex>(capacity)));
        if (open) CFWriteStreamOpen(stream.get());
    }
    // The stream is closed on destruction whether or not it was opened.
    ~BufferStream() { CFWriteStreamClose(stream.get()); }
    // True only while every byte of the buffer is still 'x'.
    bool untouched() const { return bytes == std::string(bytes.size(), 'x'); }

    // bytes must stay declared before stream. Members are destroyed in reverse order, so the
    // stream is released before the buffer it writes into.
    std::string bytes;
    CFOwned<CFWriteStreamRef> stream;
};

// The older function, which reports a CFStringRef, and CFPropertyListWrite, which reports a
// CFErrorRef, must return the same count and write the same bytes. Those bytes must also match
// what writeList gives.
TEST_F(PropertyListTest, BothStreamFunctionsWriteTheSameBytesAndCountThem) {
    CFOwned<CFDictionaryRef> value = dictionary({{makeString("k").get(), array({integer(1).get()}).get()}});
    for (CFPropertyListFormat format : kFormats) {
        SCOPED_TRACE(formatName(format));
        BufferStream first(4096), second(4096);
        CFStringRef errorString = nullptr;
        const CFIndex written = CFPropertyListWriteToStream(value.get(), first.stream.get(), format, &errorString);
        EXPECT_EQ(errorString, nullptr);
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListWrite(value.get(), second.stream.get(), format, 0, &error), written);
        EXPECT_EQ(error, nullptr);
        ASSERT_GT(written, 0);
        EXPECT_EQ(first.bytes.substr(0, static_cast<size_t>(written)), writeList(value.get(), format));
        EXPECT_EQ(first.bytes, second.bytes);
        // The byte just past the returned count is still 'x', so the count is exact and nothing is
        // written beyond it.
        EXPECT_EQ(first.bytes[static_cast<size_t>(written)], 'x');
        // The reasons may be left out.
        BufferStream third(4096);
        EXPECT_EQ(CFPropertyListWrite(value.get(), third.stream.get(), format, 0, nullptr), written);
    }
}

// Each failure must yield 0 from both functions, with the same reason text from each and the error
// code and Cocoa domain given in the case. Except for stream errors, the buffer must stay
// untouched.
TEST_F(PropertyListTest, StreamFunctionsReportWhatKeptThemFromWriting) {
    CFOwned<CFDictionaryRef> unwritable = dictionary({{makeString("k").get(), kCFNull}});
    CFOwned<CFStringRef> value = makeString("value");
    // Refused only at its end, after far more bytes than are handed on at
    // once.
    CFOwned<CFStringRef> filler = makeString("a reason worth writing down");
    // 20,001 entries share one string and end with kCFNull. The buffer of 4 << 20 bytes (4 MiB) is
    // large enough, so only the null can cause the refusal.
    std::vector<const void*> many(20001, filler.get());
    many.back() = kCFNull;
    CFOwned<CFArrayRef> refusedLate(
        CFArrayCreate(nullptr, many.data(), static_cast<CFIndex>(many.size()), &kCFTypeArrayCallBacks));
    struct Case {
        const char* name;
        CFPropertyListRef list;
        size_t capacity;  // of the stream's buffer; 0 for no stream
        bool open;
        CFIndex code;
        const char* reason;
    };
    const Case cases[] = {
        {"a value the format cannot carry", unwritable.get(), 4096, true, 3852, "CFNull"},
        {"a value refused at its end", refusedLate.get(), 4 << 20, true, 3852, "CFNull"},
        {"no list", nullptr, 4096, true, 3852, "no property list"},
        {"no stream", value.get(), 0, true, 3852, "no write stream"},
        {"a stream not open", value.get(), 4096, false, kCFPropertyListWriteStreamError, "did not take"},
        {"a stream too small", value.get(), 20, true, kCFPropertyListWriteStreamError, "did not take"},
    };
    for (const Case& c : cases) {
        for (CFPropertyListFormat format : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " in " + formatName(format));
            // The buffer needs a capacity of at least 1 even when no stream is passed, so the "no
            // stream" case builds one with capacity 1 and hands nullptr instead.
            BufferStream target(c.capacity ? c.capacity : 1, c.open);
            const CFWriteStreamRef stream = c.capacity ? target.stream.get() : nullptr;
            CFStringRef errorString = nullptr;
            EXPECT_EQ(CFPropertyListWriteToStream(c.list, stream, format, &errorString), 0);
            CFOwned<CFStringRef> ownedString(errorString);
            EXPECT_NE(text(errorString).find(c.reason), std::string::npos) << text(errorString);

            CFErrorRef error = nullptr;
            EXPECT_EQ(CFPropertyListWrite(c.list, stream, format, 0, &error), 0);
            CFOwned<CFErrorRef> ownedError(error);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(CFErrorGetCode(error), c.code);
            EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), kCFErrorDomainCocoa));
            CFOwned<CFStringRef> description(CFErrorCopyDescription(error));
            EXPECT_EQ(text(description.get()), text(errorString));
            if (c.code != kCFPropertyListWriteStreamError) {
                // Refusals other than stream errors must leave every byte 'x'. Even a value
                // refused only at its end must put nothing on the stream.
                EXPECT_TRUE(target.untouched());
            }
        }
    }
}

// ---- Mutability -------------------------------------------------------------

bool mayEdit(CFTypeRef cf) {
    // True when TVCFEditRefusal reports nothing, that is, when it returns null.
    return TVCFEditRefusal(cf) == nullptr;
}

// Reads one dictionary holding an array of a string, data and an integer with each option.
// Containers may change only with the two mutable options, and the string and data only with the
// containers-and-leaves option. Keys and the integer are never editable.
TEST_F(PropertyListTest, MutabilityOptionDecidesWhatMayBeChanged) {
    CFOwned<CFStringRef> key = makeString("key"), text = makeString("text");
    CFOwned<CFDictionaryRef> value = dictionary(
        {{key.get(), array({text.get(), makeData("bytes").get(), integer(5).get()}).get()}});
    struct Case {
        CFOptionFlags option;
        bool containers;
        bool leaves;
    };
    const Case cases[] = {{kCFPropertyListImmutable, false, false},
                          {kCFPropertyListMutableContainers, true, false},
                          {kCFPropertyListMutableContainersAndLeaves, true, true}};
    for (CFPropertyListFormat format : kFormats) {
        const std::string bytes = writeList(value.get(), format);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(formatName(format)) + ", option " + std::to_string(c.option));
            CFOwned<CFPropertyListRef> list = readList(bytes, c.option);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(CFEqual(list.get(), value.get()));
            const auto dict = static_cast<CFDictionaryRef>(list.get());
            const void* readKey = nullptr;
            // The dictionary has exactly one entry, so this fills readKey with its key and asks
            // for no values.
            CFDictionaryGetKeysAndValues(dict, &readKey, nullptr);
            const void* items = nullptr;
            ASSERT_TRUE(CFDictionaryGetValueIfPresent(dict, key.get(), &items));
            EXPECT_EQ(mayEdit(dict), c.containers);
            EXPECT_EQ(mayEdit(items), c.containers);
            const auto itemList = static_cast<CFArrayRef>(items);
            EXPECT_EQ(mayEdit(CFArrayGetValueAtIndex(itemList, 0)), c.leaves);
            EXPECT_EQ(mayEdit(CFArrayGetValueAtIndex(itemList, 1)), c.leaves);
            EXPECT_FALSE(mayEdit(readKey)) << "keys stay immutable";
            EXPECT_FALSE(mayEdit(CFArrayGetValueAtIndex(itemList, 2)));
        }
    }
}

// The binary writer stores the two equal references as one object. An immutable read gives one
// shared object back, while a read with mutable leaves must give two, so editing one does not
// change the other.
TEST_F(PropertyListTest, MutableLeavesReadFromOneSharedObjectAreSeparateObjects) {
    CFOwned<CFStringRef> same = makeString("same");
    CFOwned<CFArrayRef> value = array({same.get(), same.get()});
    const std::string bytes = writeList(value.get(), kCFPropertyListBinaryFormat_v1_0);
    CFOwned<CFPropertyListRef> shared = readList(bytes, kCFPropertyListImmutable);
    const auto sharedList = static_cast<CFArrayRef>(shared.get());
    EXPECT_EQ(CFArrayGetValueAtIndex(sharedList, 0), CFArrayGetValueAtIndex(sharedList, 1));
    CFOwned<CFPropertyListRef> separate = readList(bytes, kCFPropertyListMutableContainersAndLeaves);
    const auto separateList = static_cast<CFArrayRef>(separate.get());
    const auto first = static_cast<CFMutableStringRef>(const_cast<void*>(CFArrayGetValueAtIndex(separateList, 0)));
    EXPECT_NE(static_cast<const void*>(first), CFArrayGetValueAtIndex(separateList, 1));
    // Appending "!" to the first string must leave the second as "same".
    CFStringAppend(first, CFSTR("!"));
    EXPECT_EQ(text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(separateList, 1))), "same");
}

// ---- What the writers refuse ----------------------------------------------

TEST_F(PropertyListTest, WritersRefuseValuesTheFormatCannotCarry) {
    CFOwned<CFStringRef> key = makeString("key");
    CFOwned<CFMutableArrayRef> selfHolding(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // The array retains itself through kCFTypeArrayCallBacks, forming a cycle that lasts until it
    // is broken after the cases.
    CFArrayAppendValue(selfHolding.get(), selfHolding.get());
    CFOwned<CFMutableDictionaryRef> selfDict(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFOwned<CFArrayRef> holder = array({selfDict.get()});
    CFDictionarySetValue(selfDict.get(), key.get(), holder.get());
    static const CFRange kRanges[] = {{0, 1}, {2, 3}};
    const void* notObjects[] = {&kRanges[0], &kRanges[1]};
    // With null callbacks the array holds raw CFRange pointers rather than CF objects, which the
    // writers report as "not an object".
    CFOwned<CFArrayRef> ofRanges(CFArrayCreate(nullptr, notObjects, 2, nullptr));
    CFOwned<CFStringRef> haystack = makeString("a pro, a con, a pro");
    CFOwned<CFArrayRef> found(CFStringCreateArrayWithFindResults(nullptr, haystack.get(), CFSTR("pro"),
                                                                 CFRangeMake(0, CFStringGetLength(haystack.get())), 0));
    ASSERT_NE(found, nullptr);
    CFOwned<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("https://example.com/"), nullptr));
    CFOwned<CFTypeRef> deep(CFRetain(key.get()));
    // Each pass wraps deep in a new one-element array. reset drops the old level's reference after
    // the new array has retained it, giving 600 nested arrays around the key.
    for (int i = 0; i < 600; ++i) deep.reset(array({deep.get()}).release());

    struct Case {
        const char* name;
        CFTypeRef value;
        const char* reason;
    };
    // Cases built inline pass their one reference through release(), and the others through
    // CFRetain. Either way each case owns one reference, which the owner at 852 releases.
    const Case cases[] = {
        {"a null in a dictionary", dictionary({{key.get(), kCFNull}}).release(), "CFNull"},
        {"a URL in an array", array({url.get()}).release(), "CFURL"},
        {"a URL deeper in, before a null", array({array({url.get()}).get(), kCFNull}).release(), "CFURL"},
        {"a number as a key", dictionary({{integer(1).get(), key.get()}}).release(), "not a string"},
        {"an array holding itself", CFRetain(selfHolding.get()), "holds itself"},
        {"a dictionary holding itself", CFRetain(selfDict.get()), "holds itself"},
        {"an array of ranges", CFRetain(ofRanges.get()), "not an object"},
        {"find results", CFRetain(found.get()), "not an object"},
        {"find results in a dictionary", dictionary({{key.get(), found.get()}}).release(), "not an object"},
        {"containers 600 deep", CFRetain(deep.get()), "nested more than 512"},
        {"2^64", array({integer128(1, 0).get()}).release(), "integer lies outside the range -2^63 to 2^64 - 1"},
        {"-2^63 - 1", dictionary({{key.get(), integer128(-1, (uint64_t(1) << 63) - 1).get()}}).release(),
         "integer lies outside the range"},
    };
    for (const Case& c : cases) {
        CFOwned<CFTypeRef> value(c.value);
        for (CFPropertyListFormat format : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " in " + formatName(format));
            std::string error;
            EXPECT_EQ(writeList(value.get(), format, &error), "");
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    // Break the cycles, so that the objects can go.
    CFArraySetValueAtIndex(selfHolding.get(), 0, kCFBooleanTrue);
    CFDictionaryRemoveValue(selfDict.get(), key.get());
}

// The XML writer refuses every one of these strings. The binary writer refuses only those with
// unpaired or reversed surrogates, and names the code point when it refuses. Each string is tried
// as an array element and as a dictionary key.
TEST_F(PropertyListTest, WritersRefuseStringsTheirFormatCannotCarry) {
    const UniChar unpairedHigh[] = {'a', 0xD83D, 'b'};
    const UniChar unpairedLow[] = {0xDE00};
    const UniChar reversedPair[] = {0xDE00, 0xD83D};
    const UniChar noCharacter[] = {0xFFFE};
    struct Case {
        const char* name;
        CFOwned<CFStringRef> text;
        const char* binaryReason;  // nullptr: the binary format carries it
    };
    std::vector<Case> cases;
    cases.push_back({"a NUL", makeString(std::string("a\0b", 3)), nullptr});
    cases.push_back({"a control character", makeString("bell \x07"), nullptr});
    cases.push_back({"an escape", makeString("\x1B[0m"), nullptr});
    cases.push_back({"an unpaired high surrogate", CFOwned<CFStringRef>(CFStringCreateWithCharacters(nullptr, unpairedHigh, 3)),
                     "unpaired surrogate (U+D83D)"});
    cases.push_back({"an unpaired low surrogate", CFOwned<CFStringRef>(CFStringCreateWithCharacters(nullptr, unpairedLow, 1)),
                     "unpaired surrogate (U+DE00)"});
    cases.push_back({"surrogates in the wrong order",
                     CFOwned<CFStringRef>(CFStringCreateWithCharacters(nullptr, reversedPair, 2)), "unpaired surrogate"});
    cases.push_back({"U+FFFE", CFOwned<CFStringRef>(CFStringCreateWithCharacters(nullptr, noCharacter, 1)), nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFStringRef> plain = makeString("plain");
        // Both containers are made owned, and each is released at the end of its iteration through
        // the owner at 891.
        for (CFTypeRef value : {static_cast<CFTypeRef>(array({c.text.get()}).release()),
                                static_cast<CFTypeRef>(dictionary({{c.text.get(), plain.get()}}).release())}) {
            CFOwned<CFTypeRef> owned(value);
            std::string error;
            EXPECT_EQ(writeList(value, kCFPropertyListXMLFormat_v1_0, &error), "");
            EXPECT_NE(error.find("XML cannot carry"), std::string::npos) << error;
            // The binary format carries any well-formed UTF-16 text; what
            // its reader would refuse is not written.
            const std::string binary = writeList(value, kCFPropertyListBinaryFormat_v1_0, &error);
            // A non-null binaryReason marks strings the binary writer refuses, so no bytes may be
            // written and the reason must contain that text.
            if (c.binaryReason) {
                EXPECT_EQ(binary, "");
                EXPECT_NE(error.find(c.binaryReason), std::string::npos) << error;
                continue;
            }
            // Strings the binary format carries, such as NUL, escape characters and U+FFFE, must
            // read back equal.
            CFOwned<CFPropertyListRef> back = readList(binary);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(CFEqual(back.get(), value));
        }
    }
}

// Format 0, the OpenStep format and the unlisted values 101 and -100 must each give no bytes and a
// non-empty reason.
TEST_F(PropertyListTest, UnknownFormatsAreRefused) {
    CFOwned<CFStringRef> value = makeString("v");
    for (CFPropertyListFormat format : {CFPropertyListFormat(0), CFPropertyListFormat(kCFPropertyListOpenStepFormat),
                                        CFPropertyListFormat(101), CFPropertyListFormat(-100)}) {
        SCOPED_TRACE(format);
        std::string error;
        EXPECT_EQ(writeList(value.get(), format, &error), "");
        EXPECT_NE(error, "");
    }
}

}  // namespace
