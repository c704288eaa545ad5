// Strings: creation from encoded bytes, conversion back, sizes, comparison,
// constant strings and the table of encodings.
#include "CFTestSupport.h"

#include <CoreFoundation/CFStringEncodingExt.h>

#include <algorithm>
#include <climits>

namespace {

using StringTest = CFTest;

// Checks the CoreFoundation string API end to end: decoding bytes in many encodings, rejecting
// bytes that are not valid, converting back through CFStringGetBytes and CFStringGetCString, size
// bounds, comparison options, constant strings and the table of available encodings. Each test
// builds strings with makeString or CFStringCreateWithCharacters, holds them in CFOwned, and
// converts them back with utf8Of, bytesOf or the API directly before comparing against expected
// bytes. The helpers longText, longUTF8 and latin1Bytes build matching inputs in two forms, and
// many loops put the character under test just before, at and after offsets such as 16, 32 and 64.
// Tests share nothing but the CFTest fixture that StringTest aliases.
struct DecodeCase {
    // Label passed to SCOPED_TRACE so a failure names its case.
    const char* name;
    CFStringEncoding encoding;
    std::vector<UInt8> bytes;
    // Passed as the external flag to makeString; the external cases expect a leading byte order
    // mark to be consumed, and external UTF-16 bytes with no mark to be read as big-endian.
    bool external;
    // A code point outside the BMP counts twice, so the four UTF-8 bytes of the emoji case give a
    // length of 2.
    CFIndex length;     // in UTF-16 code units
    std::string utf8;   // the text as UTF-8
};

// The explicit-endian UTF-16BE case keeps FE FF as a character (length 2), while the generic
// UTF-16 and UTF-32 cases consume a mark even when external is false.
TEST_F(StringTest, BytesInAnEncodingBecomeTheRightText) {
    const std::vector<DecodeCase> cases = {
        {"ISO Latin-1", kCFStringEncodingISOLatin1, {0x41, 0xE9}, false, 2, "A\xC3\xA9"},
        {"ASCII", kCFStringEncodingASCII, {'H', 'i'}, false, 2, "Hi"},
        {"MacRoman", kCFStringEncodingMacRoman, {0x41, 0x8E, 0xDB}, false, 3, "A\xC3\xA9\xE2\x82\xAC"},
        {"Windows Latin-1", kCFStringEncodingWindowsLatin1, {0x80}, false, 1, "\xE2\x82\xAC"},
        {"UTF-8", kCFStringEncodingUTF8, {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, false, 3, "A\xC3\xA9\xE2\x82\xAC"},
        {"UTF-8 outside the BMP", kCFStringEncodingUTF8, {0xF0, 0x9F, 0x98, 0x80}, false, 2, "\xF0\x9F\x98\x80"},
        {"UTF-8 keeps a zero byte", kCFStringEncodingUTF8, {0x41, 0x00, 0x42}, false, 3, std::string("A\0B", 3)},
        {"UTF-8 external drops the mark", kCFStringEncodingUTF8, {0xEF, 0xBB, 0xBF, 0x41}, true, 1, "A"},
        {"UTF-8 empty", kCFStringEncodingUTF8, {}, false, 0, ""},
        {"UTF-16BE", kCFStringEncodingUTF16BE, {0x00, 0x41, 0x00, 0xE9}, false, 2, "A\xC3\xA9"},
        {"UTF-16LE", kCFStringEncodingUTF16LE, {0x41, 0x00, 0xE9, 0x00}, false, 2, "A\xC3\xA9"},
        {"UTF-16LE surrogate pair", kCFStringEncodingUTF16LE, {0x3D, 0xD8, 0x00, 0xDE}, false, 2, "\xF0\x9F\x98\x80"},
        {"UTF-16 big-endian mark", kCFStringEncodingUTF16, {0xFE, 0xFF, 0x00, 0x41}, false, 1, "A"},
        {"UTF-16 little-endian mark", kCFStringEncodingUTF16, {0xFF, 0xFE, 0x41, 0x00}, true, 1, "A"},
        {"UTF-16 external without mark is big-endian", kCFStringEncodingUTF16, {0x00, 0x41}, true, 1, "A"},
        {"UTF-16BE keeps a mark as a character", kCFStringEncodingUTF16BE, {0xFE, 0xFF, 0x00, 0x41}, false, 2,
         "\xEF\xBB\xBF" "A"},
        {"UTF-32BE", kCFStringEncodingUTF32BE, {0, 0, 0, 0x41, 0, 0x01, 0xF6, 0x00}, false, 3, "A\xF0\x9F\x98\x80"},
        {"UTF-32LE", kCFStringEncodingUTF32LE, {0xE9, 0, 0, 0}, false, 1, "\xC3\xA9"},
        {"UTF-32 little-endian mark", kCFStringEncodingUTF32, {0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}, false, 1, "A"},
        {"UTF-32 big-endian mark", kCFStringEncodingUTF32, {0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}, false, 1, "A"},
        {"Shift-JIS", kCFStringEncodingShiftJIS, {0x93, 0xFA, 0x96, 0x7B}, false, 2, "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFStringRef> s = makeString(c.encoding, c.bytes, c.external);
        // ASSERT_NE returns from the whole test body, so one null result ends every remaining case
        // too, not just this one.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(CFStringGetLength(s.get()), c.length);
        EXPECT_EQ(utf8Of(s.get()), c.utf8);
    }
}

// Each byte sequence here must make creation fail with null rather than give a string with
// replacement characters.
TEST_F(StringTest, BytesNotValidInTheEncodingGiveNull) {
    const std::vector<std::tuple<const char*, CFStringEncoding, std::vector<UInt8>>> cases = {
        {"UTF-8 cut short", kCFStringEncodingUTF8, {0x41, 0xC3}},
        {"UTF-8 stray byte", kCFStringEncodingUTF8, {0xFF}},
        {"UTF-8 continuation first", kCFStringEncodingUTF8, {0x80, 0x41}},
        {"UTF-8 overlong zero", kCFStringEncodingUTF8, {0xC0, 0x80}},
        {"UTF-8 encoded surrogate", kCFStringEncodingUTF8, {0xED, 0xA0, 0x80}},
        {"UTF-8 beyond U+10FFFF", kCFStringEncodingUTF8, {0xF4, 0x90, 0x80, 0x80}},
        {"UTF-8 four-byte lead before ASCII", kCFStringEncodingUTF8, {0xF0, 0x41, 0x42, 0x43}},
        {"UTF-8 continuation bytes only", kCFStringEncodingUTF8, {0x80, 0x80}},
        {"ASCII high byte", kCFStringEncodingASCII, {0x41, 0xE9}},
        {"UTF-16 odd length", kCFStringEncodingUTF16BE, {0x00, 0x41, 0x00}},
        {"UTF-16 unpaired lead surrogate", kCFStringEncodingUTF16BE, {0xD8, 0x00, 0x00, 0x41}},
        {"UTF-16 unpaired trail surrogate", kCFStringEncodingUTF16LE, {0x00, 0xDC}},
        {"UTF-32 beyond U+10FFFF", kCFStringEncodingUTF32BE, {0x00, 0x11, 0x00, 0x00}},
        {"UTF-32 surrogate", kCFStringEncodingUTF32LE, {0x00, 0xD8, 0x00, 0x00}},
        {"UTF-32 length not a multiple of 4", kCFStringEncodingUTF32LE, {0x41, 0, 0}},
        {"Shift-JIS cut short", kCFStringEncodingShiftJIS, {0x93}},
        {"UTF-7 of an unpaired surrogate", kCFStringEncodingUTF7, {'+', '2', 'D', '0', '-'}},
        {"encoding that does not exist", 0x7777, {0x41}},
    };
    for (const auto& [name, encoding, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(makeString(encoding, bytes), nullptr);
        // After runs of ASCII, in short text and in long text alike.
        if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII) continue;
        // Runs of 7, 8 and 9 put the bad bytes just before, at and after an offset of 8; 40 and
        // 300 put them deep inside longer input.
        for (size_t run : {7, 8, 9, 40, 300}) {
            std::vector<UInt8> longer(run, 'a');
            longer.insert(longer.end(), bytes.begin(), bytes.end());
            EXPECT_EQ(makeString(encoding, longer), nullptr) << "after " << run << " ASCII bytes";
        }
    }
    // A null byte pointer with a nonzero length, and a negative length, must both give null.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, nullptr, 1, kCFStringEncodingUTF8, false), nullptr);
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>("a"), -1, kCFStringEncodingUTF8,
                                      false),
              nullptr);
    // A null C string gives null, as does a UTF-8 lead byte that is not followed by a continuation
    // byte.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3\x28", kCFStringEncodingUTF8), nullptr);
}

// CFStringCreateWithCString reads only up to the first zero byte, so "A\0B" gives a one-character
// string in each listed encoding.
TEST_F(StringTest, ZeroByteEndsACString) {
    for (CFStringEncoding encoding : {kCFStringEncodingUTF8, kCFStringEncodingISOLatin1, kCFStringEncodingMacRoman}) {
        SCOPED_TRACE(encoding);
        CFOwned<CFStringRef> s(CFStringCreateWithCString(nullptr, "A\0B", encoding));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(CFStringGetLength(s.get()), 1);
        EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 0), u'A');
    }
}

