// CFStringFindWithOptions: the options, the range searched, and ranges
// counted in the searched string's own code units where folding or
// decomposition changes lengths. CFStringCreateArrayWithFindResults: every
// match, as an array of range records that are no objects.
#include "CFTestSupport.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using StringSearchTest = CFTest;

// Short names keep the case tables on a single line each.
constexpr CFStringCompareFlags kCaseless = kCFCompareCaseInsensitive;
constexpr CFStringCompareFlags kBackwards = kCFCompareBackwards;
constexpr CFStringCompareFlags kAnchored = kCFCompareAnchored;
constexpr CFStringCompareFlags kNonliteral = kCFCompareNonliteral;
constexpr CFStringCompareFlags kNoMarks = kCFCompareDiacriticInsensitive;

struct FindCase {
    const char* text;  // UTF-8
    const char* find;  // UTF-8
    CFStringCompareFlags options;
    CFRange range;     // {-1, -1}: the whole string
    bool found;
    // Ignored when `found` is false.
    CFRange match;
};

// The whole-range test at the call site only looks for a negative location, so any negative
// location means the whole string.
constexpr CFRange kWhole = {-1, -1};

// Searches as the case says and checks the answer; a search that finds
// nothing leaves the result alone.
void expectFind(const FindCase& c) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / options " + std::to_string(c.options));
    auto text = makeString(c.text);
    auto find = makeString(c.find);
    ASSERT_TRUE(text && find);
    // The whole range is counted in UTF-16 units, so "stra\xC3\x9F" "e" gives {0, 6}, with the ß
    // as one unit at 4.
    const CFRange range = c.range.location < 0 ? CFRangeMake(0, CFStringGetLength(text.get())) : c.range;
    // The -7 sentinel can never be a real location, so a search that wrote to `match` on failure
    // would be caught.
    CFRange match = {-7, -7};
    ASSERT_EQ(CFStringFindWithOptions(text.get(), find.get(), range, c.options, &match), c.found);
    if (c.found) {
        EXPECT_EQ(match.location, c.match.location);
        EXPECT_EQ(match.length, c.match.length);
    } else {
        EXPECT_EQ(match.location, -7) << "the result is left alone when nothing is found";
    }
}

TEST_F(StringSearchTest, FindsWhatTheOptionsMatch) {
    // For example, backwards "a" in "banana" gives the last a at 5, and anchored backwards "na"
    // must end at the string's end, giving {4, 2}. Range {2, 3} covers "nan": "a" is at 3 in
    // either direction. Range {3, 3} covers "ana", so "nan" cannot be found there.
    const std::vector<FindCase> cases = {
        {"hello", "lo", 0, kWhole, true, {3, 2}},
        {"hello", "LO", 0, kWhole, false, {}},
        {"hello", "LO", kCaseless, kWhole, true, {3, 2}},
        {"hello", "xyz", kCaseless, kWhole, false, {}},
        {"hello", "hello!", 0, kWhole, false, {}},
        {"banana", "a", 0, kWhole, true, {1, 1}},
        {"banana", "a", kBackwards, kWhole, true, {5, 1}},
        {"banana", "ba", kAnchored, kWhole, true, {0, 2}},
        {"banana", "na", kAnchored, kWhole, false, {}},
        {"banana", "na", kAnchored | kBackwards, kWhole, true, {4, 2}},
        {"banana", "ba", kAnchored | kBackwards, kWhole, false, {}},
        // A range inside the string: only its units are searched, and the
        // match is given in the string's units.
        {"banana", "a", 0, {2, 3}, true, {3, 1}},
        {"banana", "a", kBackwards, {2, 3}, true, {3, 1}},
        {"banana", "nan", 0, {3, 3}, false, {}},
        {"banana", "an", kAnchored, {3, 3}, true, {3, 2}},
        {"banana", "na", kAnchored | kBackwards, {0, 5}, false, {}},
        {"banana", "an", kAnchored | kBackwards, {0, 5}, true, {3, 2}},
        // Options compare understands but that do not change matching.
        {"a10b", "10", kCFCompareNumerically, kWhole, true, {1, 2}},
        {"abc", "B", kCaseless | kCFCompareLocalized | kCFCompareForcedOrdering, kWhole, true, {1, 1}},
    };
    for (const FindCase& c : cases) expectFind(c);
}

