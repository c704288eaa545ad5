// Mutable strings: creation, the editing functions, the refusal to edit any
// other string, copies, and the system locale.
#include "CFTestSupport.h"

#include <CoreFoundation/TVObjectCheck.h>

#include <unicode/uloc.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using MutableStringTest = CFTest;

// Builds an editable string with the given UTF-8 text by taking a mutable copy of an immutable
// one. The maximum length of 0 gives no size hint, and the first test shows that any hint still
// lets the string grow.
CFOwned<CFMutableStringRef> mutableString(const std::string& utf8) {
    auto text = makeString(utf8);
    return CFOwned<CFMutableStringRef>(CFStringCreateMutableCopy(nullptr, 0, text.get()));
}

// Whether the string's text (as UTF-8) is `expected`.
void expectText(CFStringRef s, const std::string& expected) {
    // The text is checked three ways: the UTF-8 round trip, the length in UTF-16 units against a
    // fresh string of the expected text, and CFEqual. A string with the right bytes but a stale
    // stored length would fail the second check.
    EXPECT_EQ(utf8Of(s), expected);
    auto same = makeString(expected);
    EXPECT_EQ(CFStringGetLength(s), CFStringGetLength(same.get()));
    EXPECT_TRUE(CFEqual(s, same.get()));
}