// Every text goes to bytes in every Unicode encoding, with and without an external representation,
// and back; the result must equal the original.
TEST_F(StringTest, UnicodeBytesRoundTrip) {
    const std::vector<std::string> texts = {"", "A", "h\xC3\xA9llo", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                                            "\xF0\x9F\x98\x80x", std::string("nul\0inside", 10),
                                            "\xEF\xBB\xBFstarts with U+FEFF", "\xEF\xBF\xBEstarts with U+FFFE"};
    const std::vector<CFStringEncoding> encodings = {kCFStringEncodingUTF8,    kCFStringEncodingUTF16,
                                                     kCFStringEncodingUTF16BE, kCFStringEncodingUTF16LE,
                                                     kCFStringEncodingUTF32,   kCFStringEncodingUTF32BE,
                                                     kCFStringEncodingUTF32LE};
    for (const std::string& text : texts) {
        CFOwned<CFStringRef> original = makeString(text);
        ASSERT_NE(original, nullptr);
        for (CFStringEncoding encoding : encodings) {
            for (bool external : {false, true}) {
                SCOPED_TRACE(testing::Message() << "text " << text << ", encoding " << std::hex << encoding
                                                << ", external " << external);
                // The test treats the text "<failed>" from bytesOf as a failed conversion.
                const std::string bytes = bytesOf(original.get(), encoding, external);
                ASSERT_NE(bytes, "<failed>");
                CFOwned<CFStringRef> back(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                                                  static_cast<CFIndex>(bytes.size()), encoding,
                                                                  external));
                ASSERT_NE(back, nullptr);
                EXPECT_TRUE(CFEqual(back.get(), original.get()));
            }
        }
    }
}

// An external representation in generic UTF-16 may carry a mark of either byte order; "A" gives 2
// mark bytes plus 2 bytes for the character, 4 in all.
TEST_F(StringTest, ExternalRepresentationOfUnmarkedUnicodeStartsWithAMark) {
    CFOwned<CFStringRef> s = makeString("A");
    const std::string utf16 = bytesOf(s.get(), kCFStringEncodingUTF16, true);
    ASSERT_EQ(utf16.size(), 4u);
    const std::string mark = utf16.substr(0, 2);
    EXPECT_TRUE(mark == "\xFE\xFF" || mark == "\xFF\xFE");
    // The explicit big-endian encoding writes no mark even when external is true.
    EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingUTF16BE, true), std::string("\0A", 2)) << "no mark for BE";
    // UTF-32 external: 4 mark bytes plus 4 bytes for "A" gives 8.
    EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingUTF32, true).size(), 8u);
}

// CFStringGetMaximumSizeForEncoding must never be smaller than what a conversion of the whole
// string really uses, for any listed text and encoding, with or without a mark.
TEST_F(StringTest, MaximumSizeIsAnUpperBound) {
    const std::vector<std::string> texts = {"plain ascii", "\xC3\xA9\xC3\xA9\xC3\xA9",
                                            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBD\xB1",
                                            "\xF0\x9F\x98\x80\xF0\x9F\x98\x81", "mixed \xE2\x82\xAC \xF0\x9F\x98\x80 end",
                                            "\xEF\xBB\xBF" "after a mark", "\xEF\xBB\xBF"};
    const std::vector<CFStringEncoding> encodings = {
        kCFStringEncodingUTF8,      kCFStringEncodingUTF16,    kCFStringEncodingUTF16LE,
        kCFStringEncodingUTF32,     kCFStringEncodingUTF32BE,  kCFStringEncodingISOLatin1,
        kCFStringEncodingMacRoman,  kCFStringEncodingShiftJIS, kCFStringEncodingISO_2022_JP,
        kCFStringEncodingGB_18030_2000, kCFStringEncodingUTF7};
    for (const std::string& text : texts) {
        CFOwned<CFStringRef> s = makeString(text);
        const CFIndex length = CFStringGetLength(s.get());
        for (CFStringEncoding encoding : encodings) {
            SCOPED_TRACE(testing::Message() << text << " in " << std::hex << encoding);
            const CFIndex maximum = CFStringGetMaximumSizeForEncoding(length, encoding);
            for (bool external : {false, true}) {
                CFIndex used = 0;
                // A null buffer with length 0 only counts: used receives the byte count. The loss
                // byte '?' lets characters the encoding lacks be counted instead of stopping the
                // conversion.
                CFStringGetBytes(s.get(), CFRangeMake(0, length), encoding, '?', external, nullptr, 0, &used);
                EXPECT_LE(used, maximum) << "external " << external;
            }
        }
        // What the object layer does: a buffer of the maximum UTF-8 size plus one.
        std::vector<char> buffer(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8)) + 1);
        EXPECT_TRUE(CFStringGetCString(s.get(), buffer.data(), static_cast<CFIndex>(buffer.size()),
                                       kCFStringEncodingUTF8));
        // The text that is only U+FEFF must come back whole, so a leading U+FEFF is not dropped on
        // output.
        EXPECT_EQ(std::string(buffer.data()), text);
    }
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(0, kCFStringEncodingUTF8), 0);
    // One byte per unit for ISO Latin-1 and MacRoman (5 gives 5), two for UTF-16BE (5 gives 10).
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(5, kCFStringEncodingISOLatin1), 5);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(5, kCFStringEncodingMacRoman), 5);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(5, kCFStringEncodingUTF16BE), 10);
    // A negative length, a length of half LONG_MAX, and an unknown encoding all give kCFNotFound.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(-1, kCFStringEncodingUTF8), kCFNotFound);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(LONG_MAX / 2, kCFStringEncodingUTF8), kCFNotFound);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, 0x7777), kCFNotFound);
}

