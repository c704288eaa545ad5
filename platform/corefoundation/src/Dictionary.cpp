// Dictionaries: key-value pairs in a hash table, held through the callbacks
// each dictionary was made with.
#include "DictionaryImpl.h"

#include "StringImpl.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace {

// The most room a capacity hint reserves ahead; more grows as pairs come.
constexpr CFIndex kMostReservedAhead = 1024;
// The fewest slots a table that holds anything has.
constexpr size_t kFewestSlots = 8;

// A null callbacks pointer becomes an all-null copy, which the table reads as plain pointers:
// nothing retained or released, keys hashed by address and equal only when they are the same
// pointer.
CFDictionaryKeyCallBacks copyOf(const CFDictionaryKeyCallBacks* callBacks) noexcept {
    return callBacks ? *callBacks : CFDictionaryKeyCallBacks{0, nullptr, nullptr, nullptr, nullptr, nullptr};
}

CFDictionaryValueCallBacks copyOf(const CFDictionaryValueCallBacks* callBacks) noexcept {
    return callBacks ? *callBacks : CFDictionaryValueCallBacks{0, nullptr, nullptr, nullptr, nullptr};
}

// Spreads the bits of a hash over the whole word: hash callbacks answer
// small or regular numbers (counts, addresses).
size_t spread(CFHashCode hash) noexcept {
    // Probing starts at `spread(hash) & mask`, which uses only the low bits, so the multiply and
    // shifts carry high bits of the hash down into them; without this, hashes that differ only in
    // high bits would all start at the same slot.
    uint64_t h = hash;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

const __CFDictionary* asDictionary(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFDictionary>(cf, tv::kDictionaryTypeID, function);
}

__CFDictionary* editableDictionary(CFTypeRef cf, const char* function) noexcept {
    return tv::editable<__CFDictionary>(cf, tv::kDictionaryTypeID, function);
}

}  // namespace

namespace tv {

DictionaryTable::DictionaryTable() noexcept : DictionaryTable(nullptr, nullptr, nullptr) {}

DictionaryTable::DictionaryTable(const CFDictionaryKeyCallBacks* keyCallBacks,
                                 const CFDictionaryValueCallBacks* valueCallBacks, CFAllocatorRef allocator) noexcept
    : keyCallBacks_(copyOf(keyCallBacks)), valueCallBacks_(copyOf(valueCallBacks)), allocator_(allocator) {}

DictionaryTable::~DictionaryTable() {
    releaseAll();
}

void DictionaryTable::swap(DictionaryTable& other) noexcept {
    std::swap(keyCallBacks_, other.keyCallBacks_);
    std::swap(valueCallBacks_, other.valueCallBacks_);
    std::swap(allocator_, other.allocator_);
    entries_.swap(other.entries_);
    slots_.swap(other.slots_);
    std::swap(count_, other.count_);
}

CFHashCode DictionaryTable::hashOf(const void* key) const {
    if (keyCallBacks_.hash) return keyCallBacks_.hash(key);
    // Addresses of aligned objects share their low bits, so they are shifted out: keys at 0x1000
    // and 0x1010 hash to 0x100 and 0x101 rather than both ending in zero bits.
    return static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(key) >> 4);
}

bool DictionaryTable::keysEqual(const void* stored, const void* key) const {
    // The pointer test comes first, so a key always equals itself and the equal callback runs only
    // for distinct pointers.
    return stored == key || (keyCallBacks_.equal && keyCallBacks_.equal(stored, key));
}

ptrdiff_t DictionaryTable::findEntry(const void* key, CFHashCode hash) const {
    // A table that was never given room has no slots at all, and every lookup fails.
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    // Linear probing. The loop has no bound of its own; it ends because rehash() and set() keep at
    // most half the slots in use, counting slots of removed entries, so an empty slot is always
    // reached.
    for (size_t i = spread(hash) & mask;; i = (i + 1) & mask) {
        const uint32_t slot = slots_[i];
        if (slot == kEmptySlot) return -1;
        const Entry& entry = entries_[slot];
        // The stored hash is compared before the equal callback, so the callback runs only for
        // keys whose hashes match exactly.
        if (entry.live && entry.hash == hash && keysEqual(entry.key, key)) return static_cast<ptrdiff_t>(slot);
    }
}

