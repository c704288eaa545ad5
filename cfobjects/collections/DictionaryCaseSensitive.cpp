/*
 * Keeps text keys distinct by letter case on top of a case-blind fw::Dictionary. Each keyed base
 * call sends its key through pEncodeKey on the way in, and reported keys come back through
 * pDecodeKey. The ...StringKey forms encode directly without a type test. The Raw forms skip
 * encoding altogether, and Clone and pAssignCSDictionary use them to copy stored forms between
 * dictionaries of one encoding. The key queries fetch decoded keys and filter them in place
 * through the one KeysThat template.
 */
#include "cfobjects/collections/DictionaryCaseSensitive.h"

#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/RegEx.h"
#include "cfobjects/framework/RuntimeException.h"

namespace NativeSubclass {

namespace {

// Raised before anything is stored when the key and value arrays differ in
// length.
template <class Key>
void RequireSameSize(const std::vector<Key>& keys, const std::vector<fw::Variant>& values) {
    if (keys.size() != values.size())
        throw fw::RuntimeException("The key and value arrays must be of the same size.");
}

}  // namespace

DictionaryCaseSensitive::DictionaryCaseSensitive() = default;

DictionaryCaseSensitive::~DictionaryCaseSensitive() = default;

bool DictionaryCaseSensitive::HasKey(const fw::Variant& key) const {
    // Example in UTF-8: "Ab" is stored as "4162" and "aB" as "6142". The base's case-blind
    // comparison therefore sees two different texts, and HasKey("aB") is false when only "Ab" was
    // set.
    return Dictionary::HasKey(pEncodeKey(key));
}

fw::Variant DictionaryCaseSensitive::Key(std::int64_t index) const {
    return pDecodeKey(Dictionary::Key(index));
}

std::vector<fw::Variant> DictionaryCaseSensitive::Keys() const {
    std::vector<fw::Variant> keys = Dictionary::Keys();
    // Decodes in place; keys that are not text pass through unchanged.
    for (fw::Variant& key : keys) key = pDecodeKey(key);
    return keys;
}

fw::Variant DictionaryCaseSensitive::Lookup(const fw::Variant& key, const fw::Variant& defaultValue) const {
    return Dictionary::Lookup(pEncodeKey(key), defaultValue);
}

void DictionaryCaseSensitive::Remove(const fw::Variant& key) {
    Dictionary::Remove(pEncodeKey(key));
}

fw::Variant DictionaryCaseSensitive::Value(const fw::Variant& key) const {
    return Dictionary::Value(pEncodeKey(key));
}

void DictionaryCaseSensitive::SetValue(const fw::Variant& key, const fw::Variant& value) {
    Dictionary::SetValue(pEncodeKey(key), value);
}

void DictionaryCaseSensitive::AssignArrays(const std::vector<fw::Text>& keys, const std::vector<fw::Variant>& values) {
    RequireSameSize(keys, values);
    // Every element is treated as text and encoded directly, with no Variant type test.
    for (std::size_t i = 0; i < keys.size(); ++i) Dictionary::SetValue(fw::Variant(pEncodeStringKey(keys[i])), values[i]);
}

void DictionaryCaseSensitive::AssignArrays(const std::vector<fw::Variant>& keys,
                                           const std::vector<fw::Variant>& values) {
    RequireSameSize(keys, values);
    // Each key goes through pEncodeKey, so keys that are not text are stored unchanged.
    for (std::size_t i = 0; i < keys.size(); ++i) Dictionary::SetValue(pEncodeKey(keys[i]), values[i]);
}

void DictionaryCaseSensitive::AssignDictionary(const std::shared_ptr<fw::Dictionary>& other) {
    if (!other) throw fw::NilObjectException("The dictionary to assign is nil.");
    const auto* caseSensitive = dynamic_cast<const DictionaryCaseSensitive*>(other.get());
    // Stored forms mean the same keys only when they spell the same encoding;
    // otherwise the keys go through their text.
    if (caseSensitive && caseSensitive->zEncoding == zEncoding) {
        pAssignCSDictionary(*caseSensitive);
        return;
    }
    // Keys() of another DictionaryCaseSensitive are decoded with its own encoding, and
    // AssignArrays then spells them again in this zEncoding. A plain dictionary's keys pass as
    // they are.
    AssignArrays(other->Keys(), other->Values());
}

void DictionaryCaseSensitive::AssignPairs(const std::vector<std::shared_ptr<fw::Pair>>& pairs) {
    for (const std::shared_ptr<fw::Pair>& pair : pairs) {
        if (!pair) throw fw::NilObjectException("A pair to assign is nil.");
        // Goes through this class's SetValue rather than the base's, so the left side is encoded.
        SetValue(pair->Left(), pair->Right());
    }
}

void DictionaryCaseSensitive::AssignPairs(std::initializer_list<std::shared_ptr<fw::Pair>> pairs) {
    AssignPairs(std::vector<std::shared_ptr<fw::Pair>>(pairs));
}

std::shared_ptr<DictionaryCaseSensitive> DictionaryCaseSensitive::Clone() const {
    // The clone gets the same encoding, so it decodes the copied stored forms the same way.
    auto clone = New(std::optional<fw::TextEncoding>(zEncoding));
    const std::vector<fw::Variant> storedKeys = Dictionary::Keys();
    if (storedKeys.empty()) return clone;
    const std::vector<fw::Variant> values = Values();
    // The raw keys and Values() come in one entry order, so index i pairs them. SetRawValue keeps
    // the hex spelling as it is, with no decode and re-encode.
    for (std::size_t i = 0; i < storedKeys.size(); ++i) clone->SetRawValue(storedKeys[i], values[i]);
    return clone;
}

std::shared_ptr<fw::Dictionary> DictionaryCaseSensitive::CloneAsDictionary() const {
    auto result = std::make_shared<fw::Dictionary>();
    const std::vector<fw::Variant> keys = Keys();
    if (keys.empty()) return result;
    const std::vector<fw::Variant> values = Values();
    for (std::size_t i = 0; i < keys.size(); ++i) result->SetValue(keys[i], values[i]);
    return result;
}

void DictionaryCaseSensitive::Constructor(const std::shared_ptr<fw::Dictionary>& dictionary,
                                          const std::optional<fw::TextEncoding>& encoding) {
    Constructor(encoding);
    AssignDictionary(dictionary);
}

void DictionaryCaseSensitive::Constructor(const std::optional<fw::TextEncoding>& encoding) {
    // Clears before switching encoding, so no stored form spelled in an earlier encoding is left
    // to be decoded with the new one.
    Dictionary::Clear();
    zEncoding = encoding.value_or(fw::TextEncoding::UTF8());
}

bool DictionaryCaseSensitive::HasKeyStringKey(const fw::Text& key) const {
    return Dictionary::HasKey(fw::Variant(pEncodeStringKey(key)));
}

std::shared_ptr<DictionaryCaseSensitive> DictionaryCaseSensitive::ItemsNotIn(
    const std::shared_ptr<fw::Dictionary>& other) const {
    auto result = New(std::optional<fw::TextEncoding>(zEncoding));
    for (const fw::Variant& key : Keys()) {
        if (!other) throw fw::NilObjectException("The dictionary to compare with is nil.");
        // Value(key) encodes the decoded key again to find the entry, and the result, which has
        // the same encoding, encodes it once more on storing.
        if (!other->HasKey(key)) result->SetValue(key, Value(key));
    }
    return result;
}

std::vector<fw::Text> DictionaryCaseSensitive::KeysAsStringArray() const {
    return VariantArrayToStringArray(Keys(), fw::Text());
}

template <class Test>
std::vector<fw::Variant> DictionaryCaseSensitive::KeysThat(const fw::Text& search, Test&& test) const {
    std::vector<fw::Variant> keys = Keys();
    // This early return skips the filter, which is why keys that are not text come back here too.
    if (search.IsEmpty() || keys.empty()) return keys;
    // Converted to zEncoding, so byte lengths and byte comparisons line up with the decoded keys,
    // which carry that encoding.
    const fw::Text wanted = search.ConvertTo(zEncoding);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].Type() != fw::Variant::kTypeText) continue;
        // Compacts in place: kept never passes i, so each kept key moves down over a dropped one,
        // and the resize below cuts off the tail. Example: keys "Alpha", "beta" and 42 with
        // KeysThatStartWith("AL"). "Al" equals "AL" ignoring case, "be" does not, and 42 is
        // skipped, so the result is ["Alpha"].
        if (test(keys[i].TextValue(), wanted)) keys[kept++] = keys[i];
    }
    keys.resize(kept);
    return keys;
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatContain(const fw::Text& search) const {
    // Any find result other than 0 counts as containing the search text.
    return KeysThat(search, [](const fw::Text& key, const fw::Text& s) { return key.FindIgnoringCase(s) != 0; });
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatContainB(const fw::Text& search) const {
    return KeysThat(search, [](const fw::Text& key, const fw::Text& s) { return key.FindBytes(s) != 0; });
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatEndWith(const fw::Text& search) const {
    return KeysThat(search, [](const fw::Text& key, const fw::Text& s) {
        // Compares the key's last s.ByteLength() bytes ignoring case. For example, search "TXT"
        // against key "a.txt" compares "txt" and keeps the key.
        return key.RightBytes(s.ByteLength()).EqualsIgnoringCase(s);
    });
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatEndWithB(const fw::Text& search) const {
    return KeysThat(search, [](const fw::Text& key, const fw::Text& s) {
        return key.RightBytes(s.ByteLength()).CompareBytes(s) == 0;
    });
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatMatchRegEx(const fw::Text& pattern, bool caseSensitive,
                                                                     bool greedy, bool matchEmpty) const {
    std::vector<fw::Variant> keys = Keys();
    if (pattern.IsEmpty() || keys.empty()) return keys;
    fw::RegEx engine;
    // The pattern and each key are both converted to UTF-8, so the engine sees one encoding
    // whatever zEncoding is.
    engine.SetSearchPattern(pattern.ConvertTo(fw::TextEncoding::UTF8()));
    engine.SetCaseSensitive(caseSensitive);
    engine.SetGreedy(greedy);
    engine.SetMatchEmpty(matchEmpty);
    std::vector<fw::Variant> result;
    result.reserve(keys.size());
    for (const fw::Variant& key : keys) {
        if (key.Type() != fw::Variant::kTypeText) continue;
        const auto match = engine.Search(key.TextValue().ConvertTo(fw::TextEncoding::UTF8()));
        // A key counts only when Search returns a match with a sub-expression count other than
        // zero.
        if (match && match->SubExpressionCount() != 0) result.push_back(key);
    }
    return result;
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatStartWith(const fw::Text& search) const {
    return KeysThat(search, [](const fw::Text& key, const fw::Text& s) {
        return key.LeftBytes(s.ByteLength()).EqualsIgnoringCase(s);
    });
}

std::vector<fw::Variant> DictionaryCaseSensitive::KeysThatStartWithB(const fw::Text& search) const {
    return KeysThat(search, [](const fw::Text& key, const fw::Text& s) {
        return key.LeftBytes(s.ByteLength()).CompareBytes(s) == 0;
    });
}

fw::Variant DictionaryCaseSensitive::LookupStringKey(const fw::Text& key, const fw::Variant& defaultValue) const {
    return Dictionary::Lookup(fw::Variant(pEncodeStringKey(key)), defaultValue);
}

fw::Variant DictionaryCaseSensitive::pDecodeKey(const fw::Variant& key) const {
    if (key.Type() != fw::Variant::kTypeText) return key;
    // The hex digits give back the bytes that pEncodeStringKey wrote in zEncoding, so zEncoding is
    // the label that reads them as text again.
    return fw::Variant(fw::Text::FromHex(key.TextValue()).DefineEncoding(zEncoding));
}

fw::Variant DictionaryCaseSensitive::pEncodeKey(const fw::Variant& key) const {
    if (key.Type() != fw::Variant::kTypeText) return key;
    return fw::Variant(pEncodeStringKey(key.TextValue()));
}

fw::Text DictionaryCaseSensitive::pEncodeStringKey(const fw::Text& key) const {
    // Converting first makes the spelling depend on the encoding: the same text gives different
    // stored forms under different encodings. This is why AssignDictionary copies stored forms
    // only when the encodings match.
    return key.ConvertTo(zEncoding).ToHex();
}

fw::Variant DictionaryCaseSensitive::RawKey(std::int64_t index) const {
    return Dictionary::Key(index);
}

std::vector<fw::Variant> DictionaryCaseSensitive::RawKeys() const {
    return Dictionary::Keys();
}

fw::Variant DictionaryCaseSensitive::RawValue(const fw::Variant& storedKey) const {
    return Dictionary::Value(storedKey);
}

void DictionaryCaseSensitive::SetRawValue(const fw::Variant& storedKey, const fw::Variant& value) {
    Dictionary::SetValue(storedKey, value);
}

void DictionaryCaseSensitive::RemoveStringKey(const fw::Text& key) {
    Dictionary::Remove(fw::Variant(pEncodeStringKey(key)));
}

fw::Variant DictionaryCaseSensitive::ValueStringKey(const fw::Text& key) const {
    return Dictionary::Value(fw::Variant(pEncodeStringKey(key)));
}

void DictionaryCaseSensitive::SetValueStringKey(const fw::Text& key, const fw::Variant& value) {
    Dictionary::SetValue(fw::Variant(pEncodeStringKey(key)), value);
}

std::shared_ptr<DictionaryCaseSensitive> DictionaryCaseSensitive::FromDictionary(
    const std::shared_ptr<fw::Dictionary>& dictionary, const std::optional<fw::TextEncoding>& encoding) {
    return New(dictionary, encoding);
}

std::vector<fw::Text> DictionaryCaseSensitive::VariantArrayToStringArray(const std::vector<fw::Variant>& values,
                                                                         const fw::Text& substitute) {
    std::vector<fw::Text> texts;
    texts.reserve(values.size());
    for (const fw::Variant& value : values)
        texts.push_back(value.Type() == fw::Variant::kTypeText ? value.TextValue() : substitute);
    return texts;
}

void DictionaryCaseSensitive::pAssignCSDictionary(const DictionaryCaseSensitive& other) {
    const std::vector<fw::Variant> storedKeys = other.RawKeys();
    const std::vector<fw::Variant> values = other.Values();
    // RawKeys and Values share the entry order, and the base's SetValue stores each stored form as
    // it is, without encoding it again.
    for (std::size_t i = 0; i < storedKeys.size(); ++i) Dictionary::SetValue(storedKeys[i], values[i]);
}

fw::Text DictionaryCaseSensitive::DebugKeys() const {
    std::vector<fw::Text> lines = KeysAsStringArray();
    // Escaping line breaks keeps each key on exactly one line of the joined text.
    for (fw::Text& line : lines) line = line.ReplaceAll("\n", "\\n").ReplaceAll("\r", "\\r");
    return fw::Text::Join(lines, fw::Text::EndOfLine());
}

}  // namespace NativeSubclass