TEST_F(StringTest, GetCStringFailsWhenTheTextDoesNotFitOrCannotBeEncoded) {
    // é takes two bytes in UTF-8, so 6 bytes of text need a buffer of 7 with the terminator; in
    // ISO Latin-1 it takes one byte, so 6 is enough.
    CFOwned<CFStringRef> s = makeString("h\xC3\xA9llo");  // 6 bytes of UTF-8
    struct Case {
        CFIndex bufferSize;
        CFStringEncoding encoding;
        // Whether CFStringGetCString is expected to return true for this buffer size.
        bool fits;
        // What the buffer must read as a C string afterwards; empty when the conversion fails.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {7, kCFStringEncodingUTF8, true, "h\xC3\xA9llo"},
        {6, kCFStringEncodingUTF8, false, ""},
        {1, kCFStringEncodingUTF8, false, ""},
        {6, kCFStringEncodingISOLatin1, true, "h\xE9llo"},
        {5, kCFStringEncodingISOLatin1, false, ""},
        {64, kCFStringEncodingASCII, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.bufferSize << ", encoding " << std::hex << c.encoding);
        // Four 'X' bytes past bufferSize let the test see a write beyond the size it passed.
        std::vector<char> buffer(static_cast<size_t>(c.bufferSize) + 4, 'X');
        EXPECT_EQ(static_cast<bool>(CFStringGetCString(s.get(), buffer.data(), c.bufferSize, c.encoding)), c.fits);
        // A failed conversion must still leave an empty, zero-terminated buffer, so buffer[0] is
        // '\0'. The ASCII case fails at é however large the buffer.
        EXPECT_EQ(std::string(buffer.data()), c.expected) << "result is always zero-terminated";
        EXPECT_EQ(buffer[static_cast<size_t>(c.bufferSize)], 'X') << "wrote past the buffer";
    }
    CFOwned<CFStringRef> euro = makeString("\xE2\x82\xAC");
    char buffer[8];
    // The euro sign has no ISO Latin-1 byte, so the conversion fails even though the buffer is
    // large enough.
    EXPECT_FALSE(CFStringGetCString(euro.get(), buffer, sizeof buffer, kCFStringEncodingISOLatin1));
    // A buffer size of 0 leaves no room even for the terminator, so the call must fail.
    EXPECT_FALSE(CFStringGetCString(euro.get(), buffer, 0, kCFStringEncodingUTF8));
}

// Texts long enough to be converted in runs, with one character that is
// not ASCII anywhere in them: first, at either side of a run's boundary,
// last.
struct LongTextCase {
    const char* name;
    // special[1] is zero when the code point is a single unit.
    char16_t special[2];  // one code point: one unit, or a surrogate pair
    std::string utf8;     // the same code point in UTF-8
};

// Builds length letters cycling a to z and inserts the special code point at index at, so at ==
// length appends it; the result has length + 1 or length + 2 units.
std::u16string longText(const LongTextCase& c, size_t at, size_t length) {
    std::u16string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
    text.insert(at, c.special, c.special[1] ? 2 : 1);
    return text;
}

// Same letters and the same insertion point in code points, so this UTF-8 text and longText's
// UTF-16 text are the same string.
std::string longUTF8(const LongTextCase& c, size_t at, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    text.insert(at, c.utf8);
    return text;
}

TEST_F(StringTest, LongTextsConvertWhateverTheirCharacters) {
    const std::vector<LongTextCase> specials = {
        {"e acute", {0xE9, 0}, "\xC3\xA9"},
        {"euro sign", {0x20AC, 0}, "\xE2\x82\xAC"},
        {"emoji", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    };
    constexpr size_t kLength = 100;
    for (const LongTextCase& special : specials) {
        // Positions just before, at and after 16, 32 and 64, plus the first and the last place
        // (100 is after the final letter).
        for (size_t at : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 99, 100}) {
            SCOPED_TRACE(testing::Message() << special.name << " at " << at);
            const std::u16string text = longText(special, at, kLength);
            const std::string utf8 = longUTF8(special, at, kLength);
            CFOwned<CFStringRef> s(CFStringCreateWithCharacters(
                nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size())));
            ASSERT_NE(s, nullptr);

            // Four bytes per unit is more than UTF-8 needs for any unit, and the 4 extra bytes
            // leave room for the terminator.
            std::vector<char> buffer(4 * text.size() + 4, 'X');
            ASSERT_TRUE(CFStringGetCString(s.get(), buffer.data(), static_cast<CFIndex>(buffer.size()),
                                           kCFStringEncodingUTF8));
            EXPECT_EQ(std::string(buffer.data()), utf8);
            CFOwned<CFStringRef> fromUTF8 = makeString(utf8);
            EXPECT_TRUE(CFEqual(fromUTF8.get(), s.get()));

            // Takes the in-memory bytes of the char16_t units as UTF-16LE, which holds on a
            // little-endian host.
            const std::string utf16le(reinterpret_cast<const char*>(text.data()), 2 * text.size());
            EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingUTF16LE), utf16le);
            CFOwned<CFStringRef> fromUTF16 = makeString(kCFStringEncodingUTF16LE,
                                                        std::vector<UInt8>(utf16le.begin(), utf16le.end()));
            EXPECT_TRUE(CFEqual(fromUTF16.get(), s.get()));
            std::string utf16be = utf16le;
            // Swapping each byte pair turns the little-endian bytes into big-endian ones.
            for (size_t i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
            EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingUTF16BE), utf16be);

            // ISO Latin-1 has the e acute only; ASCII none of them. Without a
            // loss byte the conversion stops before the character.
            const bool inLatin1 = text[at] <= 0xFF;
            EXPECT_EQ(static_cast<bool>(CFStringGetCString(s.get(), buffer.data(),
                                                           static_cast<CFIndex>(buffer.size()),
                                                           kCFStringEncodingISOLatin1)),
                      inLatin1);
            if (inLatin1) {
                // Narrows each unit to one byte; this branch is taken only when every unit is at
                // most 0xFF.
                std::string latin1(text.begin(), text.end());
                EXPECT_EQ(std::string(buffer.data()), latin1);
                CFOwned<CFStringRef> fromLatin1 =
                    makeString(kCFStringEncodingISOLatin1, std::vector<UInt8>(latin1.begin(), latin1.end()));
                EXPECT_TRUE(CFEqual(fromLatin1.get(), s.get()));
            } else {
                // The failed ISO Latin-1 conversion must leave the buffer empty.
                EXPECT_EQ(buffer[0], '\0');
            }
            UInt8 bytes[256];
            CFIndex used = -1;
            const CFRange all = CFRangeMake(0, static_cast<CFIndex>(text.size()));
            // With loss byte 0 the ASCII conversion stops at the special character, so it reports
            // at units converted and at bytes used.
            EXPECT_EQ(CFStringGetBytes(s.get(), all, kCFStringEncodingASCII, 0, false, bytes, sizeof bytes, &used),
                      static_cast<CFIndex>(at));
            EXPECT_EQ(used, static_cast<CFIndex>(at));
            // With '?' every unit is converted; used is 101 bytes, 100 letters plus one '?',
            // because a surrogate pair also gives a single loss byte.
            EXPECT_EQ(CFStringGetBytes(s.get(), all, kCFStringEncodingASCII, '?', false, bytes, sizeof bytes, &used),
                      all.length);
            EXPECT_EQ(used, static_cast<CFIndex>(kLength + 1));
            EXPECT_EQ(bytes[at], '?');
        }
    }
}