TEST_F(MutableStringTest, CreatedEmptyOrAsACopyWithMaximumLengthOnlyAHint) {
    // The hints are 0, values below the final length (1 and 3, while "hello, world" has 12
    // characters), and 2^40. Every one must give a working string that grows past it.
    for (CFIndex maxLength : {CFIndex(0), CFIndex(1), CFIndex(3), CFIndex(1) << 40}) {
        SCOPED_TRACE(maxLength);
        CFOwned<CFMutableStringRef> empty(CFStringCreateMutable(nullptr, maxLength));
        ASSERT_TRUE(empty);
        EXPECT_EQ(CFGetTypeID(empty.get()), CFStringGetTypeID());
        EXPECT_EQ(CFStringGetLength(empty.get()), 0);
        // A null refusal marks a string that may be edited; the later tests expect "immutable" for
        // strings that were not created mutable.
        EXPECT_EQ(TVCFEditRefusal(empty.get()), nullptr);

        auto source = makeString("hello");
        CFOwned<CFMutableStringRef> copy(CFStringCreateMutableCopy(nullptr, maxLength, source.get()));
        ASSERT_TRUE(copy);
        // Distinct pointers, together with the unchanged source after the append, show that the
        // copy does not share the source's text.
        EXPECT_NE(copy.get(), source.get());
        expectText(copy.get(), "hello");
        auto more = makeString(", world");
        CFStringAppend(copy.get(), more.get());
        expectText(copy.get(), "hello, world");
        expectText(source.get(), "hello");
    }
    // A negative hint, a null source and the kCFAllocatorNull allocator each make creation return
    // null instead of a string.
    EXPECT_EQ(CFStringCreateMutable(nullptr, -1), nullptr);
    auto source = makeString("x");
    EXPECT_EQ(CFStringCreateMutableCopy(nullptr, -1, source.get()), nullptr);
    EXPECT_EQ(CFStringCreateMutableCopy(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CFStringCreateMutable(kCFAllocatorNull, 0), nullptr);
}

// One table row holds a label for SCOPED_TRACE, the starting UTF-8 text, an edit applied to a
// fresh mutable copy of that text, and the UTF-8 text expected afterwards.
struct EditCase {
    const char* name;
    const char* before;
    std::function<void(CFMutableStringRef)> edit;
    std::string after;
};

// These helpers wrap a UTF-8 literal in a temporary string that exists only for the length of the
// call.
void append(CFMutableStringRef s, const char* utf8) {
    CFStringAppend(s, makeString(utf8).get());
}
void insert(CFMutableStringRef s, CFIndex at, const char* utf8) {
    CFStringInsert(s, at, makeString(utf8).get());
}
void trim(CFMutableStringRef s, const char* utf8) {
    CFStringTrim(s, makeString(utf8).get());
}

TEST_F(MutableStringTest, EditsChangeTheTextInPlace) {
    // Insertion at the length (2 for "ab") appends, while index -1 or length+1 leaves the text
    // unchanged. Trim removes whole copies of its argument from both ends only, so "xyxyabcxy"
    // loses two leading copies and one trailing copy of "xy". With "aaa" and "aa", one copy goes
    // and the single "a" left is too short to match again. Normalization forms outside the four
    // named constants, such as 4 and -1, change nothing.
    const std::vector<EditCase> cases = {
        {"append", "ab", [](auto s) { append(s, "cd"); }, "abcd"},
        {"append to empty", "", [](auto s) { append(s, "\xC3\xA9"); }, "\xC3\xA9"},
        {"append nothing", "ab", [](auto s) { append(s, ""); }, "ab"},
        {"append much", "a", [](auto s) { for (int i = 0; i < 200; ++i) append(s, "bc"); },
         [] {
             // The expected text is built the same way the edit runs: 'a' followed by 200 copies
             // of "bc", 401 characters in all.
             std::string r = "a";
             for (int i = 0; i < 200; ++i) r += "bc";
             return r;
         }()},
        {"insert at start", "ab", [](auto s) { insert(s, 0, "X"); }, "Xab"},
        {"insert in the middle", "ab", [](auto s) { insert(s, 1, "X"); }, "aXb"},
        {"insert at end", "ab", [](auto s) { insert(s, 2, "XY"); }, "abXY"},
        {"insert before index -1", "ab", [](auto s) { insert(s, -1, "X"); }, "ab"},
        {"insert past the end", "ab", [](auto s) { insert(s, 3, "X"); }, "ab"},
        {"append nil", "ab", [](auto s) { CFStringAppend(s, nullptr); }, "ab"},
        {"insert nil", "ab", [](auto s) { CFStringInsert(s, 1, nullptr); }, "ab"},
        {"trim", "xyxyabcxy", [](auto s) { trim(s, "xy"); }, "abc"},
        {"trim only inside", "abxyc", [](auto s) { trim(s, "xy"); }, "abxyc"},
        {"trim all of it", "xyxy", [](auto s) { trim(s, "xy"); }, ""},
        {"trim overlapping", "aaa", [](auto s) { trim(s, "aa"); }, "a"},
        {"trim empty string", "abc", [](auto s) { trim(s, ""); }, "abc"},
        {"trim longer string", "ab", [](auto s) { trim(s, "abc"); }, "ab"},
        {"trim nil", "ab", [](auto s) { CFStringTrim(s, nullptr); }, "ab"},
        {"trim white space", "  abc\t", [](auto s) { CFStringTrimWhitespace(s); }, "abc"},
        {"trim line breaks", "\r\n a b \xE2\x80\xA8\n\xC2\xA0", [](auto s) { CFStringTrimWhitespace(s); }, "a b"},
        {"trim only white space", " \t\n ", [](auto s) { CFStringTrimWhitespace(s); }, ""},
        {"trim no white space", "abc", [](auto s) { CFStringTrimWhitespace(s); }, "abc"},
        {"NFC composes", "e\xCC\x81", [](auto s) { CFStringNormalize(s, kCFStringNormalizationFormC); }, "\xC3\xA9"},
        {"NFD decomposes", "\xC3\xA9", [](auto s) { CFStringNormalize(s, kCFStringNormalizationFormD); },
         "e\xCC\x81"},
        {"NFKC folds the ligature", "\xEF\xAC\x81", [](auto s) { CFStringNormalize(s, kCFStringNormalizationFormKC); },
         "fi"},
        {"NFKD folds and decomposes", "\xEF\xAC\x81\xC3\xA9",
         [](auto s) { CFStringNormalize(s, kCFStringNormalizationFormKD); }, "fie\xCC\x81"},
        {"NFC keeps the ligature", "\xEF\xAC\x81", [](auto s) { CFStringNormalize(s, kCFStringNormalizationFormC); },
         "\xEF\xAC\x81"},
        {"unknown form 4", "e\xCC\x81", [](auto s) { CFStringNormalize(s, 4); }, "e\xCC\x81"},
        {"unknown form -1", "e\xCC\x81", [](auto s) { CFStringNormalize(s, -1); }, "e\xCC\x81"},
        {"uppercase", "abc \xC3\xA9", [](auto s) { CFStringUppercase(s, nullptr); }, "ABC \xC3\x89"},
        {"uppercase lengthens", "stra\xC3\x9F" "e", [](auto s) { CFStringUppercase(s, CFLocaleGetSystem()); },
         "STRASSE"},
        {"lowercase", "ABC \xC3\x89", [](auto s) { CFStringLowercase(s, CFLocaleGetSystem()); }, "abc \xC3\xA9"},
        {"uppercase outside the BMP", "\xF0\x90\x90\xA8", [](auto s) { CFStringUppercase(s, nullptr); },
         "\xF0\x90\x90\x80"},
        {"case of nothing", "", [](auto s) { CFStringUppercase(s, nullptr); }, ""},
    };
    // Each row starts from its own fresh string, so one row's edit cannot carry over into the
    // next.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = mutableString(c.before);
        ASSERT_TRUE(s);
        c.edit(s.get());
        expectText(s.get(), c.after);
    }
}

