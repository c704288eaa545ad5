/*
 * Tests the mutable string wrapper's in-place edits: append, insert at an index, Unicode
 * normalization by form name, case mapping, and trimming. Length is the platform's character
 * count, not the UTF-8 byte count read back through StringValue. Unknown form names, indexes out
 * of range and nil or empty arguments leave the string unchanged. AllEdits lists each edit
 * operation once so that whole set can be replayed on strings that must stay unchanged. Other
 * tests cover construction from a capacity or text, and show that edits are seen by other holders
 * of the same string but not by copies. One test checks locale-neutral case mapping under a
 * Turkish default locale, and the last checks that a wrapper with no reference calls no platform
 * function.
 */
#include <unicode/uloc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/values/CFMutableString.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFMutableString;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::OwnedString;
using fw::Text;
using fw::TextEncoding;

using MutablePtr = std::shared_ptr<CFMutableString>;
using Edit = std::function<void(const MutablePtr&)>;

MutablePtr Make(const Text& text) {
    // Converts the framework text into a new mutable string wrapper.
    return CFType::New<CFMutableString>(text);
}

/// Every editing operation, once each.
const std::vector<std::pair<const char*, Edit>>& AllEdits() {
    // Built once and shared by the tests that replay it.
    static const std::vector<std::pair<const char*, Edit>> edits = {
        {"Append", [](const MutablePtr& s) { s->Append("x"); }},
        {"InsertString", [](const MutablePtr& s) { s->InsertString("x", 0); }},
        {"NormalizeUnicode", [](const MutablePtr& s) { s->NormalizeUnicode("NFD"); }},
        {"ToLowercase", [](const MutablePtr& s) { s->ToLowercase(); }},
        {"ToUppercase", [](const MutablePtr& s) { s->ToUppercase(); }},
        {"TrimString", [](const MutablePtr& s) { s->TrimString(" "); }},
        {"TrimWhitespace", [](const MutablePtr& s) { s->TrimWhitespace(); }},
    };
    return edits;
}

class CFMutableStringTest : public CFObjectsTest {};