// One-byte text of every byte value, long enough to be converted in runs:
// lengths on either side of a run's boundary, starting at any value.
std::vector<UInt8> latin1Bytes(size_t first, size_t length) {
    // Values wrap through the UInt8 cast, so a ramp starting at 0xE0 runs to 0xFF and restarts at
    // 0x00; lengths over 256 repeat values.
    std::vector<UInt8> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<UInt8>(first + i);
    return bytes;
}

TEST_F(StringTest, Latin1TextOfEveryByteValueKeepsItsCharacters) {
    // Lengths on either side of 32, 64 and 256, each with ramps starting in control, printable,
    // DEL, C1 and high ranges.
    for (size_t length : {1, 31, 32, 33, 64, 65, 255, 256, 300}) {
        for (size_t first : {0x00, 0x20, 0x7F, 0x80, 0xE0}) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", first byte " << first);
            const std::vector<UInt8> bytes = latin1Bytes(first, length);
            CFOwned<CFStringRef> s = makeString(kCFStringEncodingISOLatin1, bytes);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(CFStringGetLength(s.get()), static_cast<CFIndex>(length));

            // Each byte is the character of the same value.
            std::u16string units(length, u'\0');
            CFStringGetCharacters(s.get(), CFRangeMake(0, static_cast<CFIndex>(length)),
                                  reinterpret_cast<UniChar*>(units.data()));
            // Compares each UTF-16 unit with its byte by value; ISO Latin-1 maps byte n to U+00nn.
            EXPECT_TRUE(std::equal(units.begin(), units.end(), bytes.begin()));
            EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingISOLatin1), bytesText(bytes));

            // The same text in other encodings, and made from them.
            std::string utf8;
            for (UInt8 b : bytes) {
                // Hand-written UTF-8: a byte of 0x80 or above becomes two bytes; 0xE9 gives 0xC0 |
                // 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                if (b < 0x80) {
                    utf8 += static_cast<char>(b);
                } else {
                    utf8 += static_cast<char>(0xC0 | (b >> 6));
                    utf8 += static_cast<char>(0x80 | (b & 0x3F));
                }
            }
            EXPECT_EQ(utf8Of(s.get()), utf8);
            const std::string utf16le(reinterpret_cast<const char*>(units.data()), 2 * length);
            EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingUTF16LE), utf16le);
            CFOwned<CFStringRef> fromUTF8 = makeString(utf8);
            CFOwned<CFStringRef> fromCharacters(CFStringCreateWithCharacters(
                nullptr, reinterpret_cast<const UniChar*>(units.data()), static_cast<CFIndex>(length)));
            // Made here so the equality and hash checks see it before the edits below change it.
            CFOwned<CFMutableStringRef> mutableCopy(CFStringCreateMutableCopy(nullptr, 0, s.get()));
            // Strings made from UTF-8, from UTF-16 units and as a mutable copy must all equal s
            // and hash the same.
            for (CFStringRef same : {fromUTF8.get(), fromCharacters.get(), static_cast<CFStringRef>(mutableCopy.get())}) {
                EXPECT_TRUE(CFEqual(same, s.get()));
                EXPECT_EQ(CFHash(same), CFHash(s.get()));
            }

            // An edited copy converts back as edited.
            CFOwned<CFStringRef> tail = makeString(kCFStringEncodingISOLatin1, {0xFF, 'a'});
            CFStringInsert(mutableCopy.get(), 0, tail.get());
            CFStringAppend(mutableCopy.get(), tail.get());
            // The literal is split after "\xFF" because "\xFFa" would be read as one hex escape
            // taking the 'a'.
            EXPECT_EQ(bytesOf(mutableCopy.get(), kCFStringEncodingISOLatin1), "\xFF" "a" + bytesText(bytes) + "\xFF" "a");

            // Windows Latin-1 differs from ISO Latin-1 only at 0x80 to 0x9F.
            const bool hasC1 = std::any_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b >= 0x80 && b < 0xA0; });
            if (!hasC1) {
                EXPECT_EQ(bytesOf(s.get(), kCFStringEncodingWindowsLatin1), bytesText(bytes));
            }
        }
    }
}

TEST_F(StringTest, ASCIIBytesWithAHighByteAnywhereGiveNull) {
    constexpr size_t kLength = 100;
    std::vector<UInt8> ascii(kLength);
    // 0x20 + i % 0x5F cycles through 0x20 to 0x7E, printable ASCII only.
    for (size_t i = 0; i < kLength; ++i) ascii[i] = static_cast<UInt8>(0x20 + i % 0x5F);
    EXPECT_NE(makeString(kCFStringEncodingASCII, ascii), nullptr);
    for (size_t at : {0, 1, 31, 32, 33, 63, 64, 65, 99}) {
        for (UInt8 high : {0x80, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "byte " << int(high) << " at " << at);
            std::vector<UInt8> bytes = ascii;
            // One byte of 0x80 or 0xFF anywhere must make ASCII decoding fail, while ISO Latin-1
            // accepts the same bytes.
            bytes[at] = high;
            EXPECT_EQ(makeString(kCFStringEncodingASCII, bytes), nullptr);
            EXPECT_NE(makeString(kCFStringEncodingISOLatin1, bytes), nullptr);
        }
    }
}

