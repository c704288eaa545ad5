/*
 * Tests the CFString wrapper against the platform string functions. It covers building one from
 * Text in many encodings or from a raw reference, comparing and searching, describing, and the
 * error raised when a function bound by name is hidden. Every test uses the CFObjectsTest fixture,
 * so the loader, call counters and class-level caches start fresh, and no platform object may
 * outlive the test. Resetting the call counters in the middle of a test lets it prove that a
 * platform function was never reached. Bytes, Make and Empty build the wrappers the tests use.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/core/CFStringArgument.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/values/CFMutableString.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFMutableString;
using CoreFoundation::CFString;
using CoreFoundation::CFStringArgument;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::OwnedString;
using cftest::RetainCount;
using fw::Text;
using fw::TextEncoding;

using StringPtr = std::shared_ptr<CFString>;

// With no encoding given, the Text carries none; the construction cases below expect such bytes to
// be read as Latin-1.
Text Bytes(const std::string& bytes, std::optional<TextEncoding> encoding = std::nullopt) {
    return Text::FromBytes(bytes, encoding);
}

// Goes through the class's own Text constructor; string literals reach it by Text's implicit
// conversion, as in Make("abc").
StringPtr Make(const Text& text) {
    return CFType::New<CFString>(text);
}

/// A string wrapper that holds no reference (its text was not valid UTF-8).
StringPtr Empty() {
    // This is the same input as the "invalid UTF-8" construction case, so the wrapper reports
    // length 0 and an empty StringValue.
    return Make(Bytes("\xC3", TextEncoding::UTF8()));
}

// ---------------------------------------------------------------------------
// Construction from text

struct TextCase {
    const char* name;
    Text text;
    // Whether construction produced a platform reference; every false row also expects empty bytes
    // and length 0.
    bool holds;
    std::string utf8;  // StringValue's bytes
    // Counted in the platform's characters, not in UTF-8 bytes: the outside-the-BMP case has four
    // bytes but a length of 2.
    std::int64_t length;
};

class CFStringTextTest : public CFObjectsTest {};

// For each case the three read paths, StringValue, Operator_ConvertText and VariantValue, must
// give the same UTF-8 bytes. A zero byte or zero unit ends the text: for UTF-16LE "a\0\0\0b\0",
// reading stops after the first unit, giving "a" with length 1. Input that cannot be decoded gives
// a wrapper without a reference rather than an exception.
TEST_F(CFStringTextTest, TextBecomesAPlatformStringInItsOwnEncoding) {
    using std::string_literals::operator""s;
    const std::vector<TextCase> cases = {
        {"empty text", Text(), true, "", 0},
        {"unlabelled bytes are Latin-1", Bytes("A\xE9"), true, "A\xC3\xA9", 2},
        {"Latin-1, ended by a zero byte", Bytes("a\0b"s), true, "a", 1},
        {"UTF-8", Bytes("\xC3\xA9", TextEncoding::UTF8()), true, "\xC3\xA9", 1},
        {"UTF-8, ended by a zero byte", Bytes("ab\0cd"s, TextEncoding::UTF8()), true, "ab", 2},
        {"UTF-8 outside the BMP", Text("\xF0\x9F\x98\x80"), true, "\xF0\x9F\x98\x80", 2},
        {"Mac Roman", Bytes("\x8E", TextEncoding::MacRoman()), true, "\xC3\xA9", 1},
        {"UTF-16LE", Bytes("a\0b\0"s, TextEncoding::UTF16LE()), true, "ab", 2},
        {"UTF-16BE", Bytes("\0a\0b"s, TextEncoding::UTF16BE()), true, "ab", 2},
        {"UTF-16 with its mark", Bytes("\xFF\xFE" "a\0"s, TextEncoding::UTF16()), true, "a", 1},
        {"UTF-16LE, a zero byte inside a character", Bytes("\0\x01" "b\0"s, TextEncoding::UTF16LE()), true,
         "\xC4\x80" "b", 2},
        {"UTF-16LE, ended by a zero unit", Bytes("a\0\0\0b\0"s, TextEncoding::UTF16LE()), true, "a", 1},
        {"UTF-16BE, ended by a zero unit", Bytes("\0a\0\0\0b"s, TextEncoding::UTF16BE()), true, "a", 1},
        {"UTF-32LE", Bytes("a\0\0\0\x00\xF6\x01\x00"s, TextEncoding::UTF32LE()), true, "a\xF0\x9F\x98\x80", 3},
        {"UTF-32BE, ended by a zero unit", Bytes("\0\0\0a\0\0\0\0\0\0\0b"s, TextEncoding::UTF32BE()), true, "a", 1},
        {"UTF-32 without a mark", Bytes("a\0\0\0b\0\0\0"s, TextEncoding::UTF32()), true, "ab", 2},
        {"invalid UTF-8", Bytes("\xC3", TextEncoding::UTF8()), false, "", 0},
        {"invalid ASCII", Bytes("a\x80", TextEncoding::ASCII()), false, "", 0},
        {"UTF-16LE, half a character", Bytes("a\0b"s, TextEncoding::UTF16LE()), false, "", 0},
        {"UTF-16LE, a lone surrogate", Bytes("\0\xD8"s, TextEncoding::UTF16LE()), false, "", 0},
        {"UTF-32BE beyond Unicode", Bytes("\0\x11\0\0"s, TextEncoding::UTF32BE()), false, "", 0},
    };
    for (const TextCase& c : cases) {
        // All cases share one test, so the case name labels any failure.
        SCOPED_TRACE(c.name);
        const StringPtr s = Make(c.text);
        // Even invalid input must yield a wrapper; the assert stops the case before a null one is
        // dereferenced.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->HoldsReference(), c.holds);
        EXPECT_EQ(s->Length(), c.length);
        const Text value = s->StringValue();
        EXPECT_EQ(value.Bytes(), c.utf8);
        EXPECT_EQ(s->Operator_ConvertText().Bytes(), c.utf8);
        EXPECT_EQ(s->VariantValue().TextValue().Bytes(), c.utf8);
        // Empty results are exempt from the encoding check; these include the empty-text case and
        // every invalid row.
        if (!value.IsEmpty()) {
            EXPECT_EQ(value.Encoding(), TextEncoding::UTF8());
        }
        // Only a wrapper holding a reference has a count to check.
        if (c.holds) {
            EXPECT_EQ(s->RefCount(), 1) << "the wrapper owns the string it made";
        }
    }
}

// Length counts all four units of the platform string, yet StringValue stops at the zero third
// unit and gives "ab".
TEST_F(CFStringTextTest, StringValueEndsAtAZeroCharacter) {
    const UniChar units[] = {'a', 'b', 0, 'c'};
    // HasOwnership(true) hands the Create-rule result to the wrapper, which releases it when s
    // goes away, so the fixture's leak check passes.
    const StringPtr s =
        CFType::New<CFString>(static_cast<CFTypeRef>(::CFStringCreateWithCharacters(nullptr, units, 4)),
                              HasOwnership(true));
    EXPECT_EQ(s->Length(), 4);
    EXPECT_EQ(s->StringValue().Bytes(), "ab");
}

// Allocate makes an instance without running a constructor, and Operator_Convert then runs the
// constructor of the dynamic class. The same call made through a CFString pointer to a
// CFMutableString therefore yields a mutable platform string. The edit-refusal hook answers
// "immutable" for the first and nullptr for the second.
TEST_F(CFStringTextTest, ConversionFromTextRunsTheClassesOwnConstructor) {
    const StringPtr plain = CFType::Allocate<CFString>();
    plain->Operator_Convert(Text("abc"));
    EXPECT_EQ(plain->StringValue().Bytes(), "abc");
    EXPECT_STREQ(::TVCFEditRefusal(plain->Handle()), "immutable");

    const std::shared_ptr<CFString> mutableAsString = CFType::Allocate<CFMutableString>();
    mutableAsString->Operator_Convert(Text("abc"));
    EXPECT_EQ(mutableAsString->StringValue().Bytes(), "abc");
    EXPECT_EQ(::TVCFEditRefusal(mutableAsString->Handle()), nullptr) << "a mutable string";
}

// A borrowed string keeps its handle, and a mutable one given with ownership still reports the
// string type. Nil gives a wrapper without a reference. A number throws TypeMismatchException and
// is left with no extra retain.
TEST_F(CFStringTextTest, ReferenceConstructionTakesAnyPlatformStringAndNothingElse) {
    OwnedString text("x");
    // No release follows because this reference is handed to the wrapper with ownership below, and
    // the wrapper frees it.
    CFMutableStringRef edited = ::CFStringCreateMutable(nullptr, 0);
    EXPECT_EQ(CFType::New<CFString>(static_cast<CFTypeRef>(text.get()), HasOwnership(false))->Handle(), text.get());
    EXPECT_EQ(CFType::New<CFString>(static_cast<CFTypeRef>(edited), HasOwnership(true))->TypeID(),
              ::CFStringGetTypeID());
    EXPECT_FALSE(CFType::New<CFString>(CFTypeRef(nullptr), HasOwnership(false))->HoldsReference());
    cftest::OwnedNumber number(3);
    EXPECT_THROW(CFType::New<CFString>(static_cast<CFTypeRef>(number.get()), HasOwnership(false)),
                 fw::TypeMismatchException);
    EXPECT_EQ(RetainCount(number.get()), 1);
}

// The fixture resets the class-level cache, so the first ClassID call is the one that asks the
// platform. After the counter reset, neither ClassID nor a wrapper's Event_ClassID reaches
// CFStringGetTypeID again.
TEST_F(CFStringTextTest, ClassIDIsAskedOncePerRun) {
    const CFTypeID stringType = ::CFStringGetTypeID();
    EXPECT_EQ(CFString::ClassID(), stringType);
    ::TVCFResetCallCounts();
    EXPECT_EQ(CFString::ClassID(), stringType);
    EXPECT_EQ(Make("a")->Event_ClassID(), stringType);
    EXPECT_EQ(CFObjectsTest::Calls({"CFStringGetTypeID"}), 0);
}

// ---------------------------------------------------------------------------
// Comparison

class CFStringCompareTest : public CFObjectsTest {};

// Results are -1, 0 or 1, and the case folding covers non-ASCII letters too: the accented pair
// compares equal. Each row is checked three times, against a wrapper, against Text and against a
// CFMutableString.
TEST_F(CFStringCompareTest, StringsAndTextCompareIgnoringCase) {
    struct Case {
        const char* mine;
        const char* other;
        std::int64_t result;
    };
    const std::vector<Case> cases = {
        {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"b", "A", 1}, {"abc", "", 1},
        {"", "", 0},       {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mine) + " / " + c.other);
        const StringPtr mine = Make(c.mine);
        EXPECT_EQ(mine->Operator_Compare(Make(c.other)), c.result);
        EXPECT_EQ(mine->Operator_Compare(Text(c.other)), c.result);
        // A mutable string compares as a string, without ambiguity.
        EXPECT_EQ(mine->Operator_Compare(CFType::New<CFMutableString>(Text(c.other))), c.result);
    }
    // Comparison is not the platform's value equality.
    EXPECT_FALSE(Make("abc")->Equals(Make("ABC")));
}

// Every case here is settled before CFStringCompare is called, as the count at the end shows.
TEST_F(CFStringCompareTest, NilAndWrappersWithoutAReferenceKeepTheirOwnRules) {
    const StringPtr s = Make("abc");
    const StringPtr none = Empty();
    // A second, distinct wrapper, so that the comparison of two wrappers without a reference is
    // not one object against itself.
    const StringPtr alsoNone = Empty();
    ASSERT_FALSE(none->HoldsReference());
    ::TVCFResetCallCounts();

    // Against nil: the base's test, 1 or 0.
    EXPECT_EQ(s->Operator_Compare(nullptr), 1);
    EXPECT_EQ(none->Operator_Compare(nullptr), 0);
    EXPECT_EQ(s->Operator_Compare(StringPtr()), 1);
    EXPECT_EQ(none->Operator_Compare(StringPtr()), 0);
    // Either without a reference: the base's comparison of references.
    EXPECT_EQ(none->Operator_Compare(alsoNone), 0);
    EXPECT_LT(none->Operator_Compare(s), 0);
    EXPECT_GT(s->Operator_Compare(none), 0);
    // Text against a wrapper without a reference: as against the empty text.
    EXPECT_EQ(none->Operator_Compare(Text()), 0);
    // A wrapper without a reference acts as empty text, and empty sorts below "x".
    EXPECT_EQ(none->Operator_Compare(Text("x")), -1);
    EXPECT_EQ(CFObjectsTest::Calls({"CFStringCompare"}), 0);
}

// The whole receiver is compared: "abc" against "ab" gives 1. Option value 1 makes "ABC" equal,
// while 0 leaves "abc" greater. A nil argument counts as the empty string, so "abc" against nil
// gives 1, and a wrapper without a reference against nil gives 0. The argument is given here as a
// platform reference, a literal, Text and std::string.
TEST_F(CFStringCompareTest, CompareWithOptionsTakesTheWholeStringAndAMissingOneAsEmpty) {
    OwnedString ab("ab");
    struct Case {
        const char* name;
        // Each comparison sits in a lambda, so the wrappers it makes are released inside that
        // case.
        std::function<std::int64_t()> compare;
        std::int64_t result;
    };
    const std::vector<Case> cases = {
        {"whole string against a shorter one", [&] { return Make("abc")->StringCompareWithOptions(ab.get(), 0); }, 1},
        {"text argument", [] { return Make("abc")->StringCompareWithOptions("abd", 0); }, -1},
        {"case-insensitive", [] { return Make("abc")->StringCompareWithOptions(Text("ABC"), 1); }, 0},
        {"literally", [] { return Make("abc")->StringCompareWithOptions(std::string("ABC"), 0); }, 1},
        {"nil argument", [] { return Make("abc")->StringCompareWithOptions(CFStringRef(nullptr), 0); }, 1},
        {"no reference against empty", [] { return Empty()->StringCompareWithOptions("", 0); }, 0},
        {"no reference against text", [] { return Empty()->StringCompareWithOptions("a", 0); }, -1},
        {"no reference against nil", [] { return Empty()->StringCompareWithOptions(CFStringRef(nullptr), 1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.compare(), c.result);
    }
}

// ---------------------------------------------------------------------------
// Search

class CFStringFindTest : public CFObjectsTest {};

// A range of {0,0} means the whole string, and {0,0} is also the not-found result. For "hello" and
// "l", the range {3,2} covers "lo" and gives {3,1}. The range {1,4} leaves out the "h" at 0, so
// searching for "h" finds nothing. Backwards search returns the last "l", at 3. Ranges that do not
// fit in five characters, such as {2,4}, {6,0}, or one with a negative location or length, find
// nothing.
TEST_F(CFStringFindTest, FindsInTheRangeGivenOrTheWholeString) {
    struct Case {
        const char* text;
        const char* find;
        std::int64_t options;
        CFRange range;
        // Since not-found is {0,0}, no case can expect an empty match at location 0.
        CFRange found;
    };
    const std::vector<Case> cases = {
        {"hello", "lo", 0, {0, 0}, {3, 2}},
        {"hello", "LO", 0, {0, 0}, {0, 0}},
        {"hello", "LO", kCFCompareCaseInsensitive, {0, 0}, {3, 2}},
        {"hello", "xyz", 0, {0, 0}, {0, 0}},
        {"hello", "l", kCFCompareBackwards, {0, 0}, {3, 1}},
        {"hello", "l", 0, {3, 2}, {3, 1}},
        {"hello", "h", 0, {1, 4}, {0, 0}},
        {"hello", "lo", 0, {0, 4}, {0, 0}},
        {"stra\xC3\x9F" "e", "SSE", kCFCompareCaseInsensitive, {0, 0}, {4, 2}},
        // Ranges outside the string find nothing.
        {"hello", "l", 0, {-1, 3}, {0, 0}},
        {"hello", "l", 0, {0, -1}, {0, 0}},
        {"hello", "l", 0, {2, 4}, {0, 0}},
        {"hello", "l", 0, {6, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " in " + std::to_string(c.range.location) + "," +
                     std::to_string(c.range.length));
        const CFRange found = Make(c.text)->StringFindWithOptions(c.find, c.options, c.range);
        EXPECT_EQ(found.location, c.found.location);
        EXPECT_EQ(found.length, c.found.length);
    }
}

// None of these cases reaches a platform search: a receiver without a reference, a nil target, a
// range ending past the string ({3,3} ends at 6 in five characters) and a negative location.
// FindWithOptions gives {0,0} and CreateArrayWithFindResults gives nil.
TEST_F(CFStringFindTest, NothingToSearchOrNothingToFindReachesNoPlatformSearch) {
    const StringPtr s = Make("hello");
    const StringPtr none = Empty();
    ::TVCFResetCallCounts();
    for (const CFRange found : {none->StringFindWithOptions("h", 0, CFRangeMake(0, 0)),
                                s->StringFindWithOptions(CFStringRef(nullptr), 0, CFRangeMake(0, 0)),
                                s->StringFindWithOptions("h", 0, CFRangeMake(3, 3)),
                                s->StringFindWithOptions("h", 0, CFRangeMake(-2, 1))}) {
        EXPECT_EQ(found.location, 0);
        EXPECT_EQ(found.length, 0);
    }
    for (const auto& results : {none->CreateArrayWithFindResults("h", 0, CFRangeMake(0, 0)),
                                s->CreateArrayWithFindResults(CFStringRef(nullptr), 0, CFRangeMake(0, 0)),
                                s->CreateArrayWithFindResults("h", 0, CFRangeMake(3, 3)),
                                s->CreateArrayWithFindResults("h", 0, CFRangeMake(-2, 1))}) {
        EXPECT_EQ(results, nullptr);
    }
    EXPECT_EQ(CFObjectsTest::Calls({"CFStringFindWithOptions", "CFStringCreateArrayWithFindResults"}), 0);
}

// The results come as an array wrapper whose values point at CFRange records. No match gives nil,
// not an empty array. Backwards search lists the matches last first, {3,1} then {2,1}.
TEST_F(CFStringFindTest, FindResultsListEveryOccurrenceOrNil) {
    using Ranges = std::vector<std::pair<CFIndex, CFIndex>>;
    struct Case {
        const char* text;
        const char* find;
        std::int64_t options;
        CFRange range;
        Ranges found;  // none: nil
    };
    const std::vector<Case> cases = {
        {"hello", "l", 0, {0, 0}, {{2, 1}, {3, 1}}},
        {"hello", "xyz", 0, {0, 0}, {}},
        {"hello", "L", 0, {0, 0}, {}},
        {"hello", "L", kCFCompareCaseInsensitive, {0, 0}, {{2, 1}, {3, 1}}},
        {"hello", "l", kCFCompareBackwards, {0, 0}, {{3, 1}, {2, 1}}},
        {"hello", "l", 0, {3, 2}, {{3, 1}}},
        {"hello", "h", 0, {1, 4}, {}},
        {"stra\xC3\x9F" "e strasse", "SS", kCFCompareCaseInsensitive, {0, 0}, {{4, 1}, {11, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " in " + std::to_string(c.range.location) + "," +
                     std::to_string(c.range.length));
        const auto results = Make(c.text)->CreateArrayWithFindResults(c.find, c.options, c.range);
        if (c.found.empty()) {
            EXPECT_EQ(results, nullptr);
            continue;
        }
        ASSERT_NE(results, nullptr);
        Ranges found;
        for (std::int64_t i = 0; i < results->Count(); ++i) {
            // Each array value is read as a pointer to a CFRange record.
            const auto* record = static_cast<const CFRange*>(results->Value(i));
            found.emplace_back(record->location, record->length);
        }
        EXPECT_EQ(found, c.found);
    }
    // results goes out of scope on each pass, and the count shows that the platform array went
    // with it.
    EXPECT_EQ(::TVCFLiveObjectCount(::CFArrayGetTypeID()), 0) << "each array goes with its wrapper";
}

// ---------------------------------------------------------------------------
// Description

class DescriptionTest : public CFObjectsTest {};

// Description must equal the text of CFCopyDescription for the same handle, for a string wrapper
// and a bundle wrapper alike.
TEST_F(DescriptionTest, IsThePlatformsDebugTextOfAnyWrapper) {
    OwnedString text("hello");
    const std::vector<std::shared_ptr<CFType>> wrappers = {
        CFType::New<CFString>(static_cast<CFTypeRef>(text.get()), HasOwnership(false)),
        CFType::New<CoreFoundation::CFBundle>(),
    };
    for (const auto& wrapper : wrappers) {
        // The copy is the test's to release, which it does after comparing.
        CFStringRef expected = ::CFCopyDescription(wrapper->Handle());
        EXPECT_EQ(wrapper->Description().Bytes(), cftest::Utf8(expected));
        EXPECT_FALSE(wrapper->Description().IsEmpty());
        ::CFRelease(expected);
    }
    EXPECT_NE(wrappers[0]->Description().Bytes().find("hello"), std::string::npos);
    // The count is the test's own reference plus the borrowing wrapper's retain, which the live
    // wrappers vector still holds. Calling Description leaves no extra retain.
    EXPECT_EQ(RetainCount(text.get()), 2);
}

// A plain CFType and a string wrapper without a reference both describe as empty text, and
// CFCopyDescription is never called.
TEST_F(DescriptionTest, WithoutAReferenceIsEmptyWithoutAPlatformCall) {
    ::TVCFResetCallCounts();
    EXPECT_TRUE(CFType::New<CFType>()->Description().IsEmpty());
    EXPECT_TRUE(Empty()->Description().IsEmpty());
    EXPECT_EQ(CFObjectsTest::Calls({"CFCopyDescription"}), 0);
}

// ---------------------------------------------------------------------------
// Functions bound by name

class StringByNameTest : public CFObjectsTest {};

// With its function hidden, each operation throws FunctionNotFoundException naming that function
// and its library. CFCopyDescription reports CoreFoundation.framework, and the others report
// Carbon.framework. The hidden function is never called, and the string keeps its " abc " value.
TEST_F(StringByNameTest, HiddenFunctionRaisesNotFoundAndLeavesTheStringAsItWas) {
    struct Case {
        const char* function;
        const char* library;
        std::function<void(const std::shared_ptr<CFMutableString>&)> use;
    };
    const std::vector<Case> cases = {
        {"CFStringFindWithOptions", "Carbon.framework",
         [](const auto& s) { s->StringFindWithOptions("b", 0, CFRangeMake(0, 0)); }},
        {"CFStringCreateArrayWithFindResults", "Carbon.framework",
         [](const auto& s) { s->CreateArrayWithFindResults("b", 0, CFRangeMake(0, 0)); }},
        {"CFStringInsert", "Carbon.framework", [](const auto& s) { s->InsertString("x", 1); }},
        {"CFStringTrim", "Carbon.framework", [](const auto& s) { s->TrimString(" "); }},
        {"CFStringTrimWhitespace", "Carbon.framework", [](const auto& s) { s->TrimWhitespace(); }},
        {"CFCopyDescription", "CoreFoundation.framework", [](const auto& s) { static_cast<void>(s->Description()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // A fresh string for each case, so one operation's effect cannot carry into the next case.
        const auto s = CFType::New<CFMutableString>(Text(" abc "));
        // Hidden before the counters are reset, so the count below covers only the use.
        fw::FunctionLoader::Hide(c.function);
        ::TVCFResetCallCounts();
        try {
            c.use(s);
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), c.function);
            EXPECT_EQ(e.LibraryName(), c.library);
        }
        EXPECT_EQ(CFObjectsTest::Calls({c.function}), 0);
        // Unhiding here keeps the later cases free of the hidden function; the fixture also resets
        // the loader at teardown.
        fw::FunctionLoader::Unhide(c.function);
        EXPECT_EQ(s->StringValue().Bytes(), " abc ");
    }
}

// ---------------------------------------------------------------------------
// Parameters of the platform's string type

class CFStringArgumentTest : public CFObjectsTest {};

// A platform reference given as the argument is retained while the argument lives: the count is 2
// during the call and 1 after it. Text, a literal or a std::string each create one temporary
// platform string, released when the argument is destroyed. Both a nil reference and nullptr test
// false.
TEST_F(CFStringArgumentTest, HoldsAPlatformStringOrTemporaryTextForTheCall) {
    OwnedString given("given");
    // Baseline for counting the temporaries created during each call.
    const CFIndex live = ::TVCFLiveObjectCount(0);
    auto during = [&](const CFStringArgument& argument) {
        // Get may be null, so the retain count is read only for a real reference.
        return std::make_pair(cftest::Utf8(argument), argument.Get() ? RetainCount(argument.Get()) : 0);
    };
    EXPECT_EQ(during(given.get()), std::make_pair(std::string("given"), CFIndex(2)));
    EXPECT_EQ(RetainCount(given.get()), 1) << "retained for the call only";

    auto liveDuring = [&](const CFStringArgument& argument) {
        return std::make_pair(cftest::Utf8(argument), ::TVCFLiveObjectCount(0) - live);
    };
    // Bytes with no encoding are read as Latin-1, so the four bytes become the five UTF-8 bytes
    // expected.
    EXPECT_EQ(liveDuring(Text::FromBytes("caf\xE9")), std::make_pair(std::string("caf\xC3\xA9"), CFIndex(1)));
    EXPECT_EQ(liveDuring("literal"), std::make_pair(std::string("literal"), CFIndex(1)));
    EXPECT_EQ(liveDuring(std::string("std")), std::make_pair(std::string("std"), CFIndex(1)));
    EXPECT_EQ(::TVCFLiveObjectCount(0), live) << "the temporary is released after the call";

    EXPECT_FALSE(static_cast<bool>(CFStringArgument(CFStringRef(nullptr))));
    EXPECT_FALSE(static_cast<bool>(CFStringArgument(nullptr)));
}

}  // namespace
