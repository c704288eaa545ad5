/*
 * Tests Text, a byte string with an optional encoding label, together with TextEncoding. ConvertTo
 * re-encodes the characters and writes '?' where the target encoding cannot hold one;
 * DefineEncoding changes only the label. Reading bytes turns invalid sequences into U+FFFD, and
 * text with no label is read as Latin-1. The case-blind operations compare and search characters
 * across encodings, while the Bytes operations work on raw bytes. ReplaceAll and Trim keep the
 * text's encoding and leave invalid bytes in place, and Join falls back to UTF-8 when the
 * encodings differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <CoreFoundation/CFString.h>

#include "ByteText.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/framework/RuntimeException.h"
#include "cfobjects/framework/Text.h"

using fw::Text;
using fw::TextEncoding;
using fwtest::Bytes;
using fwtest::Spaced;

namespace {

// "A", e-acute, the euro sign and U+1F600 written in each encoding; the ones
// that cannot hold a character write '?'.
struct EncodingCase {
    const char* name;
    TextEncoding encoding;
    const char* bytes;
    // True when the encoding holds all four sample characters, so converting back gives the sample
    // and a length of 4.
    bool lossless;
};

// The UTF16 and UTF32 rows equal their little-endian rows and have no byte-order mark. In UTF-16,
// U+1F600 takes a surrogate pair.
const std::vector<EncodingCase> kEncodingCases = {
    {"UTF8", TextEncoding::UTF8(), "41 C3 A9 E2 82 AC F0 9F 98 80", true},
    {"ISOLatin1", TextEncoding::ISOLatin1(), "41 E9 3F 3F", false},
    {"MacRoman", TextEncoding::MacRoman(), "41 8E DB 3F", false},
    {"ASCII", TextEncoding::ASCII(), "41 3F 3F 3F", false},
    {"UTF16", TextEncoding::UTF16(), "41 00 E9 00 AC 20 3D D8 00 DE", true},
    {"UTF16BE", TextEncoding::UTF16BE(), "00 41 00 E9 20 AC D8 3D DE 00", true},
    {"UTF16LE", TextEncoding::UTF16LE(), "41 00 E9 00 AC 20 3D D8 00 DE", true},
    {"UTF32", TextEncoding::UTF32(), "41 00 00 00 E9 00 00 00 AC 20 00 00 00 F6 01 00", true},
    {"UTF32BE", TextEncoding::UTF32BE(), "00 00 00 41 00 00 00 E9 00 00 20 AC 00 01 F6 00", true},
    {"UTF32LE", TextEncoding::UTF32LE(), "41 00 00 00 E9 00 00 00 AC 20 00 00 00 F6 01 00", true},
};

const char* const kSample = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀

}  // namespace

TEST(TextEncodings, ConversionIntoEachEncodingAndBack) {
    for (const auto& c : kEncodingCases) {
        SCOPED_TRACE(c.name);
        const Text converted = Text(kSample).ConvertTo(c.encoding);
        EXPECT_EQ(Spaced(converted.Bytes()), c.bytes);
        ASSERT_TRUE(converted.Encoding().has_value());
        // Code is the platform's encoding number, so the label can be compared with it directly.
        EXPECT_EQ(converted.Encoding()->Code(), c.encoding.Code());
        if (c.lossless) {
            EXPECT_EQ(converted.ToUTF8(), kSample);
            // Length counts characters, not bytes or UTF-16 units, so U+1F600 counts once.
            EXPECT_EQ(converted.Length(), 4);
        }
    }
}

TEST(TextEncodings, TheSameEncodingsAsThePlatform) {
    const auto all = TextEncoding::All();
    for (const auto& c : kEncodingCases) {
        SCOPED_TRACE(c.name);
        // Every encoding used in the table above must be one that All lists.
        EXPECT_NE(std::find(all.begin(), all.end(), c.encoding), all.end());
    }
    for (const auto& encoding : all) {
        SCOPED_TRACE(encoding.Code());
        EXPECT_TRUE(::CFStringIsEncodingAvailable(encoding.Code()));
        EXPECT_FALSE(encoding.Name().empty());
    }
    // For each of these codes, FromCode must give a value exactly when the platform reports the
    // encoding as available.
    for (std::uint32_t unknown : {0x0BFFu, 0x7777u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(TextEncoding::FromCode(unknown).has_value(), static_cast<bool>(::CFStringIsEncodingAvailable(unknown)));
    }
}

TEST(TextEncodings, ConversionsAgreeWithThePlatform) {
    // Each character alone, in every encoding: where the platform writes it,
    // text writes the same bytes and reads them back as that character.
    const std::vector<std::u16string> characters = {u"A",      u"\u00E9", u"\u20AC", u"\u0416", u"\u03B1", u"\u65E5",
                                                    u"\uD55C", u"\u0E01", u"\u00DF", u"\u011F", u"\U0001F600", u"~"};
    for (const auto& encoding : TextEncoding::All()) {
        for (const auto& ch : characters) {
            SCOPED_TRACE(std::string(encoding.Name()) + " U+" + Spaced(std::string(ch.begin(), ch.end())));
            CFStringRef string = ::CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(ch.data()),
                                                                static_cast<CFIndex>(ch.size()));
            ASSERT_NE(string, nullptr);
            const CFRange all = CFRangeMake(0, static_cast<CFIndex>(ch.size()));
            CFIndex used = 0;
            // With a null buffer, CFStringGetBytes only measures: it returns how many characters
            // it could convert and sets used to the bytes needed. A loss byte of 0 makes it stop
            // at the first character the encoding cannot hold.
            const CFIndex converted = ::CFStringGetBytes(string, all, encoding.Code(), 0, false, nullptr, 0, &used);
            std::string platformBytes(static_cast<std::size_t>(used), '\0');
            // The second call fills the buffer only when every character converted.
            if (converted == all.length)
                ::CFStringGetBytes(string, all, encoding.Code(), 0, false,
                                   reinterpret_cast<UInt8*>(platformBytes.data()), used, &used);
            const fw::Text utf8 = fw::PlatformString::TextOf(string);
            ::CFRelease(string);
            // The string is released before this skip, so both paths release it.
            if (converted != all.length) continue;  // the platform cannot write it either

            // Text's conversion must give the platform's bytes, and reading those bytes back must
            // give the same character. Going through UTF-32 makes ToUTF8 decode the bytes rather
            // than copy them.
            EXPECT_EQ(Spaced(utf8.ConvertTo(encoding).Bytes()), Spaced(platformBytes));
            EXPECT_EQ(Text::FromBytes(platformBytes, encoding).ConvertTo(TextEncoding::UTF32LE()).ToUTF8(),
                      utf8.Bytes());
        }
    }
}

TEST(TextEncodings, ReadingBytes) {
    struct Case {
        const char* name;
        std::optional<TextEncoding> encoding;
        const char* bytes;
        const char* utf8;
    };
    // With a byte-order mark, UTF16 and UTF32 read in the order the mark gives. Invalid UTF-8
    // gives U+FFFD for each bad byte: the overlong C0 80 gives two and the encoded surrogate ED A0
    // 80 gives three. A sequence cut off at the end gives just one. Unlabelled bytes are read one
    // character per byte.
    const std::vector<Case> cases = {
        {"UTF16 big-endian mark", TextEncoding::UTF16(), "FE FF 00 41 00 E9", "A\xC3\xA9"},
        {"UTF16 little-endian mark", TextEncoding::UTF16(), "FF FE 41 00 E9 00", "A\xC3\xA9"},
        {"UTF32 big-endian mark", TextEncoding::UTF32(), "00 00 FE FF 00 00 00 41", "A"},
        {"invalid UTF8 byte", TextEncoding::UTF8(), "41 FF 42", "A\xEF\xBF\xBD" "B"},
        {"truncated UTF8", TextEncoding::UTF8(), "41 E2 82", "A\xEF\xBF\xBD"},
        {"UTF8 broken off by ASCII", TextEncoding::UTF8(), "E2 28 A1", "\xEF\xBF\xBD(\xEF\xBF\xBD"},
        {"overlong UTF8", TextEncoding::UTF8(), "C0 80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF8 surrogate", TextEncoding::UTF8(), "ED A0 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF8 beyond U+10FFFF", TextEncoding::UTF8(), "F4 90 80 80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"four-byte UTF8", TextEncoding::UTF8(), "F0 9F 98 80 41", "\xF0\x9F\x98\x80" "A"},
        {"ASCII high byte", TextEncoding::ASCII(), "41 80", "A\xEF\xBF\xBD"},
        {"lone UTF16 surrogate", TextEncoding::UTF16LE(), "3D D8 41 00", "\xEF\xBF\xBD" "A"},
        {"no encoding reads as Latin-1", std::nullopt, "41 E9", "A\xC3\xA9"},
        {"no encoding keeps UTF8 bytes apart", std::nullopt, "C3 A9", "\xC3\x83\xC2\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Through UTF-32, so that even UTF-8 input is decoded.
        const Text text = Text::FromBytes(Bytes(c.bytes), c.encoding);
        EXPECT_EQ(text.ConvertTo(TextEncoding::UTF32LE()).ToUTF8(), c.utf8);
    }
}

TEST(TextEncodings, LabellingKeepsBytes) {
    const Text latin = Text::FromBytes(Bytes("41 E9"), TextEncoding::ISOLatin1());
    // DefineEncoding keeps the bytes, so 41 E9 read as UTF-16LE is the single unit 0xE941, which
    // is one character.
    const Text relabelled = latin.DefineEncoding(TextEncoding::UTF16LE());
    EXPECT_EQ(relabelled.Bytes(), latin.Bytes());
    EXPECT_EQ(relabelled.ToUTF8(), "\xEE\xA5\x81");  // U+E941
    EXPECT_EQ(relabelled.Length(), 1);
    // Passing nullopt removes the label.
    EXPECT_FALSE(latin.DefineEncoding(std::nullopt).Encoding().has_value());
    // Converting into the encoding it already has leaves even invalid bytes.
    const Text invalid = Text::FromBytes(Bytes("FF FE"), TextEncoding::UTF8());
    EXPECT_EQ(invalid.ConvertTo(TextEncoding::UTF8()).Bytes(), Bytes("FF FE"));
}

TEST(TextLengths, BytesAndCharacters) {
    const Text t("h\xC3\xA9llo");
    // ByteLength is 6 because e-acute takes two bytes, while Length counts 5 characters.
    EXPECT_EQ(t.ByteLength(), 6);
    EXPECT_EQ(t.Length(), 5);
    // LeftBytes and RightBytes cut by bytes, not characters. A count past the end gives the whole
    // text, and a negative count gives empty text.
    EXPECT_EQ(t.LeftBytes(3).Bytes(), "h\xC3\xA9");
    EXPECT_EQ(t.RightBytes(2).Bytes(), "lo");
    EXPECT_EQ(t.LeftBytes(99).Bytes(), t.Bytes());
    EXPECT_EQ(t.RightBytes(-1).Bytes(), "");
    // Even an empty result keeps the source's encoding.
    EXPECT_EQ(t.LeftBytes(0).Encoding(), t.Encoding());
    EXPECT_EQ(Text::EndOfLine().Bytes(), "\n");
}

TEST(TextCaseBlind, Equality) {
    struct Case {
        const char* name;
        Text a, b;
        bool equal;
    };
    // Case folding works across scripts, including Greek final sigma against sigma, and converts
    // each side from its own encoding first. Accents stay distinct letters. Unlabelled bytes are
    // Latin-1, so there C3 A9 is two characters, not e-acute.
    const std::vector<Case> cases = {
        {"ASCII", "Name", "nAME", true},
        {"different letter", "abc", "abd", false},
        {"prefix", "abc", "abcd", false},
        {"Latin accents", "\xC3\x89" "COLE", "\xC3\xA9" "cole", true},
        {"Greek final sigma", "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", true},
        {"Cyrillic", "\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC", true},
        {"accent is not case", "e", "\xC3\xA9", false},
        {"Latin-1 against UTF-8", Text::FromBytes(Bytes("E9"), TextEncoding::ISOLatin1()), "\xC3\x89", true},
        {"UTF-16 against UTF-8", Text::FromBytes(Bytes("41 00 42 00"), TextEncoding::UTF16LE()), "ab", true},
        {"no encoding is Latin-1", Text::FromBytes(Bytes("C3 A9")), "\xC3\xA9", false},
        {"empty texts", Text(), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.EqualsIgnoringCase(c.b), c.equal);
        // Checking both directions and a zero from CompareIgnoringCase shows that equality is
        // symmetric and agrees with the ordering.
        EXPECT_EQ(c.b.EqualsIgnoringCase(c.a), c.equal);
        EXPECT_EQ(c.a.CompareIgnoringCase(c.b) == 0, c.equal);
    }
}

TEST(TextCaseBlind, OrderAndSearch) {
    // The result is exactly -1 or 1 here, not just any negative or positive number.
    EXPECT_EQ(Text("apple").CompareIgnoringCase("BANANA"), -1);
    EXPECT_EQ(Text("Banana").CompareIgnoringCase("apple"), 1);

    struct Case {
        Text haystack, needle;
        std::int64_t position;
    };
    // Positions start at 1, 0 means not found, and an empty needle is found at 1. In the accented
    // case the match starts at character 7, though at byte 8.
    const std::vector<Case> cases = {
        {"Hello World", "WORLD", 7},
        {"na\xC3\xAFve caf\xC3\xA9", "CAF\xC3\x89", 7},  // positions count characters
        {"abc", "x", 0},
        {"abc", "", 1},
        {Text::FromBytes(Bytes("61 00 62 00 63 00"), TextEncoding::UTF16LE()), "C", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.haystack.ToUTF8() + " / " + c.needle.ToUTF8());
        EXPECT_EQ(c.haystack.FindIgnoringCase(c.needle), c.position);
    }
}

TEST(TextBytes, SearchAndExactComparison) {
    struct FindCase {
        Text haystack, needle;
        std::int64_t position;
    };
    // FindBytes is exact and case-sensitive, and it counts bytes: 'l' is at byte 4 in the accented
    // word because e-acute takes two bytes.
    for (const auto& c : std::vector<FindCase>{{"abc", "b", 2}, {"abc", "B", 0}, {"h\xC3\xA9llo", "l", 4}, {"abc", "", 1}}) {
        SCOPED_TRACE(c.haystack.ToUTF8() + " / " + c.needle.ToUTF8());
        EXPECT_EQ(c.haystack.FindBytes(c.needle), c.position);
    }

    struct CompareCase {
        Text a, b;
        int result;
    };
    // Plain byte values decide, with a prefix first: 'abc' sorts after 'ABC' because 0x61 > 0x41,
    // and 0xFF sorts after 'a'.
    const std::vector<CompareCase> compares = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "abc", 1}, {"ab", "abc", -1},
        {"abc", "ABC", 1}, {Text::FromBytes("\xFF"), "a", 1},  // bytes compare unsigned
    };
    for (const auto& c : compares) {
        SCOPED_TRACE(Spaced(c.a.Bytes()) + " / " + Spaced(c.b.Bytes()));
        EXPECT_EQ(c.a.CompareBytes(c.b), c.result);
        EXPECT_EQ(c.a.EqualsBytes(c.b), c.result == 0);
    }
}

TEST(TextHex, RoundTrips) {
    struct Case {
        Text text;
        const char* hex;
    };
    // ToHex writes two uppercase digits per byte, and FromHex returns the raw bytes with no
    // encoding.
    const std::vector<Case> cases = {
        {"", ""},
        {"Ab", "4162"},
        {"ab", "6162"},
        {Text::FromBytes(Bytes("00 FF 10 7F 80")), "00FF107F80"},
        {Text("\xC3\xA9"), "C3A9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Text hex = c.text.ToHex();
        EXPECT_EQ(hex.Bytes(), c.hex);
        const Text back = Text::FromHex(hex);
        EXPECT_EQ(back.Bytes(), c.text.Bytes());
        EXPECT_FALSE(back.Encoding().has_value());
    }

    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(Text::FromHex(Text::FromBytes(all).ToHex()).Bytes(), all);
    // Lowercase digits are accepted when reading.
    EXPECT_EQ(Text::FromHex("c3a9").Bytes(), "\xC3\xA9");

    // An odd number of digits, a non-hex character and embedded spaces each throw.
    for (const char* bad : {"4", "GG", "41 42", "4g"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Text::FromHex(bad), fw::RuntimeException);
    }
}

TEST(TextEditing, ReplaceAll) {
    struct Case {
        const char* name;
        Text text, find, replacement;
        std::string bytes;
    };
    // Matches are found left to right without overlapping, so 'aa' in 'aaa' is replaced once, and
    // an empty find changes nothing. The replacement is written in the text's encoding, and the
    // last case shows that a match must cover whole characters.
    const std::vector<Case> cases = {
        {"every occurrence", "a-b-c", "-", "+", "a+b+c"},
        {"left to right, no overlap", "aaa", "aa", "b", "ba"},
        {"empty find", "abc", "", "x", "abc"},
        {"control characters", "x\ny\rz", "\n", "\\n", "x\\ny\rz"},
        {"case counts", "Abc", "a", "z", "Abc"},
        {"invalid bytes stay", Text::FromBytes(Bytes("FF 2D FE"), TextEncoding::UTF8()), "-", "+", Bytes("FF 2B FE")},
        {"replacement in the text's encoding", Text::FromBytes(Bytes("61 00 62 00"), TextEncoding::UTF16LE()), "b",
         "\xC3\xA9", Bytes("61 00 E9 00")},
        {"no match on half a character", Text::FromBytes(Bytes("00 61 62 00"), TextEncoding::UTF16LE()), "a", "z",
         Bytes("00 61 62 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text result = c.text.ReplaceAll(c.find, c.replacement);
        EXPECT_EQ(Spaced(result.Bytes()), Spaced(c.bytes));
        EXPECT_EQ(result.Encoding(), c.text.Encoding());
    }
}

TEST(TextEditing, Join) {
    // The separator goes only between parts, so a single part gets none and two empty parts give
    // just the separator.
    EXPECT_EQ(Text::Join({"a", "b", "c"}, ", ").Bytes(), "a, b, c");
    EXPECT_EQ(Text::Join({"only"}, "\n").Bytes(), "only");
    EXPECT_EQ(Text::Join({}, "\n").Bytes(), "");
    EXPECT_EQ(Text::Join({"", ""}, "-").Bytes(), "-");

    const Text utf16 = Text::FromBytes(Bytes("61 00"), TextEncoding::UTF16LE());
    // When every part and the separator share one encoding, the bytes are joined as they are and
    // the label is kept.
    const Text sameEncoding = Text::Join({utf16, utf16}, Text::FromBytes(Bytes("2C 00"), TextEncoding::UTF16LE()));
    EXPECT_EQ(Spaced(sameEncoding.Bytes()), "61 00 2C 00 61 00");
    EXPECT_EQ(sameEncoding.Encoding(), TextEncoding::UTF16LE());

    // Mixed encodings are converted to UTF-8, so the Latin-1 byte E9 becomes C3 A9.
    const Text mixed = Text::Join({Text::FromBytes(Bytes("E9"), TextEncoding::ISOLatin1()), "\xC3\xBC"}, "");
    EXPECT_EQ(mixed.Bytes(), "\xC3\xA9\xC3\xBC");
    EXPECT_EQ(mixed.Encoding(), TextEncoding::UTF8());
}

TEST(TextEditing, Trim) {
    struct Case {
        const char* name;
        Text text;
        std::string bytes;
    };
    // Trim removes white space at both ends, Unicode spaces such as no-break space included,
    // character by character in the text's encoding. A leading byte-order mark stays while the
    // space after it is removed.
    const std::vector<Case> cases = {
        {"spaces, tab, line ends", "  abc \t\r\n", "abc"},
        {"inner space stays", " a b ", "a b"},
        {"Unicode spaces", "\xC2\xA0x\xE2\x80\x83", "x"},
        {"only space", " \t ", ""},
        {"empty", "", ""},
        {"invalid bytes stay", Text::FromBytes(Bytes("20 FF 20"), TextEncoding::UTF8()), Bytes("FF")},
        {"UTF-16", Text::FromBytes(Bytes("20 00 61 00 20 00"), TextEncoding::UTF16LE()), Bytes("61 00")},
        {"byte-order mark stays", Text::FromBytes(Bytes("FE FF 00 20 00 61"), TextEncoding::UTF16()), Bytes("FE FF 00 61")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text trimmed = c.text.Trim();
        EXPECT_EQ(Spaced(trimmed.Bytes()), Spaced(c.bytes));
        EXPECT_EQ(trimmed.Encoding(), c.text.Encoding());
    }
}