TEST_F(StringTest, ShortBytesWithOneHighByteAnywhereDecodeExactly) {
    // Every length a short text is widened in blocks of eight with an
    // overlapping last block, and the one non-ASCII byte at every place.
    for (size_t length = 0; length <= 40; ++length) {
        // When at == length no byte is replaced, and only then must the ASCII decoding succeed.
        for (size_t at = 0; at <= length; ++at) {  // at == length: none
            SCOPED_TRACE(testing::Message() << length << " bytes, high byte at " << at);
            std::vector<UInt8> bytes(length);
            for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<UInt8>('a' + i % 26);
            std::string utf8(bytes.begin(), bytes.end());
            if (at < length) {
                bytes[at] = 0xE9;
                // In UTF-8 the high byte becomes two bytes, so utf8 has length + 1 bytes yet the
                // string still has length characters.
                utf8.replace(at, 1, "\xC3\xA9");
            }
            const std::vector<UInt8> utf8Bytes(utf8.begin(), utf8.end());

            CFOwned<CFStringRef> ascii = makeString(kCFStringEncodingASCII, bytes);
            EXPECT_EQ(ascii != nullptr, at == length);
            // Pairs each encoding with a pointer to its bytes; ISO Latin-1 reads the one-byte form
            // and UTF-8 the two-byte form.
            const std::pair<CFStringEncoding, const std::vector<UInt8>*> made[] = {
                {kCFStringEncodingISOLatin1, &bytes}, {kCFStringEncodingUTF8, &utf8Bytes}};
            for (const auto& [encoding, encoded] : made) {
                CFOwned<CFStringRef> s = makeString(encoding, *encoded);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(CFStringGetLength(s.get()), static_cast<CFIndex>(length));
                EXPECT_EQ(utf8Of(s.get()), utf8);
                // When the ASCII decoding succeeded, both other decodings must equal it.
                if (ascii) {
                    EXPECT_TRUE(CFEqual(s.get(), ascii.get()));
                }
            }
        }
    }
}

TEST_F(StringTest, Latin1AndASCIIConversionOfLongTextsStopsOrSubstitutes) {
    // Text of 100 code points that the encoding holds, with characters it
    // does not hold at `at` and `at` + 40 (each a unit or a surrogate pair).
    struct Case {
        const char* name;
        CFStringEncoding encoding;
        // The held text cycles from this unit up to one below bound, 0x80 for ASCII and 0x100 for
        // ISO Latin-1.
        char16_t firstUnit;  // of the text the encoding holds
        // One or two units; two means a surrogate pair.
        std::u16string outside;
    };
    const std::vector<Case> cases = {
        {"ISO Latin-1, euro sign", kCFStringEncodingISOLatin1, 0xA0, u"\u20AC"},
        {"ISO Latin-1, the first character past it", kCFStringEncodingISOLatin1, 0x20, u"\u0100"},
        {"ISO Latin-1, emoji", kCFStringEncodingISOLatin1, 0x80, u"\U0001F600"},
        {"ASCII, the first character past it", kCFStringEncodingASCII, 0x20, u"\u0080"},
        {"ASCII, e acute", kCFStringEncodingASCII, 0x40, u"\u00E9"},
        {"ASCII, emoji", kCFStringEncodingASCII, 0x30, u"\U0001F600"},
    };
    constexpr size_t kHeld = 100;
    for (const Case& c : cases) {
        for (size_t at : {0, 1, 31, 32, 33, 63, 64, 65, 100}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << at);
            const char16_t bound = c.encoding == kCFStringEncodingASCII ? 0x80 : 0x100;
            std::u16string text;
            std::string held;  // the bytes of what the encoding holds
            for (size_t i = 0; i < kHeld; ++i) {
                // For ASCII starting at 0x20 the units run 0x20 to 0x7F, since i % 0x60 ranges
                // over 0 to 0x5F.
                const auto unit = static_cast<char16_t>(c.firstUnit + i % (bound - c.firstUnit));
                text.push_back(unit);
                held.push_back(static_cast<char>(unit));
            }
            // second is capped at 100, so when at is 100 both outside characters go at the end.
            const size_t second = std::min(at + 40, kHeld);
            // Inserted at second before at so that second is still an index into the held text;
            // the opposite order would shift it.
            text.insert(second, c.outside);
            text.insert(at, c.outside);
            CFOwned<CFStringRef> s(CFStringCreateWithCharacters(
                nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size())));
            ASSERT_NE(s, nullptr);
            const CFRange all = CFRangeMake(0, static_cast<CFIndex>(text.size()));
            std::vector<UInt8> buffer(text.size() + 8, 'X');
            CFIndex used = -1;

            // Without a loss byte: up to the first character outside.
            EXPECT_EQ(CFStringGetBytes(s.get(), all, c.encoding, 0, false, buffer.data(),
                                       static_cast<CFIndex>(buffer.size()), &used),
                      static_cast<CFIndex>(at));
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + used), held.substr(0, at));
            // The byte right after what used reports must still be 'X'.
            EXPECT_EQ(buffer[static_cast<size_t>(used)], 'X') << "wrote past what it reports";
            char cString[256];
            // Any character outside makes CFStringGetCString fail, even with at == 100.
            EXPECT_FALSE(CFStringGetCString(s.get(), cString, sizeof cString, c.encoding));

            // With one: a loss byte for each character outside, surrogate
            // pairs included.
            std::string lossy = held;
            // Same order as the text insertions, so each '?' lands where its character was.
            lossy.insert(second, "?");
            lossy.insert(at, "?");
            EXPECT_EQ(CFStringGetBytes(s.get(), all, c.encoding, '?', false, buffer.data(),
                                       static_cast<CFIndex>(buffer.size()), &used),
                      all.length);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + used), lossy);
            EXPECT_EQ(CFStringGetBytes(s.get(), all, c.encoding, '?', false, nullptr, 0, &used), all.length);
            // A null buffer with a loss byte still counts every byte: 100 held bytes plus 2 '?'
            // gives 102.
            EXPECT_EQ(used, static_cast<CFIndex>(lossy.size())) << "counted without a buffer";

            // A buffer that ends inside the text: as much as fits.
            for (CFIndex room : {31, 32, 33, 64, 65}) {
                std::fill(buffer.begin(), buffer.end(), 'X');
                const CFIndex converted =
                    CFStringGetBytes(s.get(), all, c.encoding, '?', false, buffer.data(), room, &used);
                // Each character turns into exactly one output byte here, so a buffer ending
                // inside the text fills completely.
                EXPECT_EQ(used, room);
                EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + room), lossy.substr(0, static_cast<size_t>(room)));
                EXPECT_EQ(buffer[static_cast<size_t>(room)], 'X') << "wrote past the buffer";
                // The units behind those bytes: a pair for each emoji among them.
                CFIndex units = room;
                // In the lossy bytes the outside characters sit at at and second + 1, the +1 for
                // the '?' before it. With at 0, room 31 and the emoji, only byte 0 counts, giving
                // 32 units.
                for (size_t k : {at, second + 1}) {
                    if (static_cast<CFIndex>(k) < room && c.outside.size() == 2) ++units;
                }
                EXPECT_EQ(converted, units) << "room " << room;
            }
        }
    }
}

