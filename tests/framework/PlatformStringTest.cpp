/*
 * Tests PlatformString, an owning wrapper around a Core Foundation string. It turns Text in any
 * encoding into a platform string and back into UTF-8, and its Adopt, Retain, move and Detach
 * operations keep the retain count balanced. When the test hooks are compiled in, the fixture
 * records the number of live strings in SetUp and requires the same number in TearDown.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>
#ifdef TREVALUNE_CF_TEST_HOOKS
#include <CoreFoundation/TVTestHooks.h>
#endif

#include <string>
#include <vector>

#include "ByteText.h"
#include "cfobjects/framework/PlatformString.h"

using fw::PlatformString;
using fw::Text;
using fw::TextEncoding;
using fwtest::Bytes;
using fwtest::Spaced;

namespace {

// Every platform string made in a test is released by its end.
class PlatformStringTest : public ::testing::Test {
protected:
#ifdef TREVALUNE_CF_TEST_HOOKS
    void SetUp() override { mLiveBefore = ::TVCFLiveObjectCount(::CFStringGetTypeID()); }
    void TearDown() override { EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), mLiveBefore); }
#endif

private:
    // The number of live strings at the start of the test; it stays 0 when the hooks are not
    // compiled in.
    CFIndex mLiveBefore = 0;
};

}  // namespace

TEST_F(PlatformStringTest, TextBecomesAPlatformStringAndBack) {
    struct Case {
        const char* name;
        Text text;
        CFIndex units;       // UTF-16 code units of the platform string
        std::string utf8;    // what comes back
    };
    // units is the UTF-16 length. A character outside the basic plane counts as two units, a zero
    // byte is one character, and each invalid byte in these cases becomes one U+FFFD. Text with no
    // encoding is read as Latin-1.
    const std::vector<Case> cases = {
        {"UTF-8", "h\xC3\xA9llo", 5, "h\xC3\xA9llo"},
        {"empty", "", 0, ""},
        {"UTF-16", Text::FromBytes(Bytes("61 00 E9 00"), TextEncoding::UTF16LE()), 2, "a\xC3\xA9"},
        {"Mac Roman", Text::FromBytes(Bytes("8E DB"), TextEncoding::MacRoman()), 2, "\xC3\xA9\xE2\x82\xAC"},
        {"no encoding reads as Latin-1", Text::FromBytes(Bytes("41 E9")), 2, "A\xC3\xA9"},
        {"zero bytes are characters", Text(std::string("a\0b", 3)), 3, std::string("a\0b", 3)},
        {"outside the basic plane", "\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80"},
        {"invalid bytes read as U+FFFD", Text::FromBytes(Bytes("41 FF 42"), TextEncoding::UTF8()), 3,
         "A\xEF\xBF\xBD" "B"},
        {"invalid for ASCII", Text::FromBytes(Bytes("41 80"), TextEncoding::ASCII()), 2, "A\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlatformString string(c.text);
        ASSERT_TRUE(string);
        EXPECT_EQ(::CFStringGetLength(string), c.units);
        const Text back = string.ToText();
        EXPECT_EQ(Spaced(back.Bytes()), Spaced(c.utf8));
        // ToText labels the result UTF-8 in every case here, whatever the source encoding was.
        EXPECT_EQ(back.Encoding(), TextEncoding::UTF8());
    }
}

TEST_F(PlatformStringTest, TextOfAnyPlatformString) {
    // A null string gives empty text.
    EXPECT_TRUE(PlatformString::TextOf(nullptr).IsEmpty());
    const UniChar lone[] = {0x41, 0xD800, 0x42};
    // A lone high surrogate cannot be written as UTF-8, so it comes back as U+FFFD.
    PlatformString string = PlatformString::Adopt(::CFStringCreateWithCharacters(nullptr, lone, 3));
    EXPECT_EQ(PlatformString::TextOf(string).Bytes(), "A\xEF\xBF\xBD" "B");
    EXPECT_EQ(PlatformString::TextOf(CFSTR("key")).Bytes(), "key");
}

TEST_F(PlatformStringTest, OwnershipOfTheRetain) {
    CFStringRef raw = ::CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    // A newly created string starts with one retain, which the test owns.
    ASSERT_EQ(::CFGetRetainCount(raw), 1);
    {
        PlatformString borrowed = PlatformString::Retain(raw);
        EXPECT_EQ(::CFGetRetainCount(raw), 2);
        // Moving hands over the reference without another retain and leaves the source empty.
        PlatformString moved = std::move(borrowed);
        EXPECT_FALSE(borrowed);
        EXPECT_EQ(moved.Get(), raw);
        EXPECT_EQ(::CFGetRetainCount(raw), 2);
    }
    // Leaving the block releases the one extra retain that Retain took; the moved-from wrapper
    // releases nothing.
    EXPECT_EQ(::CFGetRetainCount(raw), 1);

    PlatformString adopted = PlatformString::Adopt(raw);  // takes over our retain
    EXPECT_EQ(::CFGetRetainCount(raw), 1);
    // Detach hands the reference back to the caller, who must release it.
    CFStringRef detached = adopted.Detach();
    EXPECT_FALSE(adopted);
    EXPECT_EQ(detached, raw);
    ::CFRelease(detached);

    PlatformString a(Text("a"));
    PlatformString b(Text("b"));
    a = std::move(b);  // releases "a"
    EXPECT_EQ(a.ToText().Bytes(), "b");
}