TEST_F(StringSearchTest, MatchesCountTheSearchedStringsOwnUnitsWhereFoldingChangesLengths) {
    // In "stra\xC3\x9F" "e" (6 units) "ss" matches the one-unit ß at {4, 1}. "se" would need the
    // second half of the ß's fold, so nothing is found. A backwards search for "s" skips the ß's
    // halves and lands on the first s at 0. The character outside the BMP takes units 1 and 2, so
    // its small form matches {1, 2} and "B" is at 3.
    const std::vector<FindCase> cases = {
        // Case folding: "ß" folds to "ss", the ligature "ﬁ" to "fi", a
        // capital outside the BMP (two units) to its small letter.
        {"stra\xC3\x9F" "e", "ss", kCaseless, kWhole, true, {4, 1}},
        {"stra\xC3\x9F" "e", "STRASSE", kCaseless, kWhole, true, {0, 6}},
        {"stra\xC3\x9F" "e", "E", kCaseless, kWhole, true, {5, 1}},
        {"stra\xC3\x9F" "e", "se", kCaseless, kWhole, false, {}},  // would split the ß
        {"stra\xC3\x9F" "e", "s", kCaseless | kBackwards, kWhole, true, {0, 1}},  // not half of the ß
        {"strasse", "\xC3\x9F", kCaseless, kWhole, true, {4, 2}},
        {"\xC3\x9Fx\xC3\x9F", "SS", kCaseless | kBackwards, kWhole, true, {2, 1}},
        {"\xC3\x9Fx\xC3\x9F", "ssX", kCaseless | kAnchored, kWhole, true, {0, 2}},
        {"x\xC3\x9F", "ss", kCaseless | kAnchored | kBackwards, kWhole, true, {1, 1}},
        {"\xEF\xAC\x81x", "FIX", kCaseless, kWhole, true, {0, 2}},
        {"\xEF\xAC\x81x", "f", kCaseless, kWhole, false, {}},
        {"a\xF0\x90\x90\x80" "b", "\xF0\x90\x90\xA8", kCaseless, kWhole, true, {1, 2}},
        {"a\xF0\x90\x90\x80" "b", "B", kCaseless, kWhole, true, {3, 1}},
        // Decomposition: "é" as one unit or as "e" and U+0301.
        {"caf\xC3\xA9!", "e\xCC\x81", kNonliteral, kWhole, true, {3, 1}},
        {"cafe\xCC\x81!", "\xC3\xA9", kNonliteral, kWhole, true, {3, 2}},
        {"cafe\xCC\x81!", "!", kNonliteral, kWhole, true, {5, 1}},
        {"cafe\xCC\x81", "e", kNonliteral, kWhole, false, {}},  // the mark belongs to the e
        {"cafe\xCC\x81", "e", 0, kWhole, true, {3, 1}},          // literally, units are units
        {"caf\xC3\xA9", "E", kNoMarks | kCaseless, kWhole, true, {3, 1}},
        {"cafe\xCC\x81 x", "e x", kNoMarks, kWhole, true, {3, 4}},
        {"\xC3\xA9t\xC3\xA9", "E", kNoMarks | kCaseless | kBackwards, kWhole, true, {2, 1}},
        {"caf\xC3\xA9 cafe\xCC\x81", "CAF\xC3\x89", kCaseless | kNonliteral | kBackwards, kWhole, true, {5, 5}},
        // Within a range that starts after a length-changing character.
        {"\xC3\x9F\xC3\x9F" "ab", "AB", kCaseless, {1, 3}, true, {2, 2}},
    };
    for (const FindCase& c : cases) expectFind(c);
}

