#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Pair.h"
#include "cfobjects/framework/Variant.h"

namespace fw {

/// The framework dictionary: variant keys and values, in one entry order
/// (the order in which keys were first set; removing a key keeps the order
/// of the others).
///
/// Key rules:
/// - text keys compare ignoring case (Text::EqualsIgnoringCase: characters,
///   not bytes, so the encodings may differ);
/// - keys of different kinds are never equal: the text "4162" is not the
///   integer 4162, and a 32-bit integer is not a 64-bit one;
/// - integers, doubles and Booleans compare by value (NaN equals NaN, -0
///   equals 0); date values, objects and arrays by identity;
/// - the nil variant is a key like any other.
///
/// Every operation is virtual so that a subclass can map keys before they
/// reach the store; a subclass calls Dictionary::Xxx for the stored form.
class Dictionary : public Object {
public:
    Dictionary();
    /// The pairs' left sides as keys and right sides as values, in order; a
    /// later pair with an equal key replaces the earlier value. A nil pair
    /// raises NilObjectException. The pairs are stored with this class's own
    /// SetValue (a subclass's override does not run during construction).
    explicit Dictionary(const std::vector<std::shared_ptr<Pair>>& pairs);
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> pairs);
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    ~Dictionary() override;

    virtual std::int64_t Count() const;
    virtual void Clear();
    virtual bool HasKey(const Variant& key) const;
    /// The key at `index` of the entry order; OutOfBoundsException outside
    /// 0 .. Count() - 1.
    virtual Variant Key(std::int64_t index) const;
    /// A new array of the keys, in entry order.
    virtual std::vector<Variant> Keys() const;
    /// A new array of the values, in the same order as Keys().
    virtual std::vector<Variant> Values() const;
    /// The value of the key, or `defaultValue` when the key is missing.
    virtual Variant Lookup(const Variant& key, const Variant& defaultValue) const;
    /// Removes the key's entry; KeyNotFoundException when it is missing.
    virtual void Remove(const Variant& key);
    /// The value of the key; KeyNotFoundException when it is missing.
    virtual Variant Value(const Variant& key) const;
    /// Sets the key's value: a new entry at the end, or, for a key already
    /// present, the value replaced in place (the stored key stays as it was
    /// first set).
    virtual void SetValue(const Variant& key, const Variant& value);

private:
    struct Entry {
        Variant key;
        Variant value;
    };
    static std::size_t KeyHash(const Variant& key);
    static bool KeysEqual(const Variant& a, const Variant& b);
    std::ptrdiff_t Find(const Variant& key) const;

    std::vector<Entry> mEntries;
    std::unordered_multimap<std::size_t, std::size_t> mIndex;  // key hash -> entry position
};

}  // namespace fw