// The string is its own argument, so the source changes while it is being read. The expected
// results treat the argument as the text before the edit: inserting "abc" at 1 into "abc" gives
// "a" + "abc" + "bc".
TEST_F(MutableStringTest, TheEditedStringMayBeItsOwnArgument) {
    const std::vector<EditCase> cases = {
        {"append itself", "abc", [](auto s) { CFStringAppend(s, s); }, "abcabc"},
        {"insert itself", "abc", [](auto s) { CFStringInsert(s, 1, s); }, "aabcbc"},
        {"trim itself", "abc", [](auto s) { CFStringTrim(s, s); }, ""},
        {"append itself, room to spare",
         "ab",
         [](auto s) {
             append(s, "cd");  // grows the storage beyond the text
             // Trimming "d" leaves "abc" in storage that held "abcd", so the self-append below
             // reads a string whose capacity exceeds its length and must still produce exactly
             // "abcabc".
             CFStringTrim(s, makeString("d").get());
             CFStringAppend(s, s);
         },
         "abcabc"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = mutableString(c.before);
        c.edit(s.get());
        expectText(s.get(), c.after);
    }
}

// Turkish rules map the letter i differently from plain ASCII. With that default set, both a null
// locale and the system locale must still give the ASCII mapping.
TEST_F(MutableStringTest, CaseMappingIsLocaleNeutralWhateverTheDefaultLocale) {
    // The old default is copied before it is changed so that it can be restored at the end.
    const std::string saved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (CFLocaleRef locale : {CFLocaleRef(nullptr), CFLocaleGetSystem()}) {
        auto upper = mutableString("istanbul");
        CFStringUppercase(upper.get(), locale);
        expectText(upper.get(), "ISTANBUL");
        auto lower = mutableString("ISTANBUL");
        CFStringLowercase(lower.get(), locale);
        expectText(lower.get(), "istanbul");
    }
    // Restores the default so later tests run under the original locale; status is still success
    // here because the assert above passed.
    uloc_setDefault(saved.c_str(), &status);
}

TEST_F(MutableStringTest, StringsNotMadeMutableAreNeverEdited) {
    const std::vector<std::pair<const char*, std::function<void(CFMutableStringRef)>>> edits = {
        {"append", [](auto s) { append(s, "x"); }},
        {"insert", [](auto s) { insert(s, 0, "x"); }},
        {"trim", [](auto s) { trim(s, "a"); }},
        {"trim white space", [](auto s) { CFStringTrimWhitespace(s); }},
        {"normalize", [](auto s) { CFStringNormalize(s, kCFStringNormalizationFormD); }},
        {"lowercase", [](auto s) { CFStringLowercase(s, nullptr); }},
        {"uppercase", [](auto s) { CFStringUppercase(s, CFLocaleGetSystem()); }},
    };
    // The text has surrounding spaces, both letter cases and a non-ASCII character. Each listed
    // edit would therefore change it if the edit took effect, so an unchanged result shows the
    // edit was refused.
    auto created = makeString(" a\xC3\xA9" "A ");
    CFOwned<CFStringRef> copied(CFStringCreateCopy(nullptr, created.get()));
    const std::vector<std::pair<const char*, CFStringRef>> strings = {
        {"constant", CFSTR(" a\xC3\xA9" "A ")},
        {"created", created.get()},
        {"immutable copy", copied.get()},
    };
    // The literal constant, the created string and its immutable copy all report "immutable", and
    // each must keep its text through every edit.
    for (const auto& [kind, string] : strings) {
        EXPECT_STREQ(TVCFEditRefusal(string), "immutable");
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(std::string(kind) + ", " + name);
            // The cast only satisfies the edit's signature; the object behind it is still
            // immutable.
            edit(const_cast<CFMutableStringRef>(string));
            expectText(string, " a\xC3\xA9" "A ");
        }
    }
    // Nothing else is taken for a string to edit either.
    SInt32 seven = 7;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // A CFNumber and then a null pointer are passed to every edit. There is no text to
        // compare, so returning without a crash is the whole check.
        edit(reinterpret_cast<CFMutableStringRef>(const_cast<void*>(static_cast<const void*>(number))));
        edit(nullptr);
    }
    // The number came from CFNumberCreate without an owning wrapper, so it is released by hand.
    CFRelease(number);
}

