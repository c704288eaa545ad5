#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/framework/Pair.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/TextEncoding.h"
#include "cfobjects/framework/Variant.h"

namespace NativeSubclass {

/// A framework dictionary in which text keys that differ only in letter case
/// are distinct entries.
///
/// The base compares text keys ignoring case, so no text key reaches it as
/// it is: a text key is stored as the hexadecimal digits (upper case, two per
/// byte, no separators) of its bytes in zEncoding, and is decoded back into
/// text labelled with zEncoding wherever keys are reported. Keys of every
/// other kind and all values are stored unchanged. Every text key found in
/// the store is taken to be such a hexadecimal text: keys placed through the
/// raw operations must follow that rule to be read back.
///
/// Made by New(encoding) or New(dictionary, encoding): the plain C++
/// constructor gives an empty dictionary spelling its keys in UTF-8, and the
/// virtual Constructor(...) then does the work, so that a subclass's
/// overrides take part. The base's construction from a list of pairs is not
/// offered: it would store text keys unencoded (AssignPairs does the same
/// job).
class DictionaryCaseSensitive : public fw::Dictionary {
public:
    /// An empty dictionary whose keys are spelled in UTF-8.
    DictionaryCaseSensitive();
    ~DictionaryCaseSensitive() override;

    /// A new T made by its plain constructor and then by its virtual
    /// Constructor(args...).
    template <class T = DictionaryCaseSensitive, class... Args>
    static std::shared_ptr<T> New(Args&&... args) {
        auto dictionary = std::make_shared<T>();
        dictionary->Constructor(std::forward<Args>(args)...);
        return dictionary;
    }

    // The base's operations that map their keys, in the base's order.

    bool HasKey(const fw::Variant& key) const override;
    /// The key at that index of the entry order, decoded.
    /// fw::OutOfBoundsException outside 0 .. Count() - 1.
    fw::Variant Key(std::int64_t index) const override;
    /// Every key, decoded, in the entry order of Values().
    std::vector<fw::Variant> Keys() const override;
    fw::Variant Lookup(const fw::Variant& key, const fw::Variant& defaultValue) const override;
    /// fw::KeyNotFoundException when the key is missing.
    void Remove(const fw::Variant& key) override;
    /// fw::KeyNotFoundException when the key is missing.
    fw::Variant Value(const fw::Variant& key) const override;
    void SetValue(const fw::Variant& key, const fw::Variant& value) override;

    // The class's own operations.

    /// Stores values(i) under keys(i), for every i in ascending order;
    /// entries already present stay, an equal key gets the new value.
    /// fw::RuntimeException "The key and value arrays must be of the same
    /// size." when the lengths differ, before anything is stored.
    virtual void AssignArrays(const std::vector<fw::Text>& keys, const std::vector<fw::Variant>& values);
    virtual void AssignArrays(const std::vector<fw::Variant>& keys, const std::vector<fw::Variant>& values);
    /// Stores every entry of the other dictionary. fw::NilObjectException for
    /// nil. From a DictionaryCaseSensitive of the same encoding the stored
    /// forms are copied as they are; from one of another encoding its keys
    /// are decoded and encoded again, so that they read back as the same
    /// text.
    virtual void AssignDictionary(const std::shared_ptr<fw::Dictionary>& other);
    /// Stores each pair (left: key, right: value) in order.
    /// fw::NilObjectException for a nil pair; the pairs before it stay.
    virtual void AssignPairs(const std::vector<std::shared_ptr<fw::Pair>>& pairs);
    virtual void AssignPairs(std::initializer_list<std::shared_ptr<fw::Pair>> pairs);
    /// An independent copy with the same encoding and stored forms.
    virtual std::shared_ptr<DictionaryCaseSensitive> Clone() const;
    /// A plain framework dictionary of the decoded keys and the values. Text
    /// keys that differ only in case fall into one entry there, holding the
    /// value of the last of them in key order.
    virtual std::shared_ptr<fw::Dictionary> CloneAsDictionary() const;
    /// Constructor(encoding), then AssignDictionary(dictionary).
    /// fw::NilObjectException for a nil dictionary (the encoding is set).
    virtual void Constructor(const std::shared_ptr<fw::Dictionary>& dictionary,
                             const std::optional<fw::TextEncoding>& encoding);
    /// Empty, spelling keys in the encoding (UTF-8 when none is given).
    virtual void Constructor(const std::optional<fw::TextEncoding>& encoding);
    virtual bool HasKeyStringKey(const fw::Text& key) const;
    /// A new dictionary (of this encoding) of the entries whose keys the
    /// other dictionary does not have, by the other's own HasKey.
    /// fw::NilObjectException for nil as soon as a key is to be tested.
    virtual std::shared_ptr<DictionaryCaseSensitive> ItemsNotIn(const std::shared_ptr<fw::Dictionary>& other) const;
    /// The decoded keys as texts; a key of another kind gives the empty text.
    virtual std::vector<fw::Text> KeysAsStringArray() const;

