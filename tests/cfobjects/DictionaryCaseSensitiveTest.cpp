#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/DictionaryCaseSensitive.h"
#include "cfobjects/framework/KeyNotFoundException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/RegExException.h"
#include "cfobjects/framework/RuntimeException.h"

// The older, deprecated form is exercised on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace NativeSubclass {

// Reads what the class keeps for a debugger.
struct DictionaryCaseSensitiveInspector {
    static fw::Text DebugKeys(const DictionaryCaseSensitive& dictionary) { return dictionary.DebugKeys(); }
};

}  // namespace NativeSubclass

namespace {

using NativeSubclass::DictionaryCaseSensitive;
using NativeSubclass::DictionaryCaseSensitiveInspector;
using fw::TextEncoding;
using fw::Variant;

using DictionaryPtr = std::shared_ptr<DictionaryCaseSensitive>;
using Encoding = std::optional<TextEncoding>;

// A readable form of a key list: texts as their UTF-8 bytes, integers in
// angle brackets.
std::vector<std::string> Spelled(const std::vector<Variant>& keys) {
    std::vector<std::string> result;
    for (const Variant& key : keys) {
        if (key.Type() == Variant::kTypeText)
            result.push_back(key.TextValue().ToUTF8());
        else if (key.Type() == Variant::kTypeInt32 || key.Type() == Variant::kTypeInt64)
            result.push_back("<" + std::to_string(key.Int64Value()) + ">");
        else
            result.push_back("<kind " + std::to_string(key.Type()) + ">");
    }
    return result;
}

std::vector<std::string> Spelled(const std::vector<fw::Text>& texts) {
    std::vector<std::string> result;
    for (const fw::Text& text : texts) result.push_back(text.ToUTF8());
    return result;
}

// The stored forms as raw bytes of their hexadecimal texts.
std::vector<std::string> Raw(const DictionaryCaseSensitive& dictionary) {
    std::vector<std::string> result;
    for (const Variant& key : dictionary.RawKeys())
        result.push_back(key.Type() == Variant::kTypeText ? key.TextValue().Bytes() : "<other>");
    return result;
}

DictionaryPtr Utf8Dictionary() {
    return DictionaryCaseSensitive::New(Encoding());
}

class DictionaryCaseSensitiveTest : public cftest::CFObjectsTest {};

TEST_F(DictionaryCaseSensitiveTest, KeysDifferingOnlyInCaseStayApart) {
    const DictionaryPtr dictionary = Utf8Dictionary();
    dictionary->SetValue("Name", 1);
    dictionary->SetValue("NAME", 2);
    dictionary->SetValue("name", 3);
    EXPECT_EQ(dictionary->Count(), 3);
    EXPECT_TRUE(dictionary->HasKey("name"));
    EXPECT_FALSE(dictionary->HasKey("nAme"));
    EXPECT_TRUE(dictionary->HasKeyStringKey("NAME"));
    EXPECT_EQ(Spelled(dictionary->Keys()), (std::vector<std::string>{"Name", "NAME", "name"}));
    EXPECT_EQ(dictionary->Value("NAME").Int32Value(), 2);
    EXPECT_EQ(dictionary->ValueStringKey("name").Int32Value(), 3);
    EXPECT_EQ(dictionary->Key(0).TextValue().Encoding(), TextEncoding::UTF8());

    // Replacing and removing reach only the exact key.
    dictionary->SetValueStringKey("Name", 10);
    dictionary->Remove("NAME");
    dictionary->RemoveStringKey("name");
    EXPECT_EQ(Spelled(dictionary->Keys()), (std::vector<std::string>{"Name"}));
    EXPECT_EQ(dictionary->Value("Name").Int32Value(), 10);
    EXPECT_THROW(dictionary->Remove("name"), fw::KeyNotFoundException);
    EXPECT_THROW(dictionary->RemoveStringKey("NAME"), fw::KeyNotFoundException);
}

TEST_F(DictionaryCaseSensitiveTest, TextKeysAreStoredAsTheHexOfTheirBytesInTheEncoding) {
    struct Case {
        const char* name;
        Encoding encoding;
        fw::Text key;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"default encoding", Encoding(), "Ab", "4162"},
        {"lower case spelled apart", Encoding(), "ab", "6162"},
        {"UTF-8 letter with two bytes", TextEncoding::UTF8(), "\xC3\xA4", "C3A4"},
        {"UTF-16LE", TextEncoding::UTF16LE(), "Ab", "41006200"},
        {"Latin-1 from UTF-8 text", TextEncoding::ISOLatin1(), "\xC3\xA4", "E4"},
        {"empty key", Encoding(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DictionaryPtr dictionary = DictionaryCaseSensitive::New(c.encoding);
        dictionary->SetValue(c.key, "value");
        EXPECT_EQ(Raw(*dictionary), std::vector<std::string>{c.stored});
        EXPECT_EQ(dictionary->RawKey(0).TextValue().Bytes(), c.stored);
        EXPECT_EQ(dictionary->RawValue(fw::Text(c.stored)).TextValue().ToUTF8(), "value");
        // Read back as the same characters, labelled with the encoding.
        const fw::Text key = dictionary->Key(0).TextValue();
        EXPECT_EQ(key.ToUTF8(), c.key.ToUTF8());
        EXPECT_EQ(key.Encoding(), c.encoding.value_or(TextEncoding::UTF8()));
    }
}

TEST_F(DictionaryCaseSensitiveTest, KeysOfOtherKindsAreStoredUnchanged) {
    const auto date = std::make_shared<fw::Date>(100.0, 0.0);
    const DictionaryPtr dictionary = Utf8Dictionary();
    dictionary->SetValue(5, "five");
    dictionary->SetValue(Variant(date), "date");
    dictionary->SetValue(true, "true");
    for (const auto& keys : {dictionary->Keys(), dictionary->RawKeys()}) {
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys[0].Type(), Variant::kTypeInt32);
        EXPECT_EQ(keys[0].Int32Value(), 5);
        EXPECT_EQ(keys[1].DateValue(), date);
        EXPECT_EQ(keys[2].Type(), Variant::kTypeBoolean);
    }
    EXPECT_EQ(dictionary->Key(1).DateValue(), date);
    EXPECT_EQ(dictionary->RawKey(0).Int32Value(), 5);
    EXPECT_EQ(dictionary->Value(Variant(date)).TextValue().ToUTF8(), "date");
    EXPECT_EQ(dictionary->RawValue(5).TextValue().ToUTF8(), "five");
    EXPECT_FALSE(dictionary->HasKey("5")) << "a text is not the integer it spells";
}

TEST_F(DictionaryCaseSensitiveTest, MissingKeysRaiseInValueAndGiveTheDefaultInLookup) {
    const DictionaryPtr dictionary = Utf8Dictionary();
    dictionary->SetValue("Key", 1);
    EXPECT_EQ(dictionary->Lookup("key", "default").TextValue().ToUTF8(), "default");
    EXPECT_EQ(dictionary->LookupStringKey("KEY", 7).Int32Value(), 7);
    EXPECT_EQ(dictionary->Lookup("Key", 7).Int32Value(), 1);
    EXPECT_THROW(dictionary->Value("key"), fw::KeyNotFoundException);
    EXPECT_THROW(dictionary->ValueStringKey("key"), fw::KeyNotFoundException);
    EXPECT_THROW(dictionary->RawValue("Key"), fw::KeyNotFoundException) << "the stored form is 4B6579";
    EXPECT_THROW(dictionary->Key(1), fw::OutOfBoundsException);
    EXPECT_THROW(dictionary->RawKey(-1), fw::OutOfBoundsException);
}

TEST_F(DictionaryCaseSensitiveTest, BulkAssignmentAddsAndReplaces) {
    const DictionaryPtr dictionary = Utf8Dictionary();
    dictionary->SetValue("a", 0);
    dictionary->AssignArrays(std::vector<fw::Text>{"A", "a"}, std::vector<Variant>{1, 2});
    dictionary->AssignArrays(std::vector<Variant>{"b", 3}, std::vector<Variant>{"x", "y"});
    dictionary->AssignPairs({std::make_shared<fw::Pair>("B", 4), std::make_shared<fw::Pair>("b", 5)});
    EXPECT_EQ(Spelled(dictionary->Keys()), (std::vector<std::string>{"a", "A", "b", "<3>", "B"}));
    EXPECT_EQ(dictionary->Value("a").Int32Value(), 2);
    EXPECT_EQ(dictionary->Value("b").Int32Value(), 5);
    EXPECT_EQ(dictionary->Value(3).TextValue().ToUTF8(), "y");

    dictionary->AssignArrays(std::vector<fw::Text>{}, std::vector<Variant>{});
    EXPECT_EQ(dictionary->Count(), 5);
}

TEST_F(DictionaryCaseSensitiveTest, ArraysOfDifferentSizesAssignNothing) {
    const std::vector<std::pair<const char*, std::function<void(DictionaryCaseSensitive&)>>> assignments = {
        {"text keys", [](DictionaryCaseSensitive& d) {
             d.AssignArrays(std::vector<fw::Text>{"x", "y", "z"}, std::vector<Variant>{1, 2});
         }},
        {"variant keys", [](DictionaryCaseSensitive& d) {
             d.AssignArrays(std::vector<Variant>{"x"}, std::vector<Variant>{1, 2});
         }},
        {"no keys, a value", [](DictionaryCaseSensitive& d) {
             d.AssignArrays(std::vector<Variant>{}, std::vector<Variant>{1});
         }},
    };
    for (const auto& [name, assign] : assignments) {
        SCOPED_TRACE(name);
        const DictionaryPtr dictionary = Utf8Dictionary();
        dictionary->SetValue("kept", 0);
        try {
            assign(*dictionary);
            ADD_FAILURE() << "no error";
        } catch (const fw::RuntimeException& e) {
            EXPECT_EQ(e.Message(), "The key and value arrays must be of the same size.");
        }
        EXPECT_EQ(Spelled(dictionary->Keys()), std::vector<std::string>{"kept"});
    }
}

TEST_F(DictionaryCaseSensitiveTest, NilPairStopsAssignmentKeepingThePairsBeforeIt) {
    const DictionaryPtr dictionary = Utf8Dictionary();
    const std::vector<std::shared_ptr<fw::Pair>> pairs = {std::make_shared<fw::Pair>("first", 1), nullptr,
                                                          std::make_shared<fw::Pair>("third", 3)};
    EXPECT_THROW(dictionary->AssignPairs(pairs), fw::NilObjectException);
    EXPECT_EQ(Spelled(dictionary->Keys()), std::vector<std::string>{"first"});
}

// Keys 'abc', 'ABC', the integer 7 and 'xAbCx', in that order.
DictionaryPtr MixedKeys() {
    const DictionaryPtr dictionary = Utf8Dictionary();
    dictionary->SetValue("abc", 1);
    dictionary->SetValue("ABC", 2);
    dictionary->SetValue(7, 3);
    dictionary->SetValue("xAbCx", 4);
    return dictionary;
}

TEST_F(DictionaryCaseSensitiveTest, KeyQueriesByText) {
    using Query = std::vector<Variant> (DictionaryCaseSensitive::*)(const fw::Text&) const;
    struct Case {
        const char* name;
        Query query;
        fw::Text search;
        std::vector<std::string> keys;
    };
    const std::vector<std::string> all = {"abc", "ABC", "<7>", "xAbCx"};
    const std::vector<Case> cases = {
        {"ends with, case-blind", &DictionaryCaseSensitive::KeysThatEndWith, "C", {"abc", "ABC"}},
        {"ends with, bytes", &DictionaryCaseSensitive::KeysThatEndWithB, "C", {"ABC"}},
        {"ends with, longer than every key", &DictionaryCaseSensitive::KeysThatEndWith, "zzzzzzabc", {}},
        {"starts with, case-blind", &DictionaryCaseSensitive::KeysThatStartWith, "Ab", {"abc", "ABC"}},
        {"starts with, bytes", &DictionaryCaseSensitive::KeysThatStartWithB, "ab", {"abc"}},
        {"contains, case-blind", &DictionaryCaseSensitive::KeysThatContain, "BC", {"abc", "ABC", "xAbCx"}},
        {"contains, bytes", &DictionaryCaseSensitive::KeysThatContainB, "AbC", {"xAbCx"}},
        {"contains, nowhere", &DictionaryCaseSensitive::KeysThatContain, "q", {}},
        {"empty search, case-blind", &DictionaryCaseSensitive::KeysThatContain, "", all},
        {"empty search, bytes", &DictionaryCaseSensitive::KeysThatStartWithB, "", all},
        // The search text is compared in the dictionary's encoding.
        {"search text in UTF-16",
         &DictionaryCaseSensitive::KeysThatEndWithB,
         fw::Text::FromBytes(std::string("C\0", 2), TextEncoding::UTF16LE()),
         {"ABC"}},
    };
    const DictionaryPtr dictionary = MixedKeys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Spelled(((*dictionary).*c.query)(c.search)), c.keys);
    }
    const DictionaryPtr empty = Utf8Dictionary();
    EXPECT_TRUE(empty->KeysThatContain("a").empty());
}

