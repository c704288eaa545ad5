// Dictionaries inside the library: the hash table every dictionary keeps its
// pairs in, the object, and a builder for the parts of the library that make
// dictionaries of their own (property lists, bundles, errors).
#pragma once

#include "Runtime.h"

#include <CoreFoundation/CFDictionary.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tv {

// Key-value pairs held through a copy of the callbacks they were made with:
// keys and values are retained when stored and released when removed or
// when the table goes; keys are hashed and compared by the key callbacks,
// values compared by the value callbacks. A NULL callback (or field) keeps
// plain pointers: nothing retained, equal only when the same pointer, keys
// hashed by their address.
//
// Pairs are enumerated in the order their keys were first set; replacing a
// value keeps its place, removing a key keeps the order of the others.
//
// Operations that may need memory throw std::bad_alloc and then leave the
// table as it was.
class DictionaryTable {
public:
    // Without callbacks: plain pointers.
    DictionaryTable() noexcept;
    DictionaryTable(const CFDictionaryKeyCallBacks* keyCallBacks, const CFDictionaryValueCallBacks* valueCallBacks,
                    CFAllocatorRef allocator) noexcept;
    ~DictionaryTable();
    DictionaryTable(const DictionaryTable&) = delete;
    DictionaryTable& operator=(const DictionaryTable&) = delete;

    // Exchanges everything, callbacks included, with the other table.
    void swap(DictionaryTable& other) noexcept;

    size_t count() const noexcept { return count_; }
    // Room for this many pairs in all.
    void reserve(size_t count);

    // Whether the key is present; its value in *value when it is (value may
    // be NULL).
    bool find(const void* key, const void** value) const;
    // Whether some key maps to a value equal to this one.
    bool containsValue(const void* value) const;

    // Adds the pair, or replaces the value of an equal key already present
    // (which stays the stored key). The new value is retained before the
    // old one is released.
    void set(const void* key, const void* value);
    // Removes the pair of an equal key; nothing when there is none.
    void remove(const void* key) noexcept;
    void removeAll() noexcept;

    // Calls f(key, value) for each pair in enumeration order.
    template <class F>
    void forEach(F&& f) const {
        for (const Entry& entry : entries_) {
            if (entry.live) f(entry.key, entry.value);
        }
    }

    const CFDictionaryKeyCallBacks& keyCallBacks() const noexcept { return keyCallBacks_; }
    const CFDictionaryValueCallBacks& valueCallBacks() const noexcept { return valueCallBacks_; }
    CFAllocatorRef allocator() const noexcept { return allocator_; }

private:
    struct Entry {
        const void* key;
        const void* value;
        CFHashCode hash;
        bool live;
    };
    static constexpr uint32_t kEmptySlot = UINT32_MAX;

    CFHashCode hashOf(const void* key) const;
    bool keysEqual(const void* stored, const void* key) const;
    // The position in entries_ of the live entry of an equal key, or -1.
    ptrdiff_t findEntry(const void* key, CFHashCode hash) const;
    // Rebuilds the slots for at least `entries` entries, dropping removed
    // ones from entries_.
    void rehash(size_t entries);
    void releaseAll() noexcept;

    CFDictionaryKeyCallBacks keyCallBacks_;
    CFDictionaryValueCallBacks valueCallBacks_;
    CFAllocatorRef allocator_;
    // Every pair set since the last rehash, removed ones marked not live.
    std::vector<Entry> entries_;
    // Open addressing over entries_: a position, or kEmptySlot. A slot of a
    // removed entry is passed over by lookups until the next rehash.
    std::vector<uint32_t> slots_;
    size_t count_ = 0;
};

// Collects pairs one by one and makes a dictionary of them at the end:
//
//   tv::DictionaryBuilder builder;                // object callbacks
//   builder.set(key, value);                      // retained by the builder
//   CFDictionaryRef dictionary = builder.create();  // owned by the caller
//
// A later value for an equal key replaces the earlier one. The builder holds
// what it collected through the callbacks and gives it back when it is
// destroyed without having made a dictionary. Its operations throw
// std::bad_alloc and then leave it as it was. The public functions that make
// dictionaries go through it too.
class DictionaryBuilder {
public:
    // The callbacks are copied; NULL keeps keys or values as plain pointers.
    // The allocator is handed to the callbacks.
    explicit DictionaryBuilder(const CFDictionaryKeyCallBacks* keyCallBacks = &kCFTypeDictionaryKeyCallBacks,
                               const CFDictionaryValueCallBacks* valueCallBacks = &kCFTypeDictionaryValueCallBacks,
                               CFAllocatorRef allocator = nullptr) noexcept;

    void reserve(size_t count) { table_.reserve(count); }
    void set(const void* key, const void* value) { table_.set(key, value); }
    size_t count() const noexcept { return table_.count(); }

    // A new dictionary of the collected pairs, owned by the caller; the
    // builder is empty afterwards.
    CFDictionaryRef create(Mutability mutability = Mutability::Immutable);

private:
    DictionaryTable table_;
};

}  // namespace tv

struct __CFDictionary {
    tv::CFRuntimeBase base;
    tv::DictionaryTable table;
};