TEST_F(MutableStringTest, CopyOfAMutableStringKeepsItsText) {
    auto s = mutableString("abc");
    CFOwned<CFStringRef> copy(CFStringCreateCopy(nullptr, s.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), s.get());
    EXPECT_TRUE(CFEqual(copy.get(), s.get()));
    // Equal strings must hash equally, so the copy and its mutable source share a hash.
    EXPECT_EQ(CFHash(copy.get()), CFHash(s.get()));
    // The copy is immutable even though its source was mutable, and it keeps "abc" after the
    // source is later appended to and uppercased.
    EXPECT_STREQ(TVCFEditRefusal(copy.get()), "immutable");
    append(s.get(), "def");
    CFStringUppercase(s.get(), nullptr);
    expectText(s.get(), "ABCDEF");
    expectText(copy.get(), "abc");

    // An immutable string is its own copy.
    CFOwned<CFStringRef> again(CFStringCreateCopy(nullptr, copy.get()));
    // Copying a string that is already immutable returns the same object instead of a new one.
    EXPECT_EQ(again.get(), copy.get());
}

TEST_F(MutableStringTest, OnlyImmutableStringsLendTheirCharacters) {
    auto s = mutableString("abc");
    // The mutable string gives no direct pointer to its characters, while an immutable string with
    // the same text does.
    EXPECT_EQ(CFStringGetCharactersPtr(s.get()), nullptr);
    auto fixed = makeString("abc");
    EXPECT_NE(CFStringGetCharactersPtr(fixed.get()), nullptr);
}

TEST_F(MutableStringTest, SystemLocaleIsAConstant) {
    CFLocaleRef system = CFLocaleGetSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(CFLocaleGetSystem(), system);
    EXPECT_EQ(CFGetTypeID(system), CFLocaleGetTypeID());
    EXPECT_NE(CFLocaleGetTypeID(), CFStringGetTypeID());
    EXPECT_TRUE(TVCFIsObject(system));
    CFOwned<CFStringRef> typeName(CFCopyTypeIDDescription(CFLocaleGetTypeID()));
    EXPECT_EQ(utf8Of(typeName.get()), "CFLocale");
    CFOwned<CFStringRef> description(CFCopyDescription(system));
    // rfind at position 0 checks only that the description starts with "<CFLocale ".
    EXPECT_EQ(utf8Of(description.get()).rfind("<CFLocale ", 0), 0u);
    // The balanced retain and release, plus the extra release, must leave the constant's retain
    // count and identity unchanged.
    const CFIndex count = CFGetRetainCount(system);
    CFRelease(CFRetain(system));
    CFRelease(system);  // harmless, as for every constant
    EXPECT_EQ(CFGetRetainCount(system), count);
    EXPECT_EQ(CFLocaleGetSystem(), system);
}

}  // namespace
