// The reader of binary property lists ("bplist00").
#pragma once

#include "PListValues.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tv::plists {

// Reads a binary property list of untrusted bytes. Every field of the
// trailer, every offset, count, length and object reference is checked
// against the bytes before it is used (counts before anything is allocated
// for them, sizes without overflow). An object is decoded once and shared
// by every reference to it, except containers read as mutable (and strings
// and data read as mutable), which are made anew for each reference, within
// a budget proportional to the size of the bytes, so that a small file
// cannot build unbounded objects. Refused: an object inside itself,
// containers nested deeper than kMaxDepth, dictionary keys that are not
// strings, integers outside -2^63 to 2^64 - 1, ASCII strings with a byte
// above 0x7F, UTF-16 strings with an unpaired surrogate, and the object
// types this library has no type for (null, UIDs, sets).
//
// The working memory is one pointer-sized slot per object of the file and
// a stack as deep as the nesting.
class BinaryPListReader {
public:
    // The bytes must stay valid while the reader runs; they begin with
    // "bplist00".
    BinaryPListReader(const uint8_t* bytes, size_t size, Mutabilities mutabilities) noexcept;
    ~BinaryPListReader();
    BinaryPListReader(const BinaryPListReader&) = delete;
    BinaryPListReader& operator=(const BinaryPListReader&) = delete;

    // The list's root, owned by the caller; nullptr with the reason in
    // `error` when the bytes hold no well-formed list. Throws std::bad_alloc.
    CFPropertyListRef read(std::string& error);

private:
    bool readTrailer();
    // The object at an index; nullptr after a failure. `owned` tells whether
    // it is the caller's (made anew for this reference) or borrowed from its
    // slot, which holds it until the read ends.
    CFTypeRef object(uint64_t index, unsigned depth, bool isKey, bool& owned);
    // The object at the offset: containers here, the rest by decodeLeaf().
    //
    // object() is the one function called once per level of nesting, so
    // that a list nested kMaxDepth deep is read on a small stack (a worker
    // thread's 256 KB): decode() and the two below are inlined into it, and
    // what needs room (leaves, the making of containers, the text of
    // failures) is done out of line. The values of a container are gathered
    // in pending_ and the container made of them by makeArray() or
    // makeDictionary().
    [[gnu::always_inline]] CFTypeRef decode(size_t at, unsigned depth);
    [[gnu::noinline]] CFTypeRef decodeLeaf(size_t at);
    [[gnu::always_inline]] CFTypeRef decodeArray(size_t at, uint64_t count, unsigned depth);
    [[gnu::always_inline]] CFTypeRef decodeDictionary(size_t at, uint64_t count, unsigned depth);
    void makeRoomFor(uint64_t count);
    // The container of the values pending from `first` on, which are
    // dropped.
    [[gnu::noinline]] CFTypeRef makeArray(size_t first);
    [[gnu::noinline]] CFTypeRef makeDictionary(size_t first);
    struct Pending;
    // Releases a pending value the reader owns, which it then no longer does.
    void giveUp(Pending& pending) noexcept;
    // Drops every pending value, releasing those owned.
    void releasePending() noexcept;
    bool offsetOf(uint64_t index, size_t& offset);
    bool readCount(size_t& at, unsigned info, uint64_t& count);
    bool readRef(size_t at, uint64_t& index);
    bool within(size_t at, uint64_t count) const noexcept { return at <= end_ && count <= end_ - at; }
    uint64_t bigEndian(size_t at, unsigned width) const noexcept;
    bool spend(uint64_t cost);
    bool fail(std::string reason);
    [[gnu::noinline]] bool fail(const char* reason);
    // The reason followed by " at offset <offset>".
    [[gnu::noinline]] bool failAt(const char* reason, size_t offset);
    // before + index + after.
    [[gnu::noinline]] bool failObject(const char* before, uint64_t index, const char* after);
    [[gnu::noinline]] bool failTooDeep();
    [[gnu::noinline]] bool failOutside(uint64_t index, uint64_t offset);
    [[gnu::noinline]] bool failReference(uint64_t index, size_t offset);
    void releaseAll() noexcept;

    const uint8_t* bytes_;
    size_t size_;
    Mutabilities mutabilities_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    uint64_t objectCount_ = 0;
    uint64_t top_ = 0;
    // Objects lie between the header and the offset table, which begins here.
    size_t end_ = 0;
    // One slot per object: nullptr until it is decoded, kBusy while it is
    // (it lies on the path from the root), then the shared object, retained.
    std::vector<CFTypeRef> slots_;
    // The values gathered for the containers being read, those of each
    // nested one after those of the one around it (a dictionary's as key,
    // value, key, value...), each with whether the reader owns it.
    struct Pending {
        CFTypeRef value;
        bool owned;
    };
    std::vector<Pending> pending_;
    uint64_t budget_ = 0;
    std::string error_;
};

}  // namespace tv::plists
