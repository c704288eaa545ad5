/*
 * Tests fw::Dictionary, a map from Variant keys that keeps insertion order. The cases cover which
 * keys count as equal, which spelling of a text key survives, how keys and values share one order,
 * and which exception each bad key or index raises. TextsOf turns a key list into strings so a
 * whole order compares in one check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/framework/KeyNotFoundException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/Pair.h"

using fw::Dictionary;
using fw::Text;
using fw::TextEncoding;
using fw::Variant;

namespace {

std::vector<std::string> TextsOf(const std::vector<Variant>& values) {
    std::vector<std::string> out;
    // Non-text keys show as "#".
    for (const auto& v : values) out.push_back(v.Type() == Variant::kTypeText ? v.TextValue().ToUTF8() : "#");
    return out;
}

}  // namespace

// Each case stores one key, asks with the other, then stores under the asked key: equal keys
// replace the one entry, and unequal ones add a second.
TEST(DictionaryKeys, WhichKeysAreEqual) {
    auto buffer = fw::ByteBuffer::Create(1);
    auto date = std::make_shared<fw::Date>(0.0, 0.0);
    struct Case {
        const char* name;
        Variant stored, asked;
        bool same;
    };
    // Texts match ignoring case, also when their encodings differ; other keys must match in type
    // and value, so 32- and 64-bit integers, integers and doubles, and integers and Booleans all
    // differ. NaN finds NaN, though NaN == NaN is false for doubles, and 0.0 finds -0.0. Objects
    // match only by identity: two distinct buffers or dates differ however equal their contents.
    const std::vector<Case> cases = {
        {"text ignoring case", "Name", "nAME", true},
        {"text of another spelling", "Name", "Names", false},
        {"non-ASCII letters ignoring case", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},
        {"text across encodings", Text::FromBytes("\xE9", TextEncoding::ISOLatin1()), "\xC3\x89", true},
        {"hex text is not the integer", "4162", 4162, false},
        {"32-bit is not 64-bit", 5, std::int64_t{5}, false},
        {"integer is not double", 1, 1.0, false},
        {"integer is not Boolean", 1, true, false},
        {"integers by value", 7, 7, true},
        {"Booleans by value", false, false, true},
        {"zero and negative zero", 0.0, -0.0, true},
        {"NaN finds NaN", std::nan(""), std::nan(""), true},
        {"nil finds nil", Variant(), Variant(), true},
        {"nil is not empty text", Variant(), "", false},
        {"same object", buffer, buffer, true},
        {"equal but distinct objects", fw::ByteBuffer::Create(1), fw::ByteBuffer::Create(1), false},
        {"same date value", date, date, true},
        {"equal but distinct date values", date, std::make_shared<fw::Date>(0.0, 0.0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary d;
        d.SetValue(c.stored, "value");
        EXPECT_EQ(d.HasKey(c.asked), c.same);
        EXPECT_EQ(d.Lookup(c.asked, "default").TextValue().ToUTF8(), c.same ? "value" : "default");
        d.SetValue(c.asked, "second");
        EXPECT_EQ(d.Count(), c.same ? 1 : 2);
    }
}

TEST(DictionaryKeys, FirstSpellingOfAKeyStays) {
    Dictionary d;
    d.SetValue("Name", 1);
    d.SetValue("NAME", 2);
    ASSERT_EQ(d.Count(), 1);
    // The replacing write changes only the value.
    EXPECT_EQ(d.Key(0).TextValue().ToUTF8(), "Name");
    EXPECT_EQ(d.Value("name").Int32Value(), 2);
}

TEST(DictionaryOrder, KeysAndValuesShareOneOrder) {
    Dictionary d{{"b", 2}, {"a", 1}, {7, 70}, {"c", 3}};
    d.SetValue("A", 10);  // replaces in place
    d.Remove(7);
    // New keys go to the end, after the removal of 7 has closed its gap.
    d.SetValue("d", 4);
    const auto keys = d.Keys();
    const auto values = d.Values();
    EXPECT_EQ(TextsOf(keys), (std::vector<std::string>{"b", "a", "c", "d"}));
    ASSERT_EQ(values.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Key(static_cast<std::int64_t>(i)).TextValue().ToUTF8(), keys[i].TextValue().ToUTF8());
        EXPECT_EQ(d.Value(keys[i]).Int32Value(), values[i].Int32Value());
    }
    EXPECT_EQ(values[1].Int32Value(), 10);
    // Removing still finds the entries after the removed one.
    d.Remove("b");
    EXPECT_EQ(d.Value("d").Int32Value(), 4);
    EXPECT_EQ(TextsOf(d.Keys()), (std::vector<std::string>{"a", "c", "d"}));
}

TEST(DictionaryErrors, MissingKeysAndIndexes) {
    Dictionary d{{"a", 1}, {"b", 2}};
    struct Case {
        const char* name;
        std::function<void()> call;
        bool keyNotFound;  // else out of bounds
    };
    // Value(1) fails because no key is the integer 1; the text keys do not match it.
    const std::vector<Case> cases = {
        {"Value of a missing key", [&] { (void)d.Value("c"); }, true},
        {"Value of another kind", [&] { (void)d.Value(1); }, true},
        {"Remove of a missing key", [&] { d.Remove("c"); }, true},
        {"Key below 0", [&] { (void)d.Key(-1); }, false},
        {"Key at Count", [&] { (void)d.Key(2); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keyNotFound)
            EXPECT_THROW(c.call(), fw::KeyNotFoundException);
        else
            EXPECT_THROW(c.call(), fw::OutOfBoundsException);
    }
    // The failed calls leave both entries in place.
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Lookup("c", 99).Int32Value(), 99);
    EXPECT_TRUE(d.Lookup("c", Variant()).IsNil());
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.HasKey("a"));
    EXPECT_TRUE(d.Keys().empty());
    EXPECT_THROW((void)d.Key(0), fw::OutOfBoundsException);
}

// Duplicate keys among the pairs resolve as SetValue does: "K" replaces the value of "k", so two
// entries remain and "k" reads 2. A null pair throws NilObjectException.
TEST(DictionaryConstruction, FromPairs) {
    const Dictionary d({std::make_shared<fw::Pair>("k", 1), std::make_shared<fw::Pair>(false, "no"),
                        std::make_shared<fw::Pair>("K", 2)});
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Value("k").Int32Value(), 2);
    EXPECT_EQ(d.Value(false).TextValue().ToUTF8(), "no");
    EXPECT_THROW(Dictionary({std::make_shared<fw::Pair>("k", 1), nullptr}), fw::NilObjectException);
}