    // Key queries: the decoded text keys that pass a test against the search
    // text (converted to zEncoding), in key order; the forms ending in B
    // compare bytes, the others ignore case. The prefix and suffix tests cut
    // the key by the byte length of the search text. An empty search text
    // (or pattern) or an empty dictionary gives every key, of any kind.

    virtual std::vector<fw::Variant> KeysThatContain(const fw::Text& search) const;
    virtual std::vector<fw::Variant> KeysThatContainB(const fw::Text& search) const;
    virtual std::vector<fw::Variant> KeysThatEndWith(const fw::Text& search) const;
    virtual std::vector<fw::Variant> KeysThatEndWithB(const fw::Text& search) const;
    /// The text keys in which the pattern (UTF-8) finds a match, searched
    /// from their start. Errors of the pattern pass through.
    virtual std::vector<fw::Variant> KeysThatMatchRegEx(const fw::Text& pattern, bool caseSensitive, bool greedy,
                                                       bool matchEmpty) const;
    virtual std::vector<fw::Variant> KeysThatStartWith(const fw::Text& search) const;
    virtual std::vector<fw::Variant> KeysThatStartWithB(const fw::Text& search) const;

    virtual fw::Variant LookupStringKey(const fw::Text& key, const fw::Variant& defaultValue) const;

protected:
    /// The stored form back into a key: a text is decoded from hexadecimal
    /// and labelled zEncoding (fw::RuntimeException when it is no
    /// hexadecimal text); any other key unchanged.
    virtual fw::Variant pDecodeKey(const fw::Variant& key) const;
    /// The stored form of a key: a text key through pEncodeStringKey, any
    /// other unchanged.
    virtual fw::Variant pEncodeKey(const fw::Variant& key) const;
    /// The text converted to zEncoding, as hexadecimal digits.
    virtual fw::Text pEncodeStringKey(const fw::Text& key) const;

public:
    /// The stored form at the index. fw::OutOfBoundsException outside
    /// 0 .. Count() - 1.
    virtual fw::Variant RawKey(std::int64_t index) const;
    /// The stored forms, in entry order.
    virtual std::vector<fw::Variant> RawKeys() const;
    /// The value under a stored form. fw::KeyNotFoundException when missing.
    virtual fw::Variant RawValue(const fw::Variant& storedKey) const;
    virtual void SetRawValue(const fw::Variant& storedKey, const fw::Variant& value);
    /// fw::KeyNotFoundException when the key is missing.
    virtual void RemoveStringKey(const fw::Text& key);
    /// fw::KeyNotFoundException when the key is missing.
    virtual fw::Variant ValueStringKey(const fw::Text& key) const;
    virtual void SetValueStringKey(const fw::Text& key, const fw::Variant& value);

    /// A new dictionary made with Constructor(dictionary, encoding).
    [[deprecated]] static std::shared_ptr<DictionaryCaseSensitive> FromDictionary(
        const std::shared_ptr<fw::Dictionary>& dictionary, const std::optional<fw::TextEncoding>& encoding);

    /// Element i is the text of values(i) when it holds text, otherwise the
    /// substitute.
    static std::vector<fw::Text> VariantArrayToStringArray(const std::vector<fw::Variant>& values,
                                                           const fw::Text& substitute);

protected:
    /// The encoding in which text keys are spelled before they are
    /// hex-encoded, and with which decoded keys are labelled.
    fw::TextEncoding zEncoding = fw::TextEncoding::UTF8();

private:
    friend struct DictionaryCaseSensitiveInspector;  // reads DebugKeys in tests

    /// Copies the other's stored forms as they are (same encoding only).
    void pAssignCSDictionary(const DictionaryCaseSensitive& other);
    /// The decoded keys, one per line, line feeds and carriage returns
    /// written as "\n" and "\r"; for inspection in a debugger.
    fw::Text DebugKeys() const;
    /// The keys that pass the test against the search text converted to
    /// zEncoding (see the key queries).
    template <class Test>
    std::vector<fw::Variant> KeysThat(const fw::Text& search, Test&& test) const;
};

}  // namespace NativeSubclass
