/*
 * Tests RegEx. A pattern and options for case sensitivity, greediness and empty matches are set on
 * the object, and Search returns a match object or null. A match gives the whole match as
 * subexpression 0, then each group, and the byte offset where the match starts. An invalid pattern
 * throws RegExException when Search runs, not when it is set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/RegEx.h"
#include "cfobjects/framework/RegExException.h"

using fw::RegEx;
using fw::Text;

TEST(RegExOptions, CaseSensitiveGreedyAndMatchEmpty) {
    struct Case {
        const char* name;
        const char* pattern;
        Text subject;
        bool caseSensitive, greedy, matchEmpty;
        const char* match;  // nullptr: no match
    };
    // Turning greedy off reverses every quantifier, so a.*? becomes greedy. With empty matches
    // disallowed, the search moves on to the next non-empty match. Case folding covers letters
    // beyond ASCII, and a subject in another encoding is searched by its characters.
    const std::vector<Case> cases = {
        {"case-sensitive refuses other case", "^a", "ABC", true, true, true, nullptr},
        {"case-blind takes other case", "^a", "ABC", false, true, true, "A"},
        {"case-blind beyond ASCII", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false, true, true, "\xC3\x89T\xC3\x89"},
        {"case-sensitive beyond ASCII", "\xC3\xA9", "\xC3\x89", true, true, true, nullptr},
        {"greedy takes the most", "a.*c", "abcabc", true, true, true, "abcabc"},
        {"lazy takes the least", "a.*c", "abcabc", true, false, true, "abc"},
        {"lazy turns a lazy quantifier greedy", "a.*?c", "abcabc", true, false, true, "abcabc"},
        {"an empty match allowed", "x*", "abc", true, true, true, ""},
        {"an empty match skipped", "x*", "abc", true, true, false, nullptr},
        {"the search goes on past empty matches", "x*", "abxxc", true, true, false, "xx"},
        {"not anchored", "b+", "abbbc", true, true, true, "bbb"},
        {"subject in another encoding", "b", Text::FromBytes(std::string("a\0b\0", 4), fw::TextEncoding::UTF16LE()), true, true, true,
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegEx re;
        re.SetSearchPattern(c.pattern);
        re.SetCaseSensitive(c.caseSensitive);
        re.SetGreedy(c.greedy);
        re.SetMatchEmpty(c.matchEmpty);
        auto match = re.Search(c.subject);
        if (!c.match) {
            EXPECT_EQ(match, nullptr);
            continue;
        }
        ASSERT_NE(match, nullptr);
        EXPECT_GE(match->SubExpressionCount(), 1);
        EXPECT_EQ(match->SubExpressionString(0).ToUTF8(), c.match);
    }
}

TEST(RegExOptions, Defaults) {
    RegEx re;
    EXPECT_FALSE(re.CaseSensitive());
    EXPECT_TRUE(re.Greedy());
    EXPECT_TRUE(re.MatchEmpty());
}

TEST(RegExMatches, SubExpressions) {
    RegEx re;
    re.SetSearchPattern("(\\w+)@(\\w+)(\\.org)?");
    // The optional group (\.org) takes no part because the host is followed by .com, so the match
    // ends before that dot.
    auto match = re.Search("mail: someone@example.com");
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->SubExpressionCount(), 4);
    EXPECT_EQ(match->SubExpressionString(0).ToUTF8(), "someone@example");
    EXPECT_EQ(match->SubExpressionString(1).ToUTF8(), "someone");
    EXPECT_EQ(match->SubExpressionString(2).ToUTF8(), "example");
    EXPECT_EQ(match->SubExpressionString(3).ToUTF8(), "");  // took no part
    // 6 is the zero-based byte offset of 'someone' after 'mail: '.
    EXPECT_EQ(match->MatchStartB(), 6);
    // Any index outside 0 to SubExpressionCount() - 1 throws, including a negative one.
    EXPECT_THROW((void)match->SubExpressionString(4), fw::OutOfBoundsException);
    EXPECT_THROW((void)match->SubExpressionString(-1), fw::OutOfBoundsException);
}

TEST(RegExMatches, PatternChangesTakeEffect) {
    RegEx re;
    re.SetSearchPattern("a");
    EXPECT_NE(re.Search("cat"), nullptr);
    re.SetSearchPattern("z");
    EXPECT_EQ(re.Search("cat"), nullptr);
    // Case sensitivity is off by default, so 'A' alone would match 'cat'; turning it on is what
    // makes the search fail.
    re.SetSearchPattern("A");
    re.SetCaseSensitive(true);
    EXPECT_EQ(re.Search("cat"), nullptr);
}

TEST(RegExErrors, InvalidPatternsAndSubjects) {
    // Each bad pattern is stored without error and fails only when Search compiles it.
    for (const char* bad : {"(", "a{2,1}", "[z-a]", "\\"}) {
        SCOPED_TRACE(bad);
        RegEx re;
        re.SetSearchPattern(bad);
        EXPECT_THROW((void)re.Search("abc"), fw::RegExException);
    }
    // Invalid UTF-8 in the subject is searched around, not a failure.
    RegEx re;
    re.SetSearchPattern("b");
    EXPECT_NE(re.Search(Text::FromBytes("\xFF" "b", fw::TextEncoding::UTF8())), nullptr);
}
