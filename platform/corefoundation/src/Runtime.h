// The object runtime shared by every type: the object header, retain
// counting, the rule for editing, the registry of objects and the test-only
// counters. The types themselves are listed in TypeTable.h.
#pragma once

#include "ObjectSlabs.h"
#include "TypeTable.h"

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace tv {

constexpr uint32_t kObjectMagic = 0x54564346;  // "TVCF"
constexpr uint32_t kFreedMagic = 0x46524545;   // "FREE"

enum ObjectFlags : uint16_t {
    // A constant: retain and release change nothing, it is never freed.
    kObjectImmortal = 1u << 0,
    // Kept by the library for the whole run with a retain of its own; its
    // retain count moves as usual but it is never freed and never counted
    // as a live object.
    kObjectResident = 1u << 1,
    // May be changed by the editing functions of its type. Objects without
    // this mark (every constant among them) are never changed after they
    // are made.
    kObjectMutable = 1u << 2,
    // Listed somewhere without a retain, from where new retains are taken
    // while the count is above 0 (a table of the bundles alive): its last
    // release always counts down atomically. Without this mark, a release
    // that finds the count at 1 frees the object without writing the count,
    // since no one else holds a retain that could take another.
    kObjectListedUnretained = 1u << 3,
};

// The header at the start of every object. Each object type is a struct whose
// first member is this header.
struct CFRuntimeBase {
    uint32_t magic;
    uint16_t flags;
    // Where the object's memory comes from and where it is recorded as
    // live: kInObjectSlabs (a block of the object slabs) or kInRegistry.
    uint16_t home;
    CFTypeID typeID;
    std::atomic<CFIndex> retainCount;
};

// The homes of objects: a block of the object slabs, marked live in its
// slab's map; or memory from operator new (or static), whose address is
// kept in a registry of addresses.
constexpr uint16_t kInObjectSlabs = 1;
constexpr uint16_t kInRegistry = 0;

// Header of a constant object defined statically.
constexpr CFRuntimeBase constantHeader(CFTypeID typeID) {
    return CFRuntimeBase{kObjectMagic, kObjectImmortal, kInRegistry, typeID, {1}};
}

// Header of an object the library keeps for the whole run.
constexpr CFRuntimeBase residentHeader(CFTypeID typeID) {
    return CFRuntimeBase{kObjectMagic, kObjectResident, kInRegistry, typeID, {1}};
}

// The header of a non-NULL reference. A pointer that is not one of our objects
// is a caller's fault we cannot survive: it ends the process with a message
// naming the function.
const CFRuntimeBase* header(CFTypeRef cf, const char* function) noexcept;

// The object when `cf` is a non-NULL object of `typeID`, else nullptr.
template <class T>
const T* asType(CFTypeRef cf, CFTypeID typeID, const char* function) noexcept {
    if (!cf) return nullptr;
    const CFRuntimeBase* base = header(cf, function);
    return base->typeID == typeID ? reinterpret_cast<const T*>(base) : nullptr;
}

// The addresses of every object: the objects made and not yet freed, the
// constants and the objects kept for the whole run. A pointer of unknown
// origin is checked against it without being read through. Objects in the
// object slabs are marked live in their slab's map of blocks; the others
// (large objects, constants, objects made on a thread that is ending) are
// recorded in a registry of addresses.
//
// recordObject adds an object, where its header's home says (throws
// std::bad_alloc); forgetObject removes it, before the object's memory is
// freed; isObject answers whether an address is that of an object. All
// three may be called from any thread.
void recordInRegistry(CFRuntimeBase* object);
void forgetInRegistry(const CFRuntimeBase* object) noexcept;
inline void recordObject(CFRuntimeBase* object) {
    if (object->home == kInObjectSlabs) {
        ObjectSlabs::markLive(object);
    } else {
        recordInRegistry(object);
    }
}
inline void forgetObject(CFRuntimeBase* object) noexcept {
    if (object->home == kInObjectSlabs) {
        ObjectSlabs::markFree(object);
    } else {
        forgetInRegistry(object);
    }
}
bool isObject(const void* pointer) noexcept;

// Memory for an object of `size` bytes, aligned to 16: a block of the
// object slabs when it fits and the thread can take one, else from operator
// new. `home` tells which, for the header. Throws std::bad_alloc.
inline void* allocateObject(size_t size, uint16_t& home) {
    if (size <= ObjectSlabs::kLargestBlock) {
        if (void* block = ObjectSlabs::allocate(size)) [[likely]] {
            home = kInObjectSlabs;
            return block;
        }
    }
    home = kInRegistry;
    return ::operator new(size);
}

// Frees memory from allocateObject.
inline void freeObject(void* memory, uint16_t home) noexcept {
    if (home == kInObjectSlabs) {
        ObjectSlabs::release(memory);
    } else {
        ::operator delete(memory);
    }
}

// Records a statically defined object (a constant or an object kept for the
// whole run) when the library is loaded; running out of memory then ends
// the process.
struct StaticObjectRecord {
    explicit StaticObjectRecord(CFRuntimeBase& object) noexcept { recordObject(&object); }
};

// At namespace scope, after the definition of a static object `name`:
//   TV_RECORD_STATIC_OBJECT(gTrue);
#define TV_RECORD_STATIC_OBJECT(name) const ::tv::StaticObjectRecord name##Record(name.base)

// Whether a new object may be changed by the editing functions of its type.
enum class Mutability { Immutable, Mutable };

#ifdef TREVALUNE_CF_TEST_HOOKS
// Counts an object made or freed for the live-object counts of the tests.
void noteObjectCreated(CFTypeID typeID) noexcept;
void noteObjectFreed(CFTypeID typeID) noexcept;
// Objects of the type alive now (0: of every type).
CFIndex liveObjectCount(CFTypeID typeID) noexcept;
#endif

// Makes a new object of type T (a struct whose first member is the header)
// with a retain count of 1, owned by the caller, with room for
// `trailingBytes` more bytes right after the T (see trailingBytesOf).
// Throws std::bad_alloc.
template <class T>
[[gnu::always_inline]] inline T* newObject(CFTypeID typeID, Mutability mutability = Mutability::Immutable,
                                           size_t trailingBytes = 0) {
    static_assert(alignof(T) <= 16);
    uint16_t home = kInRegistry;
    void* memory = allocateObject(sizeof(T) + trailingBytes, home);
    T* object = nullptr;
    try {
        object = ::new (memory) T();
        CFRuntimeBase& base = object->base;
        base.magic = kObjectMagic;
        base.flags = mutability == Mutability::Mutable ? kObjectMutable : 0;
        base.home = home;
        base.typeID = typeID;
        base.retainCount.store(1, std::memory_order_relaxed);
        recordObject(&base);
    } catch (...) {
        if (object) object->~T();
        freeObject(memory, home);
        throw;
    }
#ifdef TREVALUNE_CF_TEST_HOOKS
    noteObjectCreated(typeID);
#endif
    return object;
}

// The bytes right after an object made with room for them by newObject.
template <class T>
void* trailingBytesOf(T* object) noexcept {
    return reinterpret_cast<unsigned char*>(object) + sizeof(T);
}

// Frees an object made by newObject<T>: the usual finalize of a type.
template <class T>
void deleteObject(CFRuntimeBase* base) {
    const uint16_t home = base->home;
    base->magic = kFreedMagic;
    T* object = reinterpret_cast<T*>(base);
    object->~T();
    freeObject(object, home);
}

// Editing. Every editing function of a type (appending to a string,
// setting a dictionary value, ...) starts with
//   T* object = tv::editable<T>(ref, typeID, __func__);
//   if (!object) return;   // or the function's neutral answer
// An object without the mutable mark is not changed: the edit does nothing
// and the process goes on, whatever the caller expected.

// Why the object may not be edited ("immutable"), or nullptr when it may.
const char* editRefusal(const CFRuntimeBase* object) noexcept;

// The object of type T that an editing function is about to change, or
// nullptr when the edit is to change nothing: `cf` is NULL, of another type,
// or may not be edited.
template <class T>
T* editable(CFTypeRef cf, CFTypeID typeID, const char* function) noexcept {
    const T* object = asType<T>(cf, typeID, function);
    if (!object || editRefusal(&object->base) != nullptr) return nullptr;
    return const_cast<T*>(object);
}

// Retain and release without counting a call of the public functions.
// The last release of an object finalizes it; one made while another object
// is being finalized on the thread (a value held by it) waits until that
// finalize has returned, so that freeing nested values never nests calls.
CFTypeRef retain(CFTypeRef cf) noexcept;
void release(CFTypeRef cf) noexcept;
bool equal(CFTypeRef a, CFTypeRef b) noexcept;
CFHashCode hash(CFTypeRef cf) noexcept;
// The debug description text of an object ("<CFString 0x…>{…}").
std::u16string describe(CFTypeRef cf);

// Whether objects can be made with the allocator (kCFAllocatorNull makes
// nothing; Create functions given it return NULL).
bool allocatorOtherThanDefaultCanAllocate(CFAllocatorRef allocator) noexcept;
inline bool allocatorCanAllocate(CFAllocatorRef allocator) noexcept {
    return !allocator || allocatorOtherThanDefaultCanAllocate(allocator);
}

// A 64-bit FNV-1a hash of bytes.
CFHashCode hashBytes(const void* data, size_t size) noexcept;

// A hash of bytes in memory, eight at a time: for the hashes of values,
// which are never kept beyond the run (hashBytes stays the one for bytes
// that are written down).
CFHashCode hashMemory(const void* data, size_t size) noexcept;

// Runs f, turning any exception into the fallback value: nothing thrown
// inside the library crosses the C boundary.
template <class R, class F>
R guarded(R fallback, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

// ASCII text as UTF-16 (for descriptions).
std::u16string ascii16(std::string_view text);

#ifdef TREVALUNE_CF_TEST_HOOKS
// Counts the calls of one public function; registered on its first call.
// Each thread counts in a block of its own, so that threads calling the same
// function do not share a cache line; a reader adds up the blocks.
class CallCounter {
public:
    explicit CallCounter(const char* name) noexcept;
    void hit() const noexcept { countCall(index_); }

private:
    static void countCall(size_t index) noexcept;
    friend CFIndex callCount(const char*) noexcept;
    friend void resetCallCounts() noexcept;
    const char* name_;
    size_t index_;
    CallCounter* next_ = nullptr;
};
CFIndex callCount(const char* name) noexcept;
void resetCallCounts() noexcept;

#define TV_COUNT_CALL()                                    \
    static const ::tv::CallCounter tvCallCounter_(__func__); \
    tvCallCounter_.hit()
#else
#define TV_COUNT_CALL() ((void)0)
#endif

}  // namespace tv