TEST_F(StringTest, TextOfAnyLengthIsKeptWhole) {
    // Every short length, those around the longest text kept inside the
    // string object, and a long one; each unit differs from its neighbours.
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 40; ++length) lengths.push_back(length);
    for (size_t length = 220; length <= 236; ++length) lengths.push_back(length);
    lengths.push_back(1000);
    struct Maker {
        const char* name;
        // Builds a string from the UTF-16 text; the caller owns the result through CFOwned.
        CFStringRef (*make)(const std::u16string& text);
    };
    const Maker makers[] = {
        {"CFStringCreateWithCharacters",
         [](const std::u16string& text) {
             return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(text.data()),
                                                 static_cast<CFIndex>(text.size()));
         }},
        {"CFStringCreateCopy of a mutable string",
         [](const std::u16string& text) {
             CFOwned<CFStringRef> made(CFStringCreateWithCharacters(
                 nullptr, reinterpret_cast<const UniChar*>(text.data()), static_cast<CFIndex>(text.size())));
             CFOwned<CFMutableStringRef> mutableString(CFStringCreateMutableCopy(nullptr, 0, made.get()));
             // The temporary string and its mutable copy are released when this lambda returns;
             // the returned copy is owned by the caller.
             return CFStringCreateCopy(nullptr, mutableString.get());
         }},
    };
    for (const Maker& maker : makers) {
        for (size_t length : lengths) {
            SCOPED_TRACE(testing::Message() << maker.name << ", " << length << " units");
            std::u16string text(length, u'\0');
            // The unit changes every step and its high byte cycles through 0, 1 and 2: i = 0, 1,
            // 2, 3 give 0x41, 0x142, 0x243, 0x44.
            for (size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(0x41 + i % 26 + (i % 3) * 0x100);
            CFOwned<CFStringRef> s(maker.make(text));
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(CFStringGetLength(s.get()), static_cast<CFIndex>(length));
            // One unit longer than needed, with '?' as a guard for a write past the requested
            // range.
            std::u16string back(length + 1, u'?');
            CFStringGetCharacters(s.get(), CFRangeMake(0, static_cast<CFIndex>(length)),
                                  reinterpret_cast<UniChar*>(back.data()));
            EXPECT_EQ(back.substr(0, length), text);
            EXPECT_EQ(back[length], u'?') << "written past the range";
        }
    }
}

TEST_F(StringTest, GetCStringFillsABufferExactlyOrLeavesItEmpty) {
    // Longer than the runs converted at once.
    std::string ascii(150, 'x');
    // 150 'x', é and "nd" make 153 characters and 154 UTF-8 bytes.
    ascii += "\xC3\xA9nd";  // e acute
    CFOwned<CFStringRef> s = makeString(ascii);
    struct Case {
        CFStringEncoding encoding;
        // UTF-16LE is 2 × 153 = 306 bytes and UTF-32BE 4 × 153 = 612; the one-byte encodings give
        // 153.
        size_t bytes;       // of the text, without the terminator
        // The terminator is as wide as one unit of the encoding: 1, 2 or 4 zero bytes.
        size_t terminator;  // zero bytes after it
    };
    const std::vector<Case> cases = {
        {kCFStringEncodingUTF8, 154, 1},       {kCFStringEncodingISOLatin1, 153, 1},
        {kCFStringEncodingUTF16LE, 306, 2},    {kCFStringEncodingUTF32BE, 612, 4},
        {kCFStringEncodingMacRoman, 153, 1},   {kCFStringEncodingWindowsLatin1, 153, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.encoding);
        const size_t exact = c.bytes + c.terminator;
        std::vector<char> buffer(exact + 8, 'X');
        // A buffer of exactly text plus terminator must be enough.
        ASSERT_TRUE(CFStringGetCString(s.get(), buffer.data(), static_cast<CFIndex>(exact), c.encoding));
        EXPECT_EQ(std::string(buffer.data() + c.bytes, c.terminator), std::string(c.terminator, '\0'));
        EXPECT_EQ(std::string(buffer.data(), c.bytes), bytesOf(s.get(), c.encoding));
        EXPECT_EQ(buffer[exact], 'X') << "wrote past the buffer";

        buffer.assign(exact + 8, 'X');
        // One byte less must fail, and the start of the buffer must then hold the zero terminator,
        // wide as the encoding's unit, as empty text.
        EXPECT_FALSE(CFStringGetCString(s.get(), buffer.data(), static_cast<CFIndex>(exact - 1), c.encoding));
        EXPECT_EQ(std::string(buffer.data(), c.terminator), std::string(c.terminator, '\0'))
            << "a failed conversion leaves the empty text";
        // The byte at exact - 1 lies just past the shortened buffer and must stay 'X'.
        EXPECT_EQ(buffer[exact - 1], 'X') << "wrote past the buffer";
    }
}

TEST_F(StringTest, GetBytesNeverSplitsACharacter) {
    // The emoji is one code point of two units, 4 bytes in UTF-8 and UTF-32 and 4 in UTF-16.
    CFOwned<CFStringRef> s = makeString("ab\xF0\x9F\x98\x80" "c");  // a b 😀 c: 5 UTF-16 units
    struct Case {
        CFStringEncoding encoding;
        CFIndex maxBufLen;
        CFIndex converted;
        CFIndex used;
    };
    // Room 5 in UTF-8: a and b take 2 bytes and the emoji needs 4 more, so only 2 units and 2
    // bytes; room 6 fits it, giving 4 units and 6 bytes. UTF-32LE room 11 stops after 8 bytes for
    // the same reason.
    const std::vector<Case> cases = {
        {kCFStringEncodingUTF8, 5, 2, 2},    {kCFStringEncodingUTF8, 6, 4, 6},
        {kCFStringEncodingUTF8, 7, 5, 7},    {kCFStringEncodingUTF16LE, 7, 2, 4},
        {kCFStringEncodingUTF16LE, 8, 4, 8}, {kCFStringEncodingUTF16BE, 9, 4, 8},
        {kCFStringEncodingUTF32LE, 11, 2, 8}, {kCFStringEncodingUTF32LE, 12, 4, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.encoding << std::dec << ", room " << c.maxBufLen);
        UInt8 buffer[16];
        CFIndex used = -1;
        EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, 5), c.encoding, 0, false, buffer, c.maxBufLen, &used),
                  c.converted);
        EXPECT_EQ(used, c.used);
    }
}

TEST_F(StringTest, GetBytesWritesOnlyTheBytesItReports) {
    const std::vector<std::pair<CFStringEncoding, std::string>> cases = {
        {kCFStringEncodingUTF8, "caf\xC3\xA9 \xE6\x97\xA5"},
        {kCFStringEncodingUTF16BE, "caf\xC3\xA9 \xE6\x97\xA5"},
        {kCFStringEncodingUTF32LE, "caf\xC3\xA9 \xE6\x97\xA5"},
        {kCFStringEncodingMacRoman, "caf\xC3\xA9"},
        {kCFStringEncodingShiftJIS, "abc \xE6\x97\xA5\xE6\x9C\xAC"},
        {kCFStringEncodingISO_2022_JP, "abc \xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const auto& [encoding, text] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << encoding);
        CFOwned<CFStringRef> s = makeString(text);
        UInt8 buffer[64];
        // Filling with 'X' first lets the test see that every byte past used is untouched.
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        CFIndex used = 0;
        const CFIndex length = CFStringGetLength(s.get());
        // Loss byte 0: every character in these texts is held by its encoding, so the whole range
        // must convert.
        EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, length), encoding, 0, false, buffer, sizeof buffer, &used),
                  length);
        ASSERT_GT(used, 0);
        // Every byte from used to the end must still be 'X'.
        EXPECT_EQ(std::count(buffer + used, std::end(buffer), 'X'), static_cast<long>(sizeof buffer) - used);
    }
}

