// The writer of binary property lists ("bplist00").
#pragma once

#include "PListOutput.h"
#include "PListValues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tv::plists {

// Writes a value as a binary property list: the header, every object once,
// the table of their offsets and the trailer. Equal strings, numbers, dates
// and data are written once, and so is a container reached more than once;
// dictionary keys are written in the order of their UTF-16 code units, so
// equal values give equal bytes.
//
// prepare() gathers the objects and checks the whole value on the way, as
// XMLPListWriter does for XML but for the strings and dates only XML cannot
// carry; write() then writes it.
//
// Its working memory (the table of objects, their references, the slots
// that find them, the offsets and the batches of children being gathered)
// is kept on the thread when the writer goes, for the next writer made
// there: a large value written again and again then neither grows its
// tables nor touches fresh pages each time.
// What is kept is bounded (kKeptMost bytes) and given back by the first
// write of a value far smaller than the one the memory was grown for.
class BinaryPListWriter {
public:
    // Takes the memory kept on this thread, if any.
    BinaryPListWriter() noexcept;
    // Keeps the memory for the next writer on this thread, or frees it.
    ~BinaryPListWriter();
    BinaryPListWriter(const BinaryPListWriter&) = delete;
    BinaryPListWriter& operator=(const BinaryPListWriter&) = delete;

    // True when the value can be written; else false, with the reason in
    // `error`. The root must not be NULL. Throws std::bad_alloc.
    bool prepare(CFTypeRef root, std::string& error);
    // Writes the value prepare() accepted. Throws std::bad_alloc.
    void write(PListOutput& out);

    // The most bytes of working memory kept on a thread between writes.
    static constexpr size_t kKeptMost = size_t(48) << 20;

private:
    // What a number is written as.
    // Integer64: a signed 64-bit value; Unsigned64: one past it, up to 2^64 - 1.
    enum class NumberForm : uint8_t { Integer64, Unsigned64, Real32, Real64 };

    struct Entry {
        CFTypeRef object;
        size_t hash;
        union {
            uint64_t bits;    // numbers and dates: the value's bits; strings: 1 when ASCII
            size_t firstRef;  // containers: where their references begin in refs_
        };
        Kind kind;
        NumberForm form;
        bool done;  // containers: every value in it was gathered
    };
    static_assert(sizeof(Entry) <= 32);

    // The index of the value, gathered with everything in it when new;
    // kFailed (with error_ set) when the value cannot be written.
    uint64_t add(const void* value, const char* what, unsigned depth, bool checkObject);
    // The value's entry (its kind, hash and, for numbers and dates, bits);
    // false with the reason in `problem` when it cannot be written.
    bool describe(const void* value, const char* what, bool checkObject, Entry& entry, std::string& problem) const;
    // add() of a described value.
    uint64_t insert(Entry entry, unsigned depth);
    // add() of `count` values, valueAt(i) the i-th, their indices stored in
    // refs_ from `firstRef` on; false (with error_ set) at the first value
    // that cannot be written.
    template <class ValueAt>
    bool addAll(size_t count, ValueAt&& valueAt, const char* what, unsigned depth, bool checkObject, size_t firstRef);
    bool sameValue(const Entry& entry, const Entry& other) const noexcept;
    void grow();
    bool fail(std::string reason);
    [[gnu::noinline]] bool failHoldsItself(Kind kind);
    [[gnu::noinline]] bool failUnpaired(char16_t unit);
    [[gnu::noinline]] bool failTooMany();
    [[gnu::noinline]] bool failTooDeep();
    void writeObject(const Entry& entry, PListOutput& out) const;
    static void writeCount(PListOutput& out, unsigned type, uint64_t count);

    static constexpr uint64_t kFailed = ~uint64_t(0);
    // The children of a container described at once by addAll().
    static constexpr size_t kBatch = 8;
    static constexpr uint32_t kEmpty = ~uint32_t(0);

    // The working memory of a writer, as kept between writers on a thread.
    struct Memory;
    // This thread's, or nullptr once the thread has freed it on its way out.
    static Memory* kept() noexcept;
    void exchange(Memory& memory) noexcept;
    // The bytes of working memory the writer holds.
    size_t heldBytes() const noexcept;

    std::vector<Entry> objects_;
    std::vector<uint64_t> refs_;
    // Open addressing over objects_ (indices; kEmpty for a free slot):
    // leaves by their value, containers by their address. Each slot keeps
    // the high half of its entry's hash, so that most slots of other
    // values are passed over without a look at their entry.
    struct Slot {
        uint32_t index = kEmpty;
        uint32_t tag = 0;
    };
    std::vector<Slot> slots_;
    // The key, key object and value of the dictionaries being gathered,
    // those of each nested one after those of the one around it.
    std::vector<KeyedValue> pairs_;
    // Where each object begins in the bytes written.
    std::vector<uint64_t> offsets_;
    // The batch of children of the container being gathered at each depth
    // (kBatch entries a depth).
    std::vector<Entry> batches_;
    // Why the value described last, or the keys of a dictionary, cannot be
    // written.
    std::string problem_;
    unsigned refSize_ = 1;
    std::string error_;
};

}  // namespace tv::plists