TEST_F(StringSearchTest, NothingIsFoundInAnEmptyPlaceOrForAnEmptyString) {
    auto hello = makeString("hello");
    auto empty = makeString("");
    auto mark = makeString("\xCC\x81");  // folds to nothing without marks
    CFRange match = {-7, -7};
    for (CFStringCompareFlags options : {CFStringCompareFlags(0), kCaseless, kBackwards, kAnchored, kNoMarks}) {
        SCOPED_TRACE(options);
        // An empty string to find is never found, whatever the options and even where the text is
        // not empty.
        EXPECT_FALSE(CFStringFindWithOptions(hello.get(), empty.get(), CFRangeMake(0, 5), options, &match));
        EXPECT_FALSE(CFStringFindWithOptions(empty.get(), empty.get(), CFRangeMake(0, 0), options, &match));
        EXPECT_FALSE(CFStringFindWithOptions(empty.get(), hello.get(), CFRangeMake(0, 0), options, &match));
        // A range of length 0 finds nothing, even for the string itself.
        EXPECT_FALSE(CFStringFindWithOptions(hello.get(), hello.get(), CFRangeMake(2, 0), options, &match));
    }
    // Without marks, the lone combining mark folds to nothing, so it is treated like an empty
    // string to find and `match` stays at -7.
    EXPECT_FALSE(CFStringFindWithOptions(hello.get(), mark.get(), CFRangeMake(0, 5), kNoMarks, &match));
    EXPECT_EQ(match.location, -7);
}

TEST_F(StringSearchTest, RangeOutsideTheStringOrMissingArgumentsFindNothing) {
    auto text = makeString("banana");
    auto a = makeString("a");
    CFNumberRef number = nullptr;
    {
        SInt32 seven = 7;
        // A CFNumber, released at the end of the test, is passed where a string is expected to
        // check that the wrong type is refused.
        number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    }
    CFRange match = {-7, -7};
    // Each range is refused: a negative location or length, 0 + 7 and 4 + 3 both past the 6 units,
    // a location of 7, and LONG_MAX as a location or as a length whose sum with 1 cannot be held
    // in a CFIndex.
    for (CFRange range : {CFRangeMake(-1, 3), CFRangeMake(0, -1), CFRangeMake(0, 7), CFRangeMake(4, 3),
                          CFRangeMake(7, 0), CFRangeMake(LONG_MAX, 1), CFRangeMake(1, LONG_MAX)}) {
        SCOPED_TRACE(std::to_string(range.location) + "," + std::to_string(range.length));
        EXPECT_FALSE(CFStringFindWithOptions(text.get(), a.get(), range, 0, &match));
        EXPECT_FALSE(CFStringFindWithOptions(text.get(), a.get(), range, kBackwards | kCaseless, &match));
    }
    const CFRange all = CFRangeMake(0, 6);
    EXPECT_FALSE(CFStringFindWithOptions(nullptr, a.get(), all, 0, &match));
    EXPECT_FALSE(CFStringFindWithOptions(text.get(), nullptr, all, 0, &match));
    EXPECT_FALSE(CFStringFindWithOptions(text.get(), reinterpret_cast<CFStringRef>(number), all, 0, &match));
    // Not one of the refused calls above wrote to `match`.
    EXPECT_EQ(match.location, -7);
    // The result may be left out.
    EXPECT_TRUE(CFStringFindWithOptions(text.get(), a.get(), all, 0, nullptr));
    CFRelease(number);
}

TEST_F(StringSearchTest, AStringFindsItselfAndAMutableStringIsSearchedAsItIsNow) {
    auto text = makeString("Hello");
    CFRange match = {};
    EXPECT_TRUE(CFStringFindWithOptions(text.get(), text.get(), CFRangeMake(0, 5), 0, &match));
    EXPECT_EQ(match.location, 0);
    EXPECT_EQ(match.length, 5);

    // The mutable copy becomes "Hello World", 11 units, and is searched as it stands after the
    // append: "w" without case is found at 6.
    CFOwned<CFMutableStringRef> edited(CFStringCreateMutableCopy(nullptr, 0, text.get()));
    auto world = makeString(" World");
    CFStringAppend(edited.get(), world.get());
    auto w = makeString("w");
    EXPECT_TRUE(CFStringFindWithOptions(edited.get(), w.get(), CFRangeMake(0, 11), kCaseless, &match));
    EXPECT_EQ(match.location, 6);
}