// A lone lead surrogate has no UTF-8 form: CFStringGetCString fails, and CFStringGetBytes with '?'
// converts all 3 units as "A?B".
TEST_F(StringTest, UnpairedSurrogateCannotBeEncoded) {
    const UniChar units[] = {0x41, 0xD800, 0x42};
    CFOwned<CFStringRef> s(CFStringCreateWithCharacters(nullptr, units, 3));
    ASSERT_NE(s, nullptr);
    char buffer[16];
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, sizeof buffer, kCFStringEncodingUTF8));
    UInt8 bytes[16];
    CFIndex used = 0;
    EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingUTF8, '?', false, bytes, 16, &used), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(used)), "A?B");
}

TEST_F(StringTest, GetBytesStopsAtWhatCannotBeConvertedOrDoesNotFit) {
    CFOwned<CFStringRef> s = makeString("abc\xE2\x82\xAC" "d");  // a b c € d
    struct Case {
        const char* name;
        CFRange range;
        // 0 means stop at a character ISO Latin-1 lacks; any other value is written in its place.
        UInt8 lossByte;
        CFIndex maxBufLen;
        CFIndex converted;
        std::string bytes;
    };
    // "range past the end" asks for units 3 to 7 of a 5-unit string and must convert nothing.
    const std::vector<Case> cases = {
        {"stops at the unconvertible character", CFRangeMake(0, 5), 0, 16, 3, "abc"},
        {"loss byte stands in for it", CFRangeMake(0, 5), '?', 16, 5, "abc?d"},
        {"buffer too small", CFRangeMake(0, 5), '?', 2, 2, "ab"},
        {"range in the middle", CFRangeMake(1, 2), 0, 16, 2, "bc"},
        {"empty range", CFRangeMake(2, 0), 0, 16, 0, ""},
        {"range past the end", CFRangeMake(3, 5), 0, 16, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UInt8 buffer[16] = {};
        // Starts at -1 so a call that never sets used shows up as a wrong length.
        CFIndex used = -1;
        EXPECT_EQ(CFStringGetBytes(s.get(), c.range, kCFStringEncodingISOLatin1, c.lossByte, false, buffer,
                                   c.maxBufLen, &used),
                  c.converted);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(used)), c.bytes);
    }
}

// For every buffer limit from 0 to the full size, what is written for a, 日, 本, b in ISO-2022-JP
// must itself decode to the converted prefix, and its last escape sequence must return to the
// initial state.
TEST_F(StringTest, StatefulEncodingEndsInItsInitialStateWithinTheBuffer) {
    CFOwned<CFStringRef> s = makeString("a\xE6\x97\xA5\xE6\x9C\xAC" "b");  // a 日 本 b
    const std::string whole = bytesOf(s.get(), kCFStringEncodingISO_2022_JP);
    ASSERT_NE(whole, "<failed>");
    for (CFIndex limit = 0; limit <= static_cast<CFIndex>(whole.size()); ++limit) {
        SCOPED_TRACE(limit);
        // One byte more than limit, so the vector is never empty when limit is 0.
        std::vector<UInt8> buffer(static_cast<size_t>(limit) + 1);
        CFIndex used = 0;
        const CFIndex converted = CFStringGetBytes(s.get(), CFRangeMake(0, 4), kCFStringEncodingISO_2022_JP, 0,
                                                   false, buffer.data(), limit, &used);
        ASSERT_LE(used, limit);
        CFOwned<CFStringRef> back = makeString(kCFStringEncodingISO_2022_JP,
                                               std::vector<UInt8>(buffer.begin(), buffer.begin() + used));
        ASSERT_NE(back, nullptr) << "the bytes written are not valid ISO-2022-JP";
        EXPECT_EQ(CFStringGetLength(back.get()), converted);
        // The decoded bytes must equal the first converted units of s.
        CFOwned<CFStringRef> prefix(CFStringCreateWithCharacters(nullptr, CFStringGetCharactersPtr(s.get()), converted));
        EXPECT_TRUE(CFEqual(back.get(), prefix.get()));
        const std::string written(buffer.begin(), buffer.begin() + used);
        const size_t lastEscape = written.rfind('\x1b');
        if (lastEscape != std::string::npos) {
            EXPECT_EQ(written.substr(lastEscape, 3), "\x1b(B") << "bytes end outside the initial state";
        }
    }
}

// Length and indexes count UTF-16 units: 3 code points give length 4, with the emoji as 0xD83D
// 0xDE00.
TEST_F(StringTest, CharactersAreUTF16CodeUnits) {
    const UniChar units[] = {0x48, 0xE9, 0xD83D, 0xDE00};
    CFOwned<CFStringRef> s(CFStringCreateWithCharacters(nullptr, units, 4));
    ASSERT_EQ(CFStringGetLength(s.get()), 4);
    UniChar out[4] = {};
    // Units 1 to 3 are 0xE9, 0xD83D and 0xDE00.
    CFStringGetCharacters(s.get(), CFRangeMake(1, 3), out);
    EXPECT_EQ(out[0], 0xE9);
    EXPECT_EQ(out[2], 0xDE00);
    EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 2), 0xD83D);
    // An index equal to the length is out of range and gives 0.
    EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), 4), 0) << "out of range";
    const UniChar* direct = CFStringGetCharactersPtr(s.get());
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct[3], 0xDE00);
    EXPECT_EQ(utf8Of(s.get()), "H\xC3\xA9\xF0\x9F\x98\x80");
}

struct CompareCase {
    const char* a;
    const char* b;
    CFStringCompareFlags options;
    CFComparisonResult expected;
};

// With no options uppercase sorts before lowercase, so "abc" > "ABC"; case-insensitive comparison
// also folds ß to "SS"; literal comparison sets precomposed é above e plus combining acute, while
// kCFCompareNonliteral makes them equal; numeric comparison makes 10 > 9 and 007 == 7.
TEST_F(StringTest, CompareHonoursItsOptions) {
    const std::vector<CompareCase> cases = {
        {"abc", "abc", 0, kCFCompareEqualTo},
        {"abc", "abd", 0, kCFCompareLessThan},
        {"abd", "abc", 0, kCFCompareGreaterThan},
        {"abc", "ABC", 0, kCFCompareGreaterThan},
        {"abc", "ABC", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"abc", "ABD", kCFCompareCaseInsensitive, kCFCompareLessThan},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"Stra\xC3\x9F" "e", "STRASSE", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"", "", 0, kCFCompareEqualTo},
        {"", "a", 0, kCFCompareLessThan},
        {"a", "", kCFCompareCaseInsensitive, kCFCompareGreaterThan},
        {"ab", "abc", 0, kCFCompareLessThan},
        {"\xC3\xA9", "e\xCC\x81", 0, kCFCompareGreaterThan},
        {"\xC3\xA9", "e\xCC\x81", kCFCompareNonliteral, kCFCompareEqualTo},
        {"r\xC3\xA9sum\xC3\xA9", "resume", kCFCompareDiacriticInsensitive, kCFCompareEqualTo},
        {"file10", "file9", 0, kCFCompareLessThan},
        {"file10", "file9", kCFCompareNumerically, kCFCompareGreaterThan},
        {"file007", "file7", kCFCompareNumerically, kCFCompareEqualTo},
        {"\xEF\xBF\xBD", "\xF0\x9F\x98\x80", 0, kCFCompareLessThan},  // code point order, not code units
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << "\" options " << c.options);
        CFOwned<CFStringRef> a = makeString(c.a), b = makeString(c.b);
        EXPECT_EQ(CFStringCompare(a.get(), b.get(), c.options), c.expected);
    }
}