TEST_F(DictionaryCaseSensitiveTest, KeyQueriesByRegularExpression) {
    struct Case {
        const char* name;
        fw::Text pattern;
        bool caseSensitive;
        bool greedy;
        bool matchEmpty;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"anchored, case-sensitive", "^a", true, true, true, {"abc"}},
        {"anchored, case-blind", "^a", false, true, true, {"abc", "ABC"}},
        {"not anchored to the whole key", "b", true, true, true, {"abc", "xAbCx"}},
        {"empty pattern gives every key", "", true, true, true, {"abc", "ABC", "<7>", "xAbCx"}},
        {"an empty match counts only when allowed", "z*", true, true, true, {"abc", "ABC", "xAbCx"}},
        {"empty matches skipped", "z*", true, true, false, {}},
        {"lazy quantifier still finds its match", "x.+?x", false, false, true, {"xAbCx"}},
    };
    const DictionaryPtr dictionary = MixedKeys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Spelled(dictionary->KeysThatMatchRegEx(c.pattern, c.caseSensitive, c.greedy, c.matchEmpty)), c.keys);
    }
    EXPECT_THROW(dictionary->KeysThatMatchRegEx("(", true, true, true), fw::RegExException);
}

TEST_F(DictionaryCaseSensitiveTest, KeysAsTexts) {
    const DictionaryPtr dictionary = Utf8Dictionary();
    dictionary->SetValue("x", 0);
    dictionary->SetValue(1, 0);
    EXPECT_EQ(Spelled(dictionary->KeysAsStringArray()), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(Spelled(DictionaryCaseSensitive::VariantArrayToStringArray({1, "a"}, "?")),
              (std::vector<std::string>{"?", "a"}));
    EXPECT_TRUE(DictionaryCaseSensitive::VariantArrayToStringArray({}, "?").empty());
}

TEST_F(DictionaryCaseSensitiveTest, DebugKeysEscapesLineBreaksAndListsOneKeyPerLine) {
    struct Case {
        const char* name;
        std::vector<Variant> keys;
        std::string listing;
    };
    const std::vector<Case> cases = {
        {"line feed", {"a\nb"}, "a\\nb"},
        {"carriage return and line feed", {"a\r\nb"}, "a\\r\\nb"},
        {"several keys, one not text", {"x", 2, "y"}, "x\n\ny"},
        {"no keys", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DictionaryPtr dictionary = Utf8Dictionary();
        for (const Variant& key : c.keys) dictionary->SetValue(key, 0);
        EXPECT_EQ(DictionaryCaseSensitiveInspector::DebugKeys(*dictionary).ToUTF8(), c.listing);
    }
}

TEST_F(DictionaryCaseSensitiveTest, CopiesAndDifference) {
    const DictionaryPtr dictionary = DictionaryCaseSensitive::New(Encoding(TextEncoding::UTF16BE()));
    dictionary->SetValue("k", 1);
    dictionary->SetValue("K", 2);

    // A framework dictionary merges the case variants: the last one's value.
    const std::shared_ptr<fw::Dictionary> plain = dictionary->CloneAsDictionary();
    EXPECT_EQ(plain->Count(), 1);
    EXPECT_EQ(plain->Value("k").Int32Value(), 2);

    // A clone keeps encoding and stored forms and goes its own way.
    const DictionaryPtr clone = dictionary->Clone();
    EXPECT_EQ(Raw(*clone), Raw(*dictionary));
    clone->SetValue("new", 3);
    clone->Remove("k");
    EXPECT_EQ(Spelled(dictionary->Keys()), (std::vector<std::string>{"k", "K"}));
    EXPECT_EQ(Spelled(clone->Keys()), (std::vector<std::string>{"K", "new"}));
    EXPECT_EQ(clone->Key(0).TextValue().Encoding(), TextEncoding::UTF16BE());

    // Against a case-blind dictionary both variants count as present.
    const auto caseBlind = std::make_shared<fw::Dictionary>();
    caseBlind->SetValue("KEY", 0);
    const DictionaryPtr own = Utf8Dictionary();
    own->SetValue("key", 1);
    own->SetValue("other", 2);
    const DictionaryPtr missing = own->ItemsNotIn(caseBlind);
    EXPECT_EQ(Spelled(missing->Keys()), std::vector<std::string>{"other"});
    EXPECT_EQ(missing->Value("other").Int32Value(), 2);
    // Against a case-sensitive one, only the exact key.
    const DictionaryPtr exact = Utf8Dictionary();
    exact->SetValue("KEY", 0);
    EXPECT_EQ(Spelled(own->ItemsNotIn(exact)->Keys()), (std::vector<std::string>{"key", "other"}));

    EXPECT_EQ(Utf8Dictionary()->ItemsNotIn(nullptr)->Count(), 0) << "nothing to test, so no error";
    EXPECT_THROW(own->ItemsNotIn(nullptr), fw::NilObjectException);
}

TEST_F(DictionaryCaseSensitiveTest, AssignmentFromDictionaries) {
    const auto plain = std::make_shared<fw::Dictionary>();
    plain->SetValue("Key", 1);
    plain->SetValue(9, 2);

    const DictionaryPtr fromPlain = DictionaryCaseSensitive::New(plain, Encoding());
    EXPECT_EQ(Spelled(fromPlain->Keys()), (std::vector<std::string>{"Key", "<9>"}));
    EXPECT_EQ(Raw(*DictionaryCaseSensitive::FromDictionary(plain, Encoding())), Raw(*fromPlain));

    // Keys read back as the same text, whatever encoding either side spells
    // them in; a value is shared, not copied.
    const auto shared = std::make_shared<fw::Dictionary>();
    struct Case {
        const char* name;
        Encoding source;
        Encoding target;
    };
    const std::vector<Case> cases = {
        {"same encoding", TextEncoding::UTF8(), TextEncoding::UTF8()},
        {"UTF-16 into UTF-8", TextEncoding::UTF16LE(), TextEncoding::UTF8()},
        {"UTF-8 into Latin-1", TextEncoding::UTF8(), TextEncoding::ISOLatin1()},
        {"Mac Roman into UTF-16", TextEncoding::MacRoman(), TextEncoding::UTF16BE()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DictionaryPtr source = DictionaryCaseSensitive::New(c.source);
        source->SetValue("\xC3\x84pfel", 1);  // "Äpfel"
        source->SetValue("\xC3\xA4pfel", Variant(shared));
        source->SetValue(4, 4);
        const DictionaryPtr target = DictionaryCaseSensitive::New(c.target);
        target->SetValue("kept", 0);
        target->AssignDictionary(source);
        EXPECT_EQ(Spelled(target->Keys()),
                  (std::vector<std::string>{"kept", "\xC3\x84pfel", "\xC3\xA4pfel", "<4>"}));
        EXPECT_EQ(target->Value("\xC3\x84pfel").Int32Value(), 1);
        EXPECT_EQ(target->Value("\xC3\xA4pfel").ObjectValue(), shared);
        EXPECT_EQ(target->Key(1).TextValue().Encoding(), c.target);
    }

    const DictionaryPtr target = Utf8Dictionary();
    EXPECT_THROW(target->AssignDictionary(nullptr), fw::NilObjectException);
    try {
        DictionaryCaseSensitive::New(std::shared_ptr<fw::Dictionary>(), Encoding(TextEncoding::UTF16LE()));
        ADD_FAILURE() << "no error";
    } catch (const fw::NilObjectException&) {
    }
}

TEST_F(DictionaryCaseSensitiveTest, EveryInstanceHasAnEncoding) {
    // Made by the plain constructor alone, it spells keys in UTF-8.
    DictionaryCaseSensitive plain;
    plain.SetValue("Ab", 1);
    EXPECT_EQ(Raw(plain), std::vector<std::string>{"4162"});
    EXPECT_EQ(plain.Key(0).TextValue().Encoding(), TextEncoding::UTF8());
}

}  // namespace
