// CFStringFindWithOptions: the options, the range searched, and ranges
// counted in the searched string's own code units where folding or
// decomposition changes lengths.
#include "CFTestSupport.h"

#include <climits>
#include <string>
#include <vector>

namespace {

using StringSearchTest = CFTest;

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
    CFRange match;
};

constexpr CFRange kWhole = {-1, -1};

TEST_F(StringSearchTest, FindsWhatTheOptionsMatch) {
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
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / options " + std::to_string(c.options));
        auto text = makeString(c.text);
        auto find = makeString(c.find);
        const CFRange range = c.range.location < 0 ? CFRangeMake(0, CFStringGetLength(text.get())) : c.range;
        CFRange match = {-7, -7};
        ASSERT_EQ(CFStringFindWithOptions(text.get(), find.get(), range, c.options, &match), c.found);
        if (c.found) {
            EXPECT_EQ(match.location, c.match.location);
            EXPECT_EQ(match.length, c.match.length);
        } else {
            EXPECT_EQ(match.location, -7) << "the result is left alone when nothing is found";
        }
    }
}

TEST_F(StringSearchTest, MatchesCountTheSearchedStringsOwnUnitsWhereFoldingChangesLengths) {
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
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " / options " + std::to_string(c.options));
        auto text = makeString(c.text);
        auto find = makeString(c.find);
        ASSERT_TRUE(text && find);
        const CFRange range = c.range.location < 0 ? CFRangeMake(0, CFStringGetLength(text.get())) : c.range;
        CFRange match = {-7, -7};
        ASSERT_EQ(CFStringFindWithOptions(text.get(), find.get(), range, c.options, &match), c.found);
        if (c.found) {
            EXPECT_EQ(match.location, c.match.location);
            EXPECT_EQ(match.length, c.match.length);
        }
    }
}

TEST_F(StringSearchTest, NothingIsFoundInAnEmptyPlaceOrForAnEmptyString) {
    auto hello = makeString("hello");
    auto empty = makeString("");
    auto mark = makeString("\xCC\x81");  // folds to nothing without marks
    CFRange match = {-7, -7};
    for (CFStringCompareFlags options : {CFStringCompareFlags(0), kCaseless, kBackwards, kAnchored, kNoMarks}) {
        SCOPED_TRACE(options);
        EXPECT_FALSE(CFStringFindWithOptions(hello.get(), empty.get(), CFRangeMake(0, 5), options, &match));
        EXPECT_FALSE(CFStringFindWithOptions(empty.get(), empty.get(), CFRangeMake(0, 0), options, &match));
        EXPECT_FALSE(CFStringFindWithOptions(empty.get(), hello.get(), CFRangeMake(0, 0), options, &match));
        EXPECT_FALSE(CFStringFindWithOptions(hello.get(), hello.get(), CFRangeMake(2, 0), options, &match));
    }
    EXPECT_FALSE(CFStringFindWithOptions(hello.get(), mark.get(), CFRangeMake(0, 5), kNoMarks, &match));
    EXPECT_EQ(match.location, -7);
}

TEST_F(StringSearchTest, RangeOutsideTheStringOrMissingArgumentsFindNothing) {
    auto text = makeString("banana");
    auto a = makeString("a");
    CFNumberRef number = nullptr;
    {
        SInt32 seven = 7;
        number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    }
    CFRange match = {-7, -7};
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

    CFOwned<CFMutableStringRef> edited(CFStringCreateMutableCopy(nullptr, 0, text.get()));
    auto world = makeString(" World");
    CFStringAppend(edited.get(), world.get());
    auto w = makeString("w");
    EXPECT_TRUE(CFStringFindWithOptions(edited.get(), w.get(), CFRangeMake(0, 11), kCaseless, &match));
    EXPECT_EQ(match.location, 6);
}

}  // namespace