TEST_F(StringTest, CompareWithOptionsComparesARangeOfTheFirstString) {
    CFOwned<CFStringRef> s = makeString("xxHELLOxx"), hello = makeString("hello");
    // Units 2 to 6 of "xxHELLOxx" are "HELLO", equal to "hello" when case is ignored.
    EXPECT_EQ(CFStringCompareWithOptions(s.get(), hello.get(), CFRangeMake(2, 5), kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
    // Without options "HELLO" sorts below "hello".
    EXPECT_EQ(CFStringCompareWithOptions(s.get(), hello.get(), CFRangeMake(2, 5), 0), kCFCompareLessThan);
    EXPECT_NE(CFStringCompareWithOptions(s.get(), hello.get(), CFRangeMake(0, 9), kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
}

TEST_F(StringTest, ConstantStringsAreSharedAndNeverFreed) {
    // Live-object count before the test; only objects counted by TVCFLiveObjectCount affect it.
    const CFIndex live = TVCFLiveObjectCount(0);
    // Equal CFSTR literals must give the same object, and different ones different objects.
    CFStringRef key = CFSTR("kSomeBuiltInKey");
    EXPECT_EQ(CFSTR("kSomeBuiltInKey"), key);
    EXPECT_NE(CFSTR("kOtherKey"), key);
    CFOwned<CFStringRef> made = makeString("kSomeBuiltInKey");
    EXPECT_TRUE(CFEqual(made.get(), key));
    EXPECT_EQ(CFHash(made.get()), CFHash(key));
    // The count rises by exactly one, for the made string; CFSTR constants are not counted.
    EXPECT_EQ(TVCFLiveObjectCount(0), live + 1) << "only the made string counts";
    // Releasing a constant twice must not free it: its length, 15, is still read afterwards.
    CFRelease(key);
    CFRelease(key);
    EXPECT_EQ(CFStringGetLength(key), 15);
    EXPECT_EQ(utf8Of(CFSTR("gr\xC3\xBC\xC3\x9F")), "gr\xC3\xBC\xC3\x9F");
}

TEST_F(StringTest, EncodingsTheObjectLayerUsesAreAvailable) {
    const std::vector<CFStringEncoding> needed = {
        kCFStringEncodingUTF8,     kCFStringEncodingASCII,    kCFStringEncodingISOLatin1, kCFStringEncodingMacRoman,
        kCFStringEncodingUTF16,    kCFStringEncodingUTF16BE,  kCFStringEncodingUTF16LE,   kCFStringEncodingUTF32,
        kCFStringEncodingUTF32BE,  kCFStringEncodingUTF32LE,  kCFStringEncodingWindowsLatin1};
    std::vector<CFStringEncoding> listed;
    // The list ends at kCFStringEncodingInvalidId.
    for (const CFStringEncoding* e = CFStringGetListOfAvailableEncodings(); *e != kCFStringEncodingInvalidId; ++e) {
        listed.push_back(*e);
    }
    for (CFStringEncoding encoding : needed) {
        SCOPED_TRACE(testing::Message() << std::hex << encoding);
        // Each needed encoding must both be reported as available and appear in the list.
        EXPECT_TRUE(CFStringIsEncodingAvailable(encoding));
        EXPECT_NE(std::find(listed.begin(), listed.end(), encoding), listed.end());
    }
    // The encoding the tests use as unknown, and kCFStringEncodingInvalidId itself, must not be
    // available.
    EXPECT_FALSE(CFStringIsEncodingAvailable(0x7777));
    EXPECT_FALSE(CFStringIsEncodingAvailable(kCFStringEncodingInvalidId));
}

// Every listed encoding must turn "Hello 42" into bytes and back to an equal string, and must have
// an IANA name.
TEST_F(StringTest, EveryListedEncodingConvertsBothWays) {
    CFOwned<CFStringRef> hello = makeString("Hello 42");
    for (const CFStringEncoding* e = CFStringGetListOfAvailableEncodings(); *e != kCFStringEncodingInvalidId; ++e) {
        SCOPED_TRACE(testing::Message() << std::hex << *e);
        EXPECT_TRUE(CFStringIsEncodingAvailable(*e));
        const std::string bytes = bytesOf(hello.get(), *e);
        ASSERT_NE(bytes, "<failed>");
        CFOwned<CFStringRef> back = makeString(*e, std::vector<UInt8>(bytes.begin(), bytes.end()));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(CFEqual(back.get(), hello.get()));
        EXPECT_NE(CFStringConvertEncodingToIANACharSetName(*e), nullptr);
    }
}

TEST_F(StringTest, IANANamesMapToEncodingsAndBack) {
    // Lookup ignores case ("utf-8") and accepts aliases ("latin1"); an unknown name gives
    // kCFStringEncodingInvalidId.
    const std::vector<std::pair<const char*, CFStringEncoding>> cases = {
        {"UTF-8", kCFStringEncodingUTF8},
        {"utf-8", kCFStringEncodingUTF8},
        {"ISO-8859-1", kCFStringEncodingISOLatin1},
        {"latin1", kCFStringEncodingISOLatin1},
        {"macintosh", kCFStringEncodingMacRoman},
        {"Shift_JIS", kCFStringEncodingShiftJIS},
        {"no-such-charset", kCFStringEncodingInvalidId},
    };
    for (const auto& [name, encoding] : cases) {
        SCOPED_TRACE(name);
        CFOwned<CFStringRef> s = makeString(name);
        EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(s.get()), encoding);
    }
    EXPECT_EQ(utf8Of(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingUTF16BE)), "UTF-16BE");
    // An unknown encoding has no IANA name and gives null.
    EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(0x7777), nullptr);
}

// Null, and a non-string object cast to CFStringRef, give neutral answers: length 0, a failed
// CFStringGetCString that still empties the buffer, and a null copy.
TEST_F(StringTest, FunctionsGivenSomethingOtherThanAStringAnswerNeutrally) {
    EXPECT_EQ(CFStringGetLength(nullptr), 0);
    EXPECT_EQ(CFStringGetLength(reinterpret_cast<CFStringRef>(kCFBooleanTrue)), 0);
    char buffer[4] = "abc";
    EXPECT_FALSE(CFStringGetCString(nullptr, buffer, sizeof buffer, kCFStringEncodingUTF8));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(CFStringCreateCopy(nullptr, nullptr), nullptr);
    // A null first argument compares as less than any string.
    EXPECT_EQ(CFStringCompare(nullptr, CFSTR("a"), 0), kCFCompareLessThan);
}

}  // namespace