void DictionaryTable::rehash(size_t entries) {
    // At most half the slots in use, so that every probe ends at an empty one.
    if (entries >= kEmptySlot / 2) throw std::bad_alloc();
    // The smallest power of two of at least kFewestSlots that is at least twice the entries: 3
    // entries give 8 slots, 5 entries give 16.
    size_t size = kFewestSlots;
    while (size < entries * 2) size *= 2;

    // Room for every entry the slots take before the next rehash, so that
    // adding one never moves them all.
    std::vector<Entry> kept;
    // With 5 entries and 16 slots this reserves 8, the most entries set() allows before its next
    // rehash, so its reserve() of one more never reallocates until then.
    kept.reserve(std::max(entries, size / 2));
    std::vector<uint32_t> slots(size, kEmptySlot);
    // Only live entries are copied, in their order, so enumeration order survives and removed
    // entries are dropped; positions are renumbered from zero.
    for (const Entry& entry : entries_) {
        if (!entry.live) continue;
        for (size_t i = spread(entry.hash) & (size - 1);; i = (i + 1) & (size - 1)) {
            if (slots[i] == kEmptySlot) {
                slots[i] = static_cast<uint32_t>(kept.size());
                break;
            }
        }
        kept.push_back(entry);
    }
    // The new vectors replace the old ones only after everything that may throw has run, so a
    // failure leaves the table as it was.
    entries_.swap(kept);
    slots_.swap(slots);
}

void DictionaryTable::reserve(size_t count) {
    // Growing only: a count that already fits does nothing, and the max keeps the table from being
    // rebuilt for fewer pairs than it holds.
    if (count * 2 > slots_.size()) rehash(std::max(count, count_));
}

bool DictionaryTable::find(const void* key, const void** value) const {
    const ptrdiff_t at = findEntry(key, hashOf(key));
    if (at < 0) return false;
    if (value) *value = entries_[static_cast<size_t>(at)].value;
    return true;
}

// A scan of every entry, removed ones included, comparing with the value callbacks; it is not sped
// up by the slots.
bool DictionaryTable::containsValue(const void* value) const {
    for (const Entry& entry : entries_) {
        if (!entry.live) continue;
        if (entry.value == value || (valueCallBacks_.equal && valueCallBacks_.equal(entry.value, value))) return true;
    }
    return false;
}

void DictionaryTable::set(const void* key, const void* value) {
    const CFHashCode hash = hashOf(key);
    const ptrdiff_t at = findEntry(key, hash);
    // An equal key already present keeps the stored key; the key passed in is neither retained nor
    // stored.
    if (at >= 0) {
        // The new value is retained before the old one goes: they may be the same.
        Entry& entry = entries_[static_cast<size_t>(at)];
        const void* replaced = entry.value;
        entry.value = valueCallBacks_.retain ? valueCallBacks_.retain(allocator_, value) : value;
        if (valueCallBacks_.release) valueCallBacks_.release(allocator_, replaced);
        return;
    }
    // The room first, so that a failure retains nothing.
    if ((entries_.size() + 1) * 2 > slots_.size()) rehash(count_ + 1);
    // After this the push_back below cannot throw, so nothing can fail once the retains have run.
    entries_.reserve(entries_.size() + 1);

    Entry entry{key, value, hash, true};
    if (keyCallBacks_.retain) entry.key = keyCallBacks_.retain(allocator_, key);
    if (valueCallBacks_.retain) entry.value = valueCallBacks_.retain(allocator_, value);
    const size_t mask = slots_.size() - 1;
    // The key is known to be absent, so the probe only looks for the first empty slot.
    for (size_t i = spread(hash) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == kEmptySlot) {
            // The new entry's position is the current size, because it is pushed right after.
            slots_[i] = static_cast<uint32_t>(entries_.size());
            break;
        }
    }
    entries_.push_back(entry);
    ++count_;
}

void DictionaryTable::remove(const void* key) noexcept {
    // The lookup runs through guarded with -1 as its fallback value, and -1 is treated as an
    // absent key.
    const ptrdiff_t at = guarded<ptrdiff_t>(-1, [&] { return findEntry(key, hashOf(key)); });
    if (at < 0) return;
    Entry& entry = entries_[static_cast<size_t>(at)];
    // The entry stays in entries_ and its slot stays taken, so probes for other keys that passed
    // this slot still reach them.
    entry.live = false;
    --count_;
    // A copy, because clearing entries_ below would leave `entry` dangling.
    const Entry removed = entry;
    // When the last pair goes, removed entries are dropped at once and the slots emptied, keeping
    // their number, so a table that is emptied and refilled does not rehash each time.
    if (count_ == 0) {
        entries_.clear();
        std::fill(slots_.begin(), slots_.end(), kEmptySlot);
    }
    // The releases run after the table is updated, for the same reason as in releaseAll().
    if (keyCallBacks_.release) keyCallBacks_.release(allocator_, removed.key);
    if (valueCallBacks_.release) valueCallBacks_.release(allocator_, removed.value);
}