// The ranges of an array of find results, in order.
std::vector<std::pair<CFIndex, CFIndex>> rangesOf(CFArrayRef results) {
    std::vector<std::pair<CFIndex, CFIndex>> ranges;
    for (CFIndex i = 0; i < CFArrayGetCount(results); ++i) {
        // Each element is a pointer to a CFRange record, not an object, so it is read through a
        // cast and its location and length are copied into a pair that can be compared.
        const auto* range = static_cast<const CFRange*>(CFArrayGetValueAtIndex(results, i));
        ranges.emplace_back(range->location, range->length);
    }
    return ranges;
}

CFOwned<CFArrayRef> findAll(CFStringRef text, CFStringRef find, CFRange range, CFStringCompareFlags options) {
    // Null when nothing matches or the call is refused.
    return CFOwned<CFArrayRef>(CFStringCreateArrayWithFindResults(nullptr, text, find, range, options));
}

TEST_F(StringSearchTest, FindResultsListEveryMatchInTheOrderOfTheSearch) {
    struct Case {
        const char* text;
        const char* find;
        CFStringCompareFlags options;
        CFRange range;  // {-1, -1}: the whole string
        std::vector<std::pair<CFIndex, CFIndex>> matches;  // none: NULL
    };
    // Searches never overlap: "aa" in "aaaa" gives {0, 2} and {2, 2}, and backwards "ana" in
    // "banana" gives only {3, 3}, because the match at 1 would overlap it. In "stra\xC3\x9F" "e
    // Strasse" the ß is at {4, 1} and the second "ss" at {11, 2}.
    const std::vector<Case> cases = {
        {"hello", "l", 0, kWhole, {{2, 1}, {3, 1}}},
        {"hello", "xyz", 0, kWhole, {}},
        {"hello", "L", 0, kWhole, {}},
        {"hello", "L", kCaseless, kWhole, {{2, 1}, {3, 1}}},
        // Matches do not overlap: each search goes on after the last match.
        {"banana", "ana", 0, kWhole, {{1, 3}}},
        {"aaaa", "aa", 0, kWhole, {{0, 2}, {2, 2}}},
        {"banana", "a", kBackwards, kWhole, {{5, 1}, {3, 1}, {1, 1}}},
        {"banana", "ana", kBackwards, kWhole, {{3, 3}}},
        // Anchored: at most the one match at the start (the end backwards).
        {"aaaa", "a", kAnchored, kWhole, {{0, 1}}},
        {"aaaa", "a", kAnchored | kBackwards, kWhole, {{3, 1}}},
        {"banana", "na", kAnchored, kWhole, {}},
        // Only the range is searched; matches are in the string's units.
        {"banana", "a", 0, {2, 3}, {{3, 1}}},
        {"banana", "an", 0, {2, 4}, {{3, 2}}},
        // Folding changes lengths; matches still cover the string's units.
        {"stra\xC3\x9F" "e Strasse", "SS", kCaseless, kWhole, {{4, 1}, {11, 2}}},
        {"caf\xC3\xA9 cafe\xCC\x81", "E", kNoMarks | kCaseless, kWhole, {{3, 1}, {8, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / options " + std::to_string(c.options));
        auto text = makeString(c.text);
        auto find = makeString(c.find);
        ASSERT_TRUE(text && find);
        const CFRange range = c.range.location < 0 ? CFRangeMake(0, CFStringGetLength(text.get())) : c.range;
        auto results = findAll(text.get(), find.get(), range, c.options);
        // An empty `matches` list means no array at all, not an empty array.
        if (c.matches.empty()) {
            EXPECT_EQ(results, nullptr) << "nothing found gives no array";
            continue;
        }
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(CFGetTypeID(results.get()), CFArrayGetTypeID());
        EXPECT_EQ(rangesOf(results.get()), c.matches);
        // Each match is also what the single search finds from there on.
        const CFRange first = *static_cast<const CFRange*>(CFArrayGetValueAtIndex(results.get(), 0));
        CFRange match = {};
        ASSERT_TRUE(CFStringFindWithOptions(text.get(), find.get(), range, c.options, &match));
        EXPECT_EQ(match.location, first.location);
        EXPECT_EQ(match.length, first.length);
    }
}

TEST_F(StringSearchTest, FindResultsRefuseWhatTheSingleSearchRefuses) {
    auto text = makeString("banana");
    auto a = makeString("a");
    auto empty = makeString("");
    SInt32 seven = 7;
    CFOwned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
    const CFRange all = CFRangeMake(0, 6);
    struct Case {
        const char* name;
        // The lambdas capture the locals by reference; they run only inside the loop below, while
        // those locals are still alive.
        std::function<CFArrayRef()> call;
    };
    const std::vector<Case> cases = {
        {"no string", [&] { return CFStringCreateArrayWithFindResults(nullptr, nullptr, a.get(), all, 0); }},
        {"nothing to find", [&] { return CFStringCreateArrayWithFindResults(nullptr, text.get(), nullptr, all, 0); }},
        {"empty string to find",
         [&] { return CFStringCreateArrayWithFindResults(nullptr, text.get(), empty.get(), all, 0); }},
        {"a number to find",
         [&] {
             return CFStringCreateArrayWithFindResults(nullptr, text.get(), reinterpret_cast<CFStringRef>(number.get()),
                                                       all, 0);
         }},
        {"a number to search",
         [&] {
             return CFStringCreateArrayWithFindResults(nullptr, reinterpret_cast<CFStringRef>(number.get()), a.get(),
                                                       all, 0);
         }},
        {"range past the end",
         [&] { return CFStringCreateArrayWithFindResults(nullptr, text.get(), a.get(), CFRangeMake(4, 3), 0); }},
        {"negative range",
         [&] { return CFStringCreateArrayWithFindResults(nullptr, text.get(), a.get(), CFRangeMake(-1, 3), 0); }},
        {"huge range",
         [&] { return CFStringCreateArrayWithFindResults(nullptr, text.get(), a.get(), CFRangeMake(1, LONG_MAX), 0); }},
        {"allocator that makes nothing",
         [&] { return CFStringCreateArrayWithFindResults(kCFAllocatorNull, text.get(), a.get(), all, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), nullptr);
    }
    // No array object is expected to be left alive by any of the refused calls.
    EXPECT_EQ(TVCFLiveObjectCount(CFArrayGetTypeID()), 0);
}

TEST_F(StringSearchTest, FindResultsHoldRangeRecordsThatNoObjectFunctionSees) {
    auto text = makeString("hello");
    auto l = makeString("l");
    // Held as a raw reference so that it can be released partway through, while the copy lives on.
    CFArrayRef results = CFStringCreateArrayWithFindResults(nullptr, text.get(), l.get(), CFRangeMake(0, 5), 0);
    ASSERT_NE(results, nullptr);
    // "l" occurs at 2 and 3 in "hello", so the array has exactly two records, and neither is an
    // object.
    for (CFIndex i = 0; i < 2; ++i) EXPECT_FALSE(TVCFIsObject(CFArrayGetValueAtIndex(results, i)));
    EXPECT_EQ(TVCFEditRefusal(results), std::string("immutable"));

    // A copy shares the records and keeps them when the original goes.
    CFArrayRef copy = CFArrayCreateCopy(nullptr, results);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(copy, 1), CFArrayGetValueAtIndex(results, 1));
    EXPECT_TRUE(CFEqual(copy, results));
    CFRelease(results);
    EXPECT_EQ(rangesOf(copy), (std::vector<std::pair<CFIndex, CFIndex>>{{2, 1}, {3, 1}}));

    // Records compare by their ranges, not by their addresses.
    auto again = findAll(text.get(), l.get(), CFRangeMake(0, 5), 0);
    auto other = findAll(text.get(), l.get(), CFRangeMake(3, 2), 0);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(CFArrayGetValueAtIndex(again.get(), 0), CFArrayGetValueAtIndex(copy, 0));
    EXPECT_TRUE(CFEqual(again.get(), copy));
    EXPECT_EQ(CFHash(again.get()), CFHash(copy));
    EXPECT_FALSE(CFEqual(other.get(), copy));

    // The description shows the ranges.
    CFOwned<CFStringRef> description(CFCopyDescription(copy));
    // The description is expected to show each record in CFRange's "{location = ..., length =
    // ...}" form.
    const std::string described = utf8Of(description.get());
    EXPECT_NE(described.find("{location = 2, length = 1}"), std::string::npos) << described;
    EXPECT_NE(described.find("{location = 3, length = 1}"), std::string::npos) << described;
    CFRelease(copy);
}

}  // namespace
