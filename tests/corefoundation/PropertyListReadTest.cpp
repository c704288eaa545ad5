// Property lists from outside: how the format is recognised, the forms the
// XML reader accepts, and the malformed and hostile inputs both readers
// refuse with NULL and a reason.
#include "PropertyListSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace plisttest;
using namespace std::string_literals;

using PropertyListReadTest = CFTest;

struct Refused {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the error text
};

// Reads each case separately with the given mutability option, 0 unless passed. It requires a NULL
// result and the reason fragment somewhere in the error text. A case that is wrongly accepted
// fails both checks, and the trace names which case it was.
void expectRefused(const std::vector<Refused>& cases, CFOptionFlags mutability = 0) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        CFOwned<CFPropertyListRef> list = readList(c.bytes, mutability, &error);
        EXPECT_EQ(list, nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

std::string plist(const std::string& body, const std::string& doctype = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "<plist version=\"1.0\">" + body + "</plist>\n";
}

// ---- Recognising the format -----------------------------------------------

TEST_F(PropertyListReadTest, DataThatIsNoPropertyListIsRefusedWithTheReason) {
    // The "01" version is refused even with 40 bytes after the magic, so the version is what
    // fails, not the length. The magic alone is also refused, and the error names the version. A
    // lone UTF-8 byte order mark is treated like white space, as no list at all.
    expectRefused({
        {"empty data", "", "empty"},
        {"another binary version", "bplist01" + std::string(40, '\0'), "version \"01\""},
        {"binary magic alone", "bplist", "version"},
        {"an OpenStep dictionary", "{ key = value; }", "OpenStep"},
        {"an OpenStep array", "  (one, two)", "OpenStep"},
        {"an OpenStep string", "\"text\"", "OpenStep"},
        {"plain text", "hello", "no property list"},
        {"white space only", " \n\t", "no property list"},
        {"a byte order mark only", "\xEF\xBB\xBF", "no property list"},
    });
}

TEST_F(PropertyListReadTest, XMLMayFollowAByteOrderMarkAndWhiteSpace) {
    // The body spells 'é' in UTF-8, C3 A9, only so that the loop below can replace it.
    const std::string utf16Body = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>\xC3\xA9</string></plist>";
    std::string utf16 = "\xFF\xFE";  // little-endian, the ASCII body and one 'é'
    // Each ASCII byte becomes itself followed by a zero byte, one little-endian UTF-16 unit. The
    // UTF-8 pair C3 A9 becomes the single unit E9 00. The FF FE mark in front tells the reader the
    // byte order.
    for (char c : utf16Body) {
        if (c == '\xC3') {
            utf16 += std::string("\xE9\x00", 2);
        } else if (c != '\xA9') {
            utf16 += std::string(1, c) + '\0';
        }
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Every form must yield the same one-character string. The check below therefore compares
    // UTF-8 "é" whatever encoding or prefix the reader met; the Latin-1 case holds é as the single
    // byte E9.
    const Case cases[] = {
        {"white space", " \r\n\t" + plist("<string>\xC3\xA9</string>")},
        {"a UTF-8 byte order mark and white space", "\xEF\xBB\xBF\n " + plist("<string>\xC3\xA9</string>")},
        {"no declaration", "<plist><string>\xC3\xA9</string></plist>"},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xE9</string></plist>"},
        {"UTF-16 with a byte order mark", utf16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        CFOwned<CFPropertyListRef> list = readList(c.bytes, 0, &error);
        // ASSERT_NE returns from the whole test, so one refused form hides the forms after it; the
        // trace names the form that failed.
        ASSERT_NE(list, nullptr) << error;
        EXPECT_EQ(text(static_cast<CFStringRef>(list.get())), "\xC3\xA9");
    }
}

// ---- XML ----------------------------------------------------------------

TEST_F(PropertyListReadTest, XMLReaderAcceptsTheFormsOfEachValue) {
    struct Case {
        const char* name;
        std::string body;
        CFOwned<CFTypeRef> expected;
    };
    // Adopts a reference already released from its typed owner. This lets integers, reals, dates,
    // data, strings, arrays and dictionaries all fill the one expected field of Case.
    auto owned = [](CFTypeRef cf) { return CFOwned<CFTypeRef>(cf); };
    std::vector<Case> cases;
    cases.push_back({"hexadecimal integer", "<integer>0x1F</integer>", owned(integer(31).release())});
    cases.push_back({"signed integer", "<integer>+5</integer>", owned(integer(5).release())});
    cases.push_back({"integer in white space", "<integer> -7\n</integer>", owned(integer(-7).release())});
    // Integers span -2^63 to 2^64 - 1. The smallest fits int64. From 2^63 up the expected value is
    // 128-bit: 9223372036854775808 is 2^63, high word 0 and low word 1 << 63.
    cases.push_back({"smallest integer", "<integer>-9223372036854775808</integer>",
                     owned(integer(std::numeric_limits<int64_t>::min()).release())});
    cases.push_back({"2^63, past the signed integers", "<integer>9223372036854775808</integer>",
                     owned(integer128(0, uint64_t(1) << 63).release())});
    cases.push_back({"largest integer", "<integer>18446744073709551615</integer>",
                     owned(integer128(0, ~uint64_t(0)).release())});
    // Hexadecimal reaches the same largest value: 0xFFFFFFFFFFFFFFFF is 2^64 - 1, high word 0 and
    // low word all ones.
    cases.push_back({"largest integer in hexadecimal", "<integer>0xFFFFFFFFFFFFFFFF</integer>",
                     owned(integer128(0, ~uint64_t(0)).release())});
    cases.push_back({"real with exponent", "<real>1E3</real>", owned(real(1000).release())});
    cases.push_back({"real without fraction", "<real>-2</real>", owned(real(-2).release())});
    // -INF and +infinity show that both spellings and both signs are accepted, in either case.
    cases.push_back({"real infinity", "<real>-INF</real>", owned(real(-INFINITY).release())});
    cases.push_back({"real +infinity", "<real>+infinity</real>", owned(real(INFINITY).release())});
    cases.push_back({"real NaN", "<real>NaN</real>", owned(real(NAN).release())});
    // date(0) pairs with 2001-01-01T00:00:00Z in the binary list below, and date(1) here with one
    // second later. The argument therefore counts seconds from that moment. White space around the
    // text is dropped.
    cases.push_back({"date in white space", "<date>\n2001-01-01T00:00:01Z </date>", owned(date(1).release())});
    // White space inside base64 is skipped. The 12 letters spread over three lines give 12 × 6 / 8
    // = 9 bytes; no padding is needed because 12 is a multiple of 4.
    cases.push_back({"base64 in lines, unpadded", "<data>\n\tVHJldm\n\tFsdW5l\n</data>",
                     owned(makeData("Trevalune").release())});
    // QQ== carries one byte, so two padding signs close it.
    cases.push_back({"base64 padded", "<data>QQ==</data>", owned(makeData("A").release())});
    cases.push_back({"empty data", "<data></data>", owned(makeData("").release())});
    cases.push_back({"empty string", "<string/>", owned(makeString("").release())});
    // Unlike numbers and dates, a string keeps its leading, trailing and inner white space exactly
    // as written.
    cases.push_back({"string with its white space", "<string> a\n b </string>", owned(makeString(" a\n b ").release())});
    // Hexadecimal and decimal references both work, including 0x1F600, which is above 16 bits and
    // takes four UTF-8 bytes, next to the predefined lt and amp.
    cases.push_back({"character references", "<string>&#x1F600;&#233;&lt;&amp;</string>",
                     owned(makeString("\xF0\x9F\x98\x80\xC3\xA9<&").release())});
    // XML turns a raw carriage return into a line feed while reading, so a reference is the way to
    // keep one.
    cases.push_back({"a carriage return kept by reference", "<string>a&#13;b</string>",
                     owned(makeString("a\rb").release())});
    // CDATA text is taken literally, so its < and & are not markup.
    cases.push_back({"CDATA", "<string><![CDATA[<b>&]]></string>", owned(makeString("<b>&").release())});
    // Comments and processing instructions may stand before the root and inside an array without
    // counting as values or as text.
    cases.push_back({"comments and instructions", "<!-- note --><array><?pi x?><true/><!-- --></array>",
                     owned(array({kCFBooleanTrue}).release())});
    // A repeated key is not an error: the dictionary ends with one entry holding the later value,
    // 2.
    cases.push_back({"a later value for a key replaces an earlier one",
                     "<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>",
                     owned(dictionary({{makeString("k").get(), integer(2).get()}}).release())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Each body goes through plist(), so the value read is the body's own root element,
        // compared with CFEqual by value.
        CFOwned<CFPropertyListRef> list = readList(plist(c.body), 0, &error);
        ASSERT_NE(list, nullptr) << error;
        EXPECT_TRUE(CFEqual(list.get(), c.expected.get()));
    }
}

// Every entity declaration is refused: internal, external, parameter, and one never used. The
// nested case would expand to 3 × 10 × 10 × 10 = 3000 characters, yet it is refused with the same
// text as an unused entity. An undeclared reference names the entity when a SYSTEM document type
// is present, and gives "undefined entity" without one.
TEST_F(PropertyListReadTest, XMLReaderRefusesEntitiesAndLoadsNothingFromOutside) {
    expectRefused({
        {"an internal entity", plist("<string>&x;</string>", "<!DOCTYPE plist [<!ENTITY x \"boom\">]>"),
         "declares the entity \"x\""},
        {"an external entity", plist("<string>&x;</string>", "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"),
         "entities are not allowed"},
        {"a parameter entity", plist("<true/>", "<!DOCTYPE plist [<!ENTITY % p SYSTEM \"http://example.com/p.dtd\"> %p;]>"),
         "entities are not allowed"},
        {"an unused entity", plist("<true/>", "<!DOCTYPE plist [<!ENTITY unused \"x\">]>"),
         "entities are not allowed"},
        {"nested entities",
         plist("<string>&c;&c;&c;</string>", "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"),
         "entities are not allowed"},
        {"an undeclared entity with an outside document type",
         plist("<string>&x;</string>", "<!DOCTYPE plist SYSTEM \"http://example.com/plist.dtd\">"),
         "\"x\" is not defined"},
        {"an undeclared entity", plist("<string>&x;</string>"), "undefined entity"},
    });
}

TEST_F(PropertyListReadTest, XMLReaderRefusesMalformedElementsNamingTheLine) {
    expectRefused({
        {"a key without a value", plist("\n<dict>\n<key>a</key>\n</dict>\n"), "(line 5): a <key> in <dict> has no value"},
        {"a value without a key", plist("<dict><string>a</string></dict>"), "<string> in <dict> has no <key>"},
        {"two keys", plist("<dict><key>a</key><key>b</key><true/></dict>"), "followed by another <key>"},
        {"an unknown element", plist("\n\n<array><foo/></array>"), "(line 4): unknown element <foo>"},
        {"a key in an array", plist("<array><key>a</key></array>"), "<key> cannot stand in <array>"},
        {"a plist in a plist", plist("<plist><true/></plist>"), "<plist> cannot stand in <plist>"},
        {"an element in a string", plist("<string>a<true/></string>"), "inside a value element"},
        {"text in an array", plist("<array>x</array>"), "text where only elements may stand"},
        {"text in true", plist("<true>yes</true>"), "text where only elements may stand"},
        {"a value outside a plist", "<dict/>", "not <plist>"},
        {"two values", plist("<true/><false/>"), "more than one value"},
        {"no value", plist(""), "holds no value"},
        {"an unclosed element", "<plist><array>", "Malformed XML property list (line 1)"},
        {"bad nesting", plist("<array></dict>"), "mismatched tag"},
        {"a NUL character", plist(std::string("<string>a\0b</string>", 20)), "Malformed XML"},
        {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><plist/>", "encoding"},
    });
}

TEST_F(PropertyListReadTest, XMLReaderRefusesMalformedValues) {
    // Worked limits: 18446744073709551616 is 2^64, one past the largest; -9223372036854775809 is
    // one below -2^63. 0x1 followed by sixteen zeros is also 2^64, and the huge value is 2^128 -
    // 1. 2001 is not a leap year, so February 29 fails. A date needs four-digit year 1 or later,
    // two-digit fields, T, Z and no fraction. 1e999 exceeds a double and is refused rather than
    // read as infinity.
    expectRefused({
        {"base64 with a foreign character", plist("<data>AB$C</data>"), "not base64"},
        {"base64 breaking off inside a byte", plist("<data>QUJDR</data>"), "not base64"},
        {"base64 with padding inside", plist("<data>QQ==QUJD</data>"), "not base64"},
        {"base64 with too much padding", plist("<data>QUJD=</data>"), "not base64"},
        {"integer past the largest", plist("<integer>18446744073709551616</integer>"),
         "18446744073709551616 lies outside the range -2^63 to 2^64 - 1"},
        {"integer below the smallest", plist("<integer>-9223372036854775809</integer>"),
         "-9223372036854775809 lies outside the range"},
        {"hexadecimal integer past 64 bits", plist("<integer>0x10000000000000000</integer>"), "outside the range"},
        {"huge integer", plist("<integer>340282366920938463463374607431768211455</integer>"), "outside the range"},
        {"integer with letters", plist("<integer>12a</integer>"), "is not an integer"},
        {"empty integer", plist("<integer></integer>"), "is not an integer"},
        {"integer with a fraction", plist("<integer>1.5</integer>"), "is not an integer"},
        {"real with a comma", plist("<real>1,5</real>"), "is not a real number"},
        {"empty real", plist("<real/>"), "is not a real number"},
        {"real with two signs", plist("<real>--1</real>"), "is not a real number"},
        {"real beyond the range", plist("<real>1e999</real>"), "is not a real number"},
        {"a day past the month", plist("<date>2001-02-29T00:00:00Z</date>"), "is not a date"},
        {"month 13", plist("<date>2001-13-01T00:00:00Z</date>"), "is not a date"},
        {"hour 24", plist("<date>2001-01-01T24:00:00Z</date>"), "is not a date"},
        {"second 60", plist("<date>2001-01-01T00:00:60Z</date>"), "is not a date"},
        {"year 0", plist("<date>0000-01-01T00:00:00Z</date>"), "is not a date"},
        {"a space for the T", plist("<date>2001-01-01 00:00:00Z</date>"), "is not a date"},
        {"no zone", plist("<date>2001-01-01T00:00:00</date>"), "is not a date"},
        {"short fields", plist("<date>2001-1-1T0:0:0Z</date>"), "is not a date"},
        {"a fraction", plist("<date>2001-01-01T00:00:00.5Z</date>"), "is not a date"},
    });
}

TEST_F(PropertyListReadTest, XMLReaderLimitsTheNesting) {
    // Even levels are arrays and odd levels dictionaries under key "k", so both container kinds
    // count toward the depth.
    auto nested = [](int depth) {
        std::string body;
        for (int i = 0; i < depth; ++i) body += i % 2 ? "<dict><key>k</key>" : "<array>";
        body += "<true/>";
        for (int i = depth - 1; i >= 0; --i) body += i % 2 ? "</dict>" : "</array>";
        return plist(body);
    };
    std::string error;
    EXPECT_NE(readList(nested(512), 0, &error), nullptr) << error;
    // 512 levels are read, while 513 and 100000 are refused with the same text.
    expectRefused({{"513 levels", nested(513), "nested more than 512 deep"},
                   {"100000 levels", nested(100000), "nested more than 512 deep"}});
}

// ---- Binary ---------------------------------------------------------------

// A small well-formed list: a dictionary of a string and an array of an
// integer, a real, a date, data and true.
std::string smallBinaryList() {
    // Objects become indices 0 to 7 in the order listed, and object 0, the dictionary, is the
    // root. The one-byte references in the comments point at these indices.
    return binaryList({
        "\xD1\x01\x02",                                     // 0: { 1: 2 }
        "\x54name",                                         // 1: "name"
        "\xA5\x03\x04\x05\x06\x07",                         // 2: [3, 4, 5, 6, 7]
        std::string("\x10\x2A", 2),                         // 3: 42
        std::string("\x23\x3F\xF8\x00\x00\x00\x00\x00\x00", 9),  // 4: 1.5
        std::string("\x33\x00\x00\x00\x00\x00\x00\x00\x00", 9),  // 5: 2001-01-01
        "\x43\x01\x02\x03",                                 // 6: data
        "\x09",                                             // 7: true
    });
}

TEST_F(PropertyListReadTest, BinaryReaderReadsAListAssembledByHand) {
    std::string error;
    CFOwned<CFPropertyListRef> list = readList(smallBinaryList(), 0, &error);
    ASSERT_NE(list, nullptr) << error;
    CFOwned<CFDictionaryRef> expected = dictionary(
        {{makeString("name").get(), array({integer(42).get(), real(1.5).get(), date(0).get(),
                                           makeData("\x01\x02\x03").get(), kCFBooleanTrue}).get()}});
    EXPECT_TRUE(CFEqual(list.get(), expected.get()));
}

TEST_F(PropertyListReadTest, BinaryIntegersKeepTheirValueOrAreRefused) {
    // value holds the expected number as high and low 64-bit words. type is the CFNumber type the
    // reader should choose, with 0 marking a case that must be refused.
    struct Case {
        const char* name;
        std::string object;
        CFSInt128Struct value;
        CFNumberType type;  // 0: refused
    };
    constexpr uint64_t kTwo63 = uint64_t(1) << 63;
    // The 1-, 2- and 4-byte forms are unsigned: FF gives 255 and FF FF FF FF gives 4294967295. The
    // 8-byte form is signed: FF…FE is -2, high -1 and low ~1. A 16-byte value is kept within -2^63
    // to 2^64 - 1, as SInt64 below 2^63 and SInt128 from 2^63. "below the smallest" is -2^63 - 1,
    // and "far below" is -2^64 + 5.
    const Case cases[] = {
        {"1 byte, unsigned", std::string("\x10\xFF", 2), {0, 255}, kCFNumberSInt64Type},
        {"2 bytes, unsigned", std::string("\x11\xFF\xFF", 3), {0, 65535}, kCFNumberSInt64Type},
        {"4 bytes, unsigned", std::string("\x12\xFF\xFF\xFF\xFF", 5), {0, 4294967295}, kCFNumberSInt64Type},
        {"8 bytes, signed", std::string("\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 9), {-1, ~1ull}, kCFNumberSInt64Type},
        {"16 bytes, positive", "\x14" + bigEndian(0, 8) + bigEndian(5, 8), {0, 5}, kCFNumberSInt64Type},
        {"16 bytes, negative", "\x14" + bigEndian(~0ull, 8) + bigEndian(static_cast<uint64_t>(-5), 8),
         {-1, static_cast<uint64_t>(-5)}, kCFNumberSInt64Type},
        {"16 bytes, the smallest signed", "\x14" + bigEndian(~0ull, 8) + bigEndian(kTwo63, 8), {-1, kTwo63},
         kCFNumberSInt64Type},
        {"16 bytes, 2^63", "\x14" + bigEndian(0, 8) + bigEndian(kTwo63, 8), {0, kTwo63}, kCFNumberSInt128Type},
        {"16 bytes, 2^64 - 1", "\x14" + bigEndian(0, 8) + bigEndian(~0ull, 8), {0, ~0ull}, kCFNumberSInt128Type},
        {"16 bytes, 2^64", "\x14" + bigEndian(1, 8) + bigEndian(0, 8), {}, 0},
        {"16 bytes, below the smallest signed", "\x14" + bigEndian(~0ull, 8) + bigEndian(kTwo63 - 1, 8), {}, 0},
        {"16 bytes, far below", "\x14" + bigEndian(~0ull, 8) + bigEndian(5, 8), {}, 0},
        {"32 bytes", "\x15" + std::string(32, '\0'), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        CFOwned<CFPropertyListRef> list = readList(binaryList({c.object}), 0, &error);
        // A refused case only needs some error text. Only the 16-byte objects must also name the
        // accepted range; the 32-byte case may fail with any text.
        if (c.type == 0) {
            EXPECT_EQ(list, nullptr);
            EXPECT_NE(error, "");
            if (c.object[0] == '\x14') {
                EXPECT_NE(error.find("outside the range -2^63 to 2^64 - 1"), std::string::npos) << error;
            }
            continue;
        }
        ASSERT_NE(list, nullptr) << error;
        const auto number = static_cast<CFNumberRef>(list.get());
        EXPECT_EQ(CFNumberGetType(number), c.type);
        CFSInt128Struct value{};
        // Reading every number back as SInt128 lets 64-bit and 128-bit results be checked by the
        // same two words.
        EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt128Type, &value));
        EXPECT_EQ(value.high, c.value.high);
        EXPECT_EQ(value.low, c.value.low);
    }
}

TEST_F(PropertyListReadTest, BinaryReaderRefusesEachTrailerFieldOutOfRange) {
    const std::string good = smallBinaryList();
    ASSERT_NE(readList(good), nullptr);
    // The offset table is the 8 one-byte entries just before the 32-byte trailer, so it starts
    // here. "table starting late" moves it one byte on, so its last entry would overlap the
    // trailer.
    const uint64_t tableOffset = good.size() - 32 - 8;
    // Offset and reference sizes must be 1 to 8. Offsets of 8 bytes for 8 objects need 64 bytes,
    // more than the list has. Object count 9 needs more entries than exist. Root index 8 lies past
    // objects 0 to 7. Offsets 3 and 8 fall within or at the end of the 8-byte header.
    expectRefused({
        {"offset size 0", withTrailerField(good, kOffsetSize, 0), "size of its offsets"},
        {"offset size 9", withTrailerField(good, kOffsetSize, 9), "size of its offsets"},
        {"offset size too large for the table", withTrailerField(good, kOffsetSize, 8), "does not fit"},
        {"reference size 0", withTrailerField(good, kRefSize, 0), "object references"},
        {"reference size 9", withTrailerField(good, kRefSize, 9), "object references"},
        {"no objects", withTrailerField(good, kObjectCount, 0), "holds no objects"},
        {"more objects than offsets", withTrailerField(good, kObjectCount, 9), "does not fit"},
        {"a huge object count", withTrailerField(good, kObjectCount, ~0ull), "does not fit"},
        {"object count wrapping the table size", withTrailerField(good, kObjectCount, (1ull << 63) + 1), "does not fit"},
        {"root past the objects", withTrailerField(good, kTopObject, 8), "root object"},
        {"a huge root", withTrailerField(good, kTopObject, ~0ull), "root object"},
        {"table in the header", withTrailerField(good, kTableOffset, 3), "offset table"},
        {"table at the end of the header", withTrailerField(good, kTableOffset, 8), "offset table"},
        {"table in the trailer", withTrailerField(good, kTableOffset, good.size() - 16), "offset table"},
        {"table past the end", withTrailerField(good, kTableOffset, good.size() + 100), "offset table"},
        {"a huge table offset", withTrailerField(good, kTableOffset, ~0ull), "offset table"},
        {"table starting late", withTrailerField(good, kTableOffset, tableOffset + 1), "does not fit"},
    });
}

TEST_F(PropertyListReadTest, BinaryReaderRefusesEveryTruncation) {
    const std::string good = smallBinaryList();
    // Every prefix, from 0 bytes to one byte short of the whole list, must be refused with some
    // message, so no cut point passes as a list.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        std::string error;
        EXPECT_EQ(readList(good.substr(0, n), 0, &error), nullptr);
        EXPECT_NE(error, "");
    }
}

TEST_F(PropertyListReadTest, BinaryReaderRefusesBadOffsetsCountsAndReferences) {
    std::string offsetInHeader = smallBinaryList();
    // The table begins 40 bytes before the end, one byte per object, so index +3 is the entry of
    // object 3.
    offsetInHeader[offsetInHeader.size() - 32 - 8 + 3] = 2;  // object 3 at offset 2
    std::string offsetInTable = smallBinaryList();
    // Points object 3 at the first byte of the table itself, which lies outside the objects' area.
    offsetInTable[offsetInTable.size() - 32 - 8 + 3] = static_cast<char>(offsetInTable.size() - 32 - 8);
    // The list of one object, index 0, refers to object 5. The two-byte reference 01 00 is 256. A
    // real of 2 bytes and a date of 4 bytes are not sizes the reader knows, so they are refused as
    // unknown markers rather than as cut off.
    expectRefused({
        {"an offset into the header", offsetInHeader, "lies outside the object area"},
        {"an offset into the offset table", offsetInTable, "lies outside the object area"},
        {"a reference past the objects", binaryList({"\xA1\x05"s}), "a reference to object 5 of 1"},
        {"a 2-byte reference past the objects", binaryList({std::string("\xA1\x01\x00", 3)}, 2), "reference to object 256"},
        {"an array longer than the data", binaryList({"\xAF\x10\x7F\x00"s}), "run past the object area"},
        {"a dictionary longer than the data", binaryList({"\xD2\x00\x00\x00"s}), "run past the object area"},
        // Refused before any room is made for them.
        {"an array of a huge count", binaryList({"\xAF\x13"s + bigEndian(1ull << 62, 8)}), "run past the object area"},
        {"a dictionary of a huge count", binaryList({"\xDF\x13"s + bigEndian((1ull << 63) - 1, 8)}),
         "run past the object area"},
        {"a count that is no integer", binaryList({"\xAF\x54name"}), "count is not an integer"},
        {"a count of 16 bytes", binaryList({"\xAF\x14"s + std::string(16, '\0')}), "count is not an integer"},
        {"a negative count", binaryList({"\x4F\x13"s + bigEndian(~0ull, 8)}), "count is negative"},
        {"a huge count", binaryList({"\x4F\x13"s + bigEndian(1ull << 62, 8)}), "data runs past"},
        {"a count cut off", binaryList({"\x4F\x12\x00"s}), "count runs past"},
        {"a count marker cut off", binaryList({"\x4F"s}), "count runs past"},
        {"data longer than the bytes", binaryList({"\x45\x01\x02"s}), "data runs past"},
        {"an ASCII string longer than the bytes", binaryList({"\x55"s "abc"}), "string runs past"},
        {"a UTF-16 string longer than the bytes", binaryList({"\x62\x00\x41\x00"s}), "string runs past"},
        {"a UTF-16 string of a huge count",
         binaryList({"\x6F\x13"s + bigEndian((1ull << 63) - 1, 8) + "ab"}), "string runs past"},
        {"an integer cut off", binaryList({"\x13\x00\x00"s}), "integer runs past"},
        {"a real cut off", binaryList({"\x23\x00\x00"s}), "real number runs past"},
        {"a 2-byte real", binaryList({"\x21\x00\x00"s}), "unknown object marker 0x21"},
        {"a date cut off", binaryList({"\x33\x00"s}), "date runs past"},
        {"a date of 4 bytes", binaryList({std::string("\x32\x00\x00\x00\x00", 5)}), "unknown object marker 0x32"},
    });
}

TEST_F(PropertyListReadTest, BinaryReaderRefusesCorruptStrings) {
    // Both offset-8 cases report the same offset although the bad byte or unit sits at different
    // places in its string. The offset therefore names where the object starts, not the bad byte.
    expectRefused({
        {"an ASCII string with a byte above 0x7F", binaryList({"\x53" "a\x80z"s}), "byte above 0x7F at offset 8"},
        {"an ASCII string ending in 0xFF", binaryList({"\x52" "a\xFF"s}), "byte above 0x7F"},
        {"an ASCII key with a byte above 0x7F", binaryList({"\xD1\x01\x02"s, "\x51\xE9"s, "\x09"s}), "byte above 0x7F"},
        {"a UTF-16 string ending in a high surrogate", binaryList({"\x62\x00\x41\xD8\x3D"s}), "unpaired surrogate"},
        {"a UTF-16 string of a low surrogate", binaryList({"\x61\xDE\x00"s}), "unpaired surrogate at offset 8"},
        {"a UTF-16 string with its pair reversed", binaryList({"\x62\xDE\x00\xD8\x3D"s}), "unpaired surrogate"},
        {"a high surrogate before a letter", binaryList({"\x62\xD8\x3D\x00\x41"s}), "unpaired surrogate"},
        {"a UTF-16 key with an unpaired surrogate", binaryList({"\xD1\x01\x02"s, "\x61\xD8\x00"s, "\x09"s}),
         "unpaired surrogate"},
    });
    // A pair in its order is one character.
    CFOwned<CFPropertyListRef> list = readList(binaryList({"\x62\xD8\x3D\xDE\x00"s}));
    // The high unit D83D followed by the low unit DE00 makes one character above 16 bits, which is
    // four bytes in UTF-8.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(text(static_cast<CFStringRef>(list.get())), "\xF0\x9F\x98\x80");
}

TEST_F(PropertyListReadTest, BinaryReaderRefusesObjectsAPropertyListCannotHold) {
    // In the last case object 1 is first read as an array element and then named as the key of
    // object 2. The string check still applies to a value that was already read.
    expectRefused({
        {"a null", binaryList({std::string(1, '\0')}), "null object"},
        {"a fill byte", binaryList({"\x0F"s}), "unknown object marker 0x0F"},
        {"a UID", binaryList({"\x80\x01"s}), "UIDs"},
        {"a set", binaryList({"\xC1\x01"s, "\x09"}), "sets"},
        {"an unused marker", binaryList({"\x70"s}), "unknown object marker 0x70"},
        {"an integer key", binaryList({"\xD1\x01\x01"s, std::string("\x10\x01", 2)}), "is not a string"},
        {"an array key", binaryList({"\xD1\x01\x02"s, "\xA0", "\x09"}), "is not a string"},
        {"a key already read as an integer",
         binaryList({"\xA2\x01\x02"s, std::string("\x10\x01", 2), "\xD1\x01\x01"}), "is not a string"},
    });
}

TEST_F(PropertyListReadTest, BinaryReaderRefusesObjectsInsideThemselves) {
    // The cycles run directly, through two arrays, through a dictionary value, and below the root,
    // where object 3 leads back to object 1.
    const std::vector<Refused> cases = {
        {"an array holding itself", binaryList({"\xA1\x00"s}), "holds itself"},
        {"two arrays holding each other", binaryList({"\xA1\x01"s, "\xA1\x00"s}), "holds itself"},
        {"a dictionary holding itself", binaryList({"\xD1\x01\x00"s, "\x51k"}), "holds itself"},
        {"a cycle below the root", binaryList({"\xA1\x01"s, "\xA2\x02\x03", "\x09", "\xA1\x01"}), "holds itself"},
    };
    // 0, 1 and 2 are immutable, mutable containers, and mutable containers and leaves. A cycle
    // must be refused under each of them.
    for (CFOptionFlags mutability : {0, 1, 2}) {
        SCOPED_TRACE(mutability);
        expectRefused(cases, mutability);
    }
}

// A list whose objects 0 .. depth-1 are arrays, each holding the next one
// `width` times; the last object is a string.
std::string chainOfArrays(int depth, int width) {
    std::vector<std::string> objects;
    for (int i = 0; i < depth; ++i) {
        // The count sits in the low four bits of the marker, so width must stay small enough to
        // fit there.
        std::string array(1, static_cast<char>(0xA0 | width));
        const uint64_t next = static_cast<uint64_t>(i + 1);
        // Two-byte references reach index 65535, so 20000 levels plus the leaf string fit.
        for (int k = 0; k < width; ++k) array += bigEndian(next, 2);
        objects.push_back(array);
    }
    objects.push_back("\x54leaf");
    return binaryList(objects, 2);
}

TEST_F(PropertyListReadTest, BinaryReaderLimitsTheNesting) {
    std::string error;
    // 512 levels are read, while 513 and 20000 are refused with the same text.
    EXPECT_NE(readList(chainOfArrays(512, 1), 0, &error), nullptr) << error;
    expectRefused({{"513 levels", chainOfArrays(513, 1), "nested more than 512 deep"},
                   {"20000 levels", chainOfArrays(20000, 1), "nested more than 512 deep"}});
}

TEST_F(PropertyListReadTest, SharedObjectsAreReadOnceAndMutableCopiesStayWithinABudget) {
    // 60 levels of arrays each holding the next twice: 2^60 arrays when
    // every reference gets an object of its own.
    const std::string bytes = chainOfArrays(60, 2);
    std::string error;
    // An immutable read may share each object, so the 61 objects stay 61 values.
    CFOwned<CFPropertyListRef> shared = readList(bytes, kCFPropertyListImmutable, &error);
    ASSERT_NE(shared, nullptr) << error;
    const auto top = static_cast<CFArrayRef>(shared.get());
    // The same pointer in both slots shows the shared child was read once and reused.
    EXPECT_EQ(CFArrayGetValueAtIndex(top, 0), CFArrayGetValueAtIndex(top, 1));

    // A mutable read needs a container of its own for each reference, 2^60 in all, so both mutable
    // options must be refused with the budget message.
    for (CFOptionFlags mutability : {kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
        SCOPED_TRACE(mutability);
        expectRefused({{"60 levels", bytes, "would grow far beyond the size of the list"}}, mutability);
    }
    // A few levels make copies well within the budget.
    CFOwned<CFPropertyListRef> copies = readList(chainOfArrays(6, 2), kCFPropertyListMutableContainers, &error);
    ASSERT_NE(copies, nullptr) << error;
    const auto list = static_cast<CFArrayRef>(copies.get());
    // Copies for the two references are distinct objects but equal in value.
    EXPECT_NE(CFArrayGetValueAtIndex(list, 0), CFArrayGetValueAtIndex(list, 1));
    EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(list, 0), CFArrayGetValueAtIndex(list, 1)));
}

}  // namespace
