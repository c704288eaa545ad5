/*
 * Keeps dictionary entries in a vector in insertion order, with a hash multimap from key hash to
 * entry position for lookups. Find hashes the key with KeyHash, walks the entries whose hash
 * matches and confirms each with KeysEqual. SetValue, Value, Lookup, HasKey and Remove are all
 * built on it. KeyHash and KeysEqual must agree: any two keys that KeysEqual accepts must get the
 * same hash, or Find would miss them. Remove renumbers the index so that every position in it
 * still matches the vector.
 */
#include "cfobjects/framework/Dictionary.h"

#include <cmath>
#include <functional>
#include <string>

#include "cfobjects/framework/KeyNotFoundException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/framework/TextCodec.h"

namespace fw {

namespace {

// Folds `value` into `seed`, so the hash depends on both the variant's kind and its content.
std::size_t Mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

Dictionary::Dictionary() = default;

Dictionary::Dictionary(const std::vector<std::shared_ptr<Pair>>& pairs) {
    for (const auto& pair : pairs) {
        if (!pair) throw NilObjectException("A pair given to the dictionary is nil.");
        // Each pair is checked for nil before it is used, so pairs before a nil one are already
        // stored when the exception leaves the constructor.
        Dictionary::SetValue(pair->Left(), pair->Right());
    }
}

Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> pairs) {
    for (const auto& pair : pairs) Dictionary::SetValue(pair.first, pair.second);
}

Dictionary::~Dictionary() = default;

std::size_t Dictionary::KeyHash(const Variant& key) {
    const auto& v = key.mValue;
    // The hash starts from the variant's kind, so keys of different kinds tend to spread apart;
    // KeysEqual still settles equality.
    std::size_t h = v.index();
    if (auto p = std::get_if<std::int32_t>(&v)) return Mix(h, std::hash<std::int32_t>{}(*p));
    if (auto p = std::get_if<std::int64_t>(&v)) return Mix(h, std::hash<std::int64_t>{}(*p));
    if (auto p = std::get_if<bool>(&v)) return Mix(h, *p ? 1 : 0);
    if (auto p = std::get_if<double>(&v)) {
        // Every NaN hashes alike, and -0 is mapped to 0 before hashing, matching KeysEqual, where
        // NaN equals NaN and -0 == 0.
        if (std::isnan(*p)) return Mix(h, 0x7ff8);
        return Mix(h, std::hash<double>{}(*p == 0.0 ? 0.0 : *p));
    }
    if (auto p = std::get_if<Text>(&v)) {
        // The text is decoded to code points and each one folded, so text in a different encoding
        // or case gets the same hash that EqualsIgnoringCase needs for equal keys.
        std::u32string folded = TextCodec::DecodeToString(p->Bytes(), p->Encoding());
        for (char32_t& c : folded) c = TextCodec::Fold(c);
        return Mix(h, std::hash<std::u32string>{}(folded));
    }
    return std::visit(
        [h](const auto& value) -> std::size_t {
            // Alternatives that have get() are hashed by the address they hold, which gives
            // identity semantics; any other remaining kind, such as nil, hashes by its kind alone.
            if constexpr (requires { value.get(); })
                return Mix(h, std::hash<const void*>{}(static_cast<const void*>(value.get())));
            return h;
        },
        v);
}

bool Dictionary::KeysEqual(const Variant& a, const Variant& b) {
    // Keys of different kinds are rejected first, so every std::get below reads the same
    // alternative as `a` and cannot throw.
    if (a.mValue.index() != b.mValue.index()) return false;
    if (auto p = std::get_if<Text>(&a.mValue)) return p->EqualsIgnoringCase(std::get<Text>(b.mValue));
    if (auto p = std::get_if<double>(&a.mValue)) {
        const double q = std::get<double>(b.mValue);
        return *p == q || (std::isnan(*p) && std::isnan(q));
    }
    return std::visit(
        [&b](const auto& value) -> bool {
            using V = std::decay_t<decltype(value)>;
            // Any two nil keys are equal; the remaining kinds use their own operator==, which for
            // shared pointers compares addresses.
            if constexpr (std::is_same_v<V, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<V, Text>)
                return false;  // handled above
            else
                return value == std::get<V>(b.mValue);
        },
        a.mValue);
}

// Returns the entry's position in mEntries, or -1 when no entry in the key's hash bucket is equal
// to the key.
std::ptrdiff_t Dictionary::Find(const Variant& key) const {
    auto [first, last] = mIndex.equal_range(KeyHash(key));
    for (auto it = first; it != last; ++it)
        if (KeysEqual(mEntries[it->second].key, key)) return static_cast<std::ptrdiff_t>(it->second);
    return -1;
}

std::int64_t Dictionary::Count() const { return static_cast<std::int64_t>(mEntries.size()); }

void Dictionary::Clear() {
    mEntries.clear();
    mIndex.clear();
}

bool Dictionary::HasKey(const Variant& key) const { return Find(key) >= 0; }

Variant Dictionary::Key(std::int64_t index) const {
    if (index < 0 || index >= Count())
        throw OutOfBoundsException("The dictionary has no key at index " + std::to_string(index) + ".");
    return mEntries[static_cast<std::size_t>(index)].key;
}

std::vector<Variant> Dictionary::Keys() const {
    std::vector<Variant> keys;
    keys.reserve(mEntries.size());
    for (const auto& entry : mEntries) keys.push_back(entry.key);
    return keys;
}

std::vector<Variant> Dictionary::Values() const {
    std::vector<Variant> values;
    values.reserve(mEntries.size());
    for (const auto& entry : mEntries) values.push_back(entry.value);
    return values;
}

Variant Dictionary::Lookup(const Variant& key, const Variant& defaultValue) const {
    const auto at = Find(key);
    return at < 0 ? defaultValue : mEntries[static_cast<std::size_t>(at)].value;
}

void Dictionary::Remove(const Variant& key) {
    const auto at = Find(key);
    if (at < 0) throw KeyNotFoundException("The dictionary has no such key.");
    const auto pos = static_cast<std::size_t>(at);
    // Erasing moves every later entry down by one place, so the index entry for `pos` is dropped
    // and every larger position is decremented. For example, removing position 1 out of 0, 1, 2
    // turns index value 2 into 1. This walks the whole index each time.
    mEntries.erase(mEntries.begin() + at);
    for (auto it = mIndex.begin(); it != mIndex.end();) {
        if (it->second == pos) {
            it = mIndex.erase(it);
            continue;
        }
        if (it->second > pos) --it->second;
        ++it;
    }
}

Variant Dictionary::Value(const Variant& key) const {
    const auto at = Find(key);
    if (at < 0) throw KeyNotFoundException("The dictionary has no such key.");
    return mEntries[static_cast<std::size_t>(at)].value;
}

void Dictionary::SetValue(const Variant& key, const Variant& value) {
    const auto at = Find(key);
    if (at >= 0) {
        // The stored key is left as it was; only the value changes, so text keeps the case it was
        // first stored with.
        mEntries[static_cast<std::size_t>(at)].value = value;
        return;
    }
    // The position is recorded before push_back, so mEntries.size() is exactly the index the new
    // entry will occupy.
    mIndex.emplace(KeyHash(key), mEntries.size());
    mEntries.push_back({key, value});
}

}  // namespace fw