void DictionaryTable::removeAll() noexcept {
    releaseAll();
}

void DictionaryTable::releaseAll() noexcept {
    // The table is empty before any release runs: a release may free objects
    // that look at it.
    std::vector<Entry> entries;
    // The entries move out and the slots keep their size, so a table cleared and refilled reuses
    // its slots.
    entries.swap(entries_);
    std::fill(slots_.begin(), slots_.end(), kEmptySlot);
    count_ = 0;
    for (const Entry& entry : entries) {
        if (!entry.live) continue;
        if (keyCallBacks_.release) keyCallBacks_.release(allocator_, entry.key);
        if (valueCallBacks_.release) valueCallBacks_.release(allocator_, entry.value);
    }
}

DictionaryBuilder::DictionaryBuilder(const CFDictionaryKeyCallBacks* keyCallBacks,
                                     const CFDictionaryValueCallBacks* valueCallBacks,
                                     CFAllocatorRef allocator) noexcept
    : table_(keyCallBacks, valueCallBacks, allocator) {}

CFDictionaryRef DictionaryBuilder::create(Mutability mutability) {
    // The object is made before the table moves, so if making it throws, the builder still holds
    // its pairs.
    __CFDictionary* dictionary = newObject<__CFDictionary>(kDictionaryTypeID, mutability);
    // After the two swaps the dictionary holds the pairs, the builder holds an empty table with
    // the same callbacks and allocator, and the dictionary's previous table ends up in `empty`,
    // destroyed on return.
    DictionaryTable empty(&table_.keyCallBacks(), &table_.valueCallBacks(), table_.allocator());
    dictionary->table.swap(table_);
    table_.swap(empty);
    return dictionary;
}

bool dictionaries::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    const DictionaryTable& first = reinterpret_cast<const __CFDictionary*>(a)->table;
    const DictionaryTable& second = reinterpret_cast<const __CFDictionary*>(b)->table;
    // Equal when the counts match and each key of the first is found in the second with an equal
    // value; keys are looked up with the second's callbacks, values compared with the first's.
    if (first.count() != second.count()) return false;
    const CFDictionaryEqualCallBack valuesEqual = first.valueCallBacks().equal;
    bool same = true;
    first.forEach([&](const void* key, const void* value) {
        // forEach always visits every pair; this stops any further callbacks after the first
        // mismatch.
        if (!same) return;
        const void* other = nullptr;
        same = second.find(key, &other) && (value == other || (valuesEqual && valuesEqual(value, other)));
    });
    return same;
}

CFHashCode dictionaries::hash(const CFRuntimeBase* object) {
    // Equal dictionaries have equal counts, whatever their callbacks.
    return reinterpret_cast<const __CFDictionary*>(object)->table.count();
}

std::u16string dictionaries::describe(const CFRuntimeBase* object) {
    const DictionaryTable& table = reinterpret_cast<const __CFDictionary*>(object)->table;
    char head[96];
    std::snprintf(head, sizeof head, "{type = %s, count = %zu, entries =>\n",
                  (object->flags & kObjectMutable) ? "mutable" : "immutable", table.count());
    std::u16string text = ascii16(head);
    size_t index = 0;
    table.forEach([&](const void* key, const void* value) {
        char position[32];
        // The index counts pairs in enumeration order, starting at 0.
        std::snprintf(position, sizeof position, "\t%zu : ", index++);
        text += ascii16(position) + describeHeldValue(table.keyCallBacks().copyDescription, key) + u" = " +
                describeHeldValue(table.valueCallBacks().copyDescription, value) + u"\n";
    });
    return text + u"}";
}

void dictionaries::finalize(CFRuntimeBase* object) {
    deleteObject<__CFDictionary>(object);
}

}  // namespace tv