TEST_F(CFMutableStringTest, EditsChangeTheStringInPlace) {
    struct Case {
        const char* name;
        const char* before;
        Edit edit;
        const char* after;
        std::int64_t length;
    };
    // An owned platform string for the insert case; the lambda captures it by reference, so it
    // must outlive the loop below.
    OwnedString platformX("X");
    const std::vector<Case> cases = {
        {"append", "ab", [](auto& s) { s->Append("cd"); }, "abcd", 4},
        {"append unlabelled bytes", "a", [](auto& s) { s->Append(Text::FromBytes("\xE9")); }, "a\xC3\xA9", 2},
        {"insert at start", "ab", [](auto& s) { s->InsertString("X", 0); }, "Xab", 3},
        {"insert in the middle", "ab", [](auto& s) { s->InsertString("X", 1); }, "aXb", 3},
        {"insert at the end", "ab", [](auto& s) { s->InsertString("X", 2); }, "abX", 3},
        {"insert a platform string", "ab", [&](auto& s) { s->InsertString(platformX.get(), 1); }, "aXb", 3},
        {"insert before the start", "ab", [](auto& s) { s->InsertString("X", -1); }, "ab", 2},
        {"insert past the end", "ab", [](auto& s) { s->InsertString("X", 3); }, "ab", 2},
        {"insert nil", "ab", [](auto& s) { s->InsertString(CFStringRef(nullptr), 1); }, "ab", 2},
        {"NFC", "e\xCC\x81", [](auto& s) { s->NormalizeUnicode("NFC"); }, "\xC3\xA9", 1},
        {"NFD", "\xC3\xA9", [](auto& s) { s->NormalizeUnicode("NFD"); }, "e\xCC\x81", 2},
        {"NFKC", "\xEF\xAC\x81", [](auto& s) { s->NormalizeUnicode("NFKC"); }, "fi", 2},
        {"NFKD", "\xEF\xAC\x81\xC3\xA9", [](auto& s) { s->NormalizeUnicode("NFKD"); }, "fie\xCC\x81", 4},
        {"NFC leaves the ligature", "\xEF\xAC\x81", [](auto& s) { s->NormalizeUnicode("NFC"); }, "\xEF\xAC\x81", 1},
        {"form name in lower case", "e\xCC\x81", [](auto& s) { s->NormalizeUnicode("nfc"); }, "\xC3\xA9", 1},
        {"unknown form name", "e\xCC\x81", [](auto& s) { s->NormalizeUnicode("NFX"); }, "e\xCC\x81", 2},
        {"empty form name", "e\xCC\x81", [](auto& s) { s->NormalizeUnicode(""); }, "e\xCC\x81", 2},
        {"trim a string", "xyxyabcxy", [](auto& s) { s->TrimString("xy"); }, "abc", 3},
        {"trim an empty string", "abc", [](auto& s) { s->TrimString(""); }, "abc", 3},
        {"trim nil", " abc", [](auto& s) { s->TrimString(CFStringRef(nullptr)); }, " abc", 4},
        {"trim white space", "  abc\t", [](auto& s) { s->TrimWhitespace(); }, "abc", 3},
        {"trim line breaks", "\n abc\r\n", [](auto& s) { s->TrimWhitespace(); }, "abc", 3},
        {"upper case", "abc \xC3\xA9", [](auto& s) { s->ToUppercase(); }, "ABC \xC3\x89", 5},
        {"lower case", "ABC \xC3\x89", [](auto& s) { s->ToLowercase(); }, "abc \xC3\xA9", 5},
        {"upper case of sharp s", "\xC3\x9F", [](auto& s) { s->ToUppercase(); }, "SS", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string per row, so rows do not affect one another.
        const MutablePtr s = Make(c.before);
        c.edit(s);
        EXPECT_EQ(s->StringValue().Bytes(), c.after);
        EXPECT_EQ(s->Length(), c.length);
    }
}

TEST_F(CFMutableStringTest, CaseMappingIsLocaleNeutralUnderATurkishDefaultLocale) {
    // The default locale is saved so it can be restored after the Turkish one is set.
    const std::string saved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const MutablePtr upper = Make("istanbul");
    upper->ToUppercase();
    const MutablePtr lower = Make("ISTANBUL");
    lower->ToLowercase();
    // Restoring before the expectations means a failed check does not leave the Turkish locale in
    // place for later tests.
    uloc_setDefault(saved.c_str(), &status);
    EXPECT_EQ(upper->StringValue().Bytes(), "ISTANBUL");
    EXPECT_EQ(lower->StringValue().Bytes(), "istanbul");
}

TEST_F(CFMutableStringTest, MadeEmptyWithACapacityOrFromText) {
    // Capacity 0 and 1 still yield a string that grows to the three characters of "aXb".
    for (std::int64_t capacity : {0, 1, 1000}) {
        SCOPED_TRACE(capacity);
        const MutablePtr s = CFType::New<CFMutableString>(capacity);
        EXPECT_TRUE(s->HoldsReference());
        EXPECT_EQ(s->Length(), 0);
        s->Append("ab");
        s->InsertString("X", 1);
        EXPECT_EQ(s->StringValue().Bytes(), "aXb");
    }
    // A negative capacity yields a wrapper with no reference.
    EXPECT_FALSE(CFType::New<CFMutableString>(std::int64_t(-1))->HoldsReference());

    // Text becomes characters the framework's way: unlabelled bytes are
    // Latin-1, bytes not valid in their encoding become U+FFFD.
    EXPECT_EQ(Make(Text::FromBytes("A\xE9"))->StringValue().Bytes(), "A\xC3\xA9");
    // A dangling UTF-8 lead byte becomes the replacement character.
    EXPECT_EQ(Make(Text::FromBytes("a\xC3", TextEncoding::UTF8()))->StringValue().Bytes(), "a\xEF\xBF\xBD");
    // The resulting string accepts edits.
    EXPECT_EQ(::TVCFEditRefusal(Make("a")->Handle()), nullptr);
    // The wrapper holds the only retain on the string it made.
    EXPECT_EQ(Make("a")->RefCount(), 1);
}

TEST_F(CFMutableStringTest, EveryHolderOfTheStringSeesAnEdit) {
    const MutablePtr s = Make("abc");
    // other wraps the same handle without ownership, so it reads the string that s edits.
    const auto other = CFType::New<CFString>(s->Handle(), HasOwnership(false));
    s->ToUppercase();
    EXPECT_EQ(other->StringValue().Bytes(), "ABC");
}

TEST_F(CFMutableStringTest, ConstantAndImmutableStringsAreLeftAsTheyWere) {
    OwnedString created(" aB ");
    const std::vector<std::pair<const char*, CFStringRef>> strings = {
        {"constant", CFSTR(" aB ")},
        {"created", created.get()},
    };
    for (const auto& [kind, string] : strings) {
        // The constant and the created string are both immutable; wrapping them as mutable does
        // not make them editable.
        const auto s = CFType::New<CFMutableString>(static_cast<CFTypeRef>(string), HasOwnership(false));
        for (const auto& [name, edit] : AllEdits()) {
            SCOPED_TRACE(std::string(kind) + ", " + name);
            // The edits run in turn on one wrapper, so each check also covers all earlier edits.
            edit(s);
            EXPECT_EQ(s->StringValue().Bytes(), " aB ");
        }
    }
}

TEST_F(CFMutableStringTest, CopyOfAMutableStringDoesNotFollowLaterEdits) {
    const MutablePtr s = Make("abc");
    const auto copy = CFType::New<CFString>(
        static_cast<CFTypeRef>(::CFStringCreateCopy(nullptr, static_cast<CFStringRef>(s->Handle()))),
        HasOwnership(true));
    s->Append("def");
    s->ToUppercase();
    EXPECT_EQ(s->StringValue().Bytes(), "ABCDEF");
    // The copy keeps the content it had when copied, before the append and case change.
    EXPECT_EQ(copy->StringValue().Bytes(), "abc");
}

TEST_F(CFMutableStringTest, WithoutAReferenceNothingReachesThePlatform) {
    // A wrapper around a null reference holds nothing.
    const auto none = CFType::New<CFMutableString>(CFTypeRef(nullptr), HasOwnership(false));
    ::TVCFResetCallCounts();
    for (const auto& [name, edit] : AllEdits()) {
        SCOPED_TRACE(name);
        edit(none);
        EXPECT_FALSE(none->HoldsReference());
    }
    // Case mapping does not fetch the system locale when there is no string to map.
    EXPECT_EQ(CFObjectsTest::Calls({"CFStringAppend", "CFStringInsert", "CFStringNormalize", "CFStringLowercase",
                                    "CFStringUppercase", "CFStringTrim", "CFStringTrimWhitespace",
                                    "CFLocaleGetSystem"}),
              0);
}

}  // namespace
