// The object runtime shared by every type: the object header, retain
// counting, the rule for editing, the registry of objects and the test-only
// counters. The types themselves are listed in TypeTable.h.
#pragma once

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
};

// The header at the start of every object. Each object type is a struct whose
// first member is this header.
struct CFRuntimeBase {
    uint32_t magic;
    uint16_t flags;
    // The part of the object registry that holds the object's address.
    uint16_t registryShard;
    CFTypeID typeID;
    std::atomic<CFIndex> retainCount;
};

// Header of a constant object defined statically.
constexpr CFRuntimeBase constantHeader(CFTypeID typeID) {
    return CFRuntimeBase{kObjectMagic, kObjectImmortal, 0, typeID, {1}};
}

// Header of an object the library keeps for the whole run.
constexpr CFRuntimeBase residentHeader(CFTypeID typeID) {
    return CFRuntimeBase{kObjectMagic, kObjectResident, 0, typeID, {1}};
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
// origin is checked against it without being read through.
//
// recordObject adds an object's address, noting in its header where
// (throws std::bad_alloc); forgetObject removes it, before the object's
// memory is freed; isObject answers whether an address is recorded. All
// three may be called from any thread.
void recordObject(CFRuntimeBase* object);
void forgetObject(const CFRuntimeBase* object) noexcept;
bool isObject(const void* pointer) noexcept;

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
// with a retain count of 1, owned by the caller. Throws std::bad_alloc.
template <class T>
T* newObject(CFTypeID typeID, Mutability mutability = Mutability::Immutable) {
    std::unique_ptr<T> object(new T());
    CFRuntimeBase& base = object->base;
    base.magic = kObjectMagic;
    base.flags = mutability == Mutability::Mutable ? kObjectMutable : 0;
    base.registryShard = 0;
    base.typeID = typeID;
    base.retainCount.store(1, std::memory_order_relaxed);
    recordObject(&base);
#ifdef TREVALUNE_CF_TEST_HOOKS
    noteObjectCreated(typeID);
#endif
    return object.release();
}

// Frees an object made by newObject<T>: the usual finalize of a type.
template <class T>
void deleteObject(CFRuntimeBase* base) {
    base->magic = kFreedMagic;
    delete reinterpret_cast<T*>(base);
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
CFTypeRef retain(CFTypeRef cf) noexcept;
void release(CFTypeRef cf) noexcept;
bool equal(CFTypeRef a, CFTypeRef b) noexcept;
CFHashCode hash(CFTypeRef cf) noexcept;
// The debug description text of an object ("<CFString 0x…>{…}").
std::u16string describe(CFTypeRef cf);

// Whether objects can be made with the allocator (kCFAllocatorNull makes
// nothing; Create functions given it return NULL).
bool allocatorCanAllocate(CFAllocatorRef allocator) noexcept;

// A 64-bit FNV-1a hash of bytes.
CFHashCode hashBytes(const void* data, size_t size) noexcept;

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