extern "C" {

CFTypeID CFDictionaryGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kDictionaryTypeID;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    TV_COUNT_CALL();
    // A negative count, a null keys or values array with a nonzero count, or an allocator that
    // cannot allocate gives NULL.
    if (numValues < 0 || ((!keys || !values) && numValues != 0) || !tv::allocatorCanAllocate(allocator))
        return nullptr;
    return tv::guarded<CFDictionaryRef>(nullptr, [&] {
        tv::DictionaryBuilder builder(keyCallBacks, valueCallBacks, allocator);
        // Room for all pairs up front; a key repeated among the keys replaces the earlier value,
        // so the count may come out smaller than numValues.
        builder.reserve(static_cast<size_t>(numValues));
        for (CFIndex i = 0; i < numValues; ++i) builder.set(keys[i], values[i]);
        return builder.create();
    });
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict) {
    TV_COUNT_CALL();
    const __CFDictionary* source = asDictionary(theDict, __func__);
    if (!source || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFDictionaryRef>(nullptr, [&] {
        const tv::DictionaryTable& table = source->table;
        tv::DictionaryBuilder builder(&table.keyCallBacks(), &table.valueCallBacks(), allocator);
        // The copy keeps the source's callbacks but hands the new allocator to them.
        builder.reserve(table.count());
        table.forEach([&](const void* key, const void* value) { builder.set(key, value); });
        return builder.create();
    });
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
    TV_COUNT_CALL();
    if (capacity < 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFMutableDictionaryRef>(nullptr, [&] {
        tv::DictionaryBuilder builder(keyCallBacks, valueCallBacks, allocator);
        // A capacity of 1000000 reserves room for 1024 pairs; the table grows past that as pairs
        // are set.
        builder.reserve(static_cast<size_t>(std::min(capacity, kMostReservedAhead)));
        return const_cast<CFMutableDictionaryRef>(builder.create(tv::Mutability::Mutable));
    });
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFDictionaryRef theDict) {
    TV_COUNT_CALL();
    const __CFDictionary* source = asDictionary(theDict, __func__);
    if (!source || capacity < 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFMutableDictionaryRef>(nullptr, [&] {
        const tv::DictionaryTable& table = source->table;
        tv::DictionaryBuilder builder(&table.keyCallBacks(), &table.valueCallBacks(), allocator);
        // At least room for every pair of the source, even when the capacity is smaller.
        builder.reserve(std::max(table.count(), static_cast<size_t>(std::min(capacity, kMostReservedAhead))));
        table.forEach([&](const void* key, const void* value) { builder.set(key, value); });
        return const_cast<CFMutableDictionaryRef>(builder.create(tv::Mutability::Mutable));
    });
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
    TV_COUNT_CALL();
    const __CFDictionary* dictionary = asDictionary(theDict, __func__);
    // Anything that is not a dictionary counts as holding 0 pairs.
    return dictionary ? static_cast<CFIndex>(dictionary->table.count()) : 0;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
    TV_COUNT_CALL();
    const __CFDictionary* dictionary = asDictionary(theDict, __func__);
    if (!dictionary) return false;
    return tv::guarded(false, [&] { return dictionary->table.find(key, nullptr); });
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value) {
    TV_COUNT_CALL();
    const __CFDictionary* dictionary = asDictionary(theDict, __func__);
    if (!dictionary) return false;
    return tv::guarded(false, [&] { return dictionary->table.containsValue(value); });
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value) {
    TV_COUNT_CALL();
    const __CFDictionary* dictionary = asDictionary(theDict, __func__);
    if (!dictionary) return false;
    return tv::guarded(false, [&] { return dictionary->table.find(key, value); });
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
    TV_COUNT_CALL();
    const __CFDictionary* dictionary = asDictionary(theDict, __func__);
    if (!dictionary) return;
    // Both arrays, when not NULL, need room for the count; keys[i] and values[i] are a pair, in
    // enumeration order.
    size_t i = 0;
    dictionary->table.forEach([&](const void* key, const void* value) {
        if (keys) keys[i] = key;
        if (values) values[i] = value;
        ++i;
    });
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    TV_COUNT_CALL();
    __CFDictionary* dictionary = editableDictionary(theDict, __func__);
    if (!dictionary) return;
    // A failure inside set() ends in guarded with false as its fallback, and its result is
    // dropped, so the dictionary stays as it was and the caller is not told.
    tv::guarded(false, [&] {
        dictionary->table.set(key, value);
        return true;
    });
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
    TV_COUNT_CALL();
    __CFDictionary* dictionary = editableDictionary(theDict, __func__);
    if (dictionary) dictionary->table.remove(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
    TV_COUNT_CALL();
    __CFDictionary* dictionary = editableDictionary(theDict, __func__);
    if (dictionary) dictionary->table.removeAll();
}

}  // extern "C"
