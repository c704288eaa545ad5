// The object runtime shared by every type: the object header, the table of
// type classes, retain counting, and the test-only counters.
#pragma once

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

// Type identifiers. New types are appended; identifiers never change.
enum : CFTypeID {
    kNotATypeID = 0,
    kCFTypeTypeID = 1,
    kAllocatorTypeID = 2,
    kStringTypeID = 3,
    kBooleanTypeID = 4,
    kNullTypeID = 5,
    kNumberTypeID = 6,
    kBundleTypeID = 7,
    kTypeIDCount
};

constexpr CFTypeID kMaxTypeIDs = 64;
static_assert(kTypeIDCount <= kMaxTypeIDs);

// What the runtime needs to know of a type. Only `name` is required.
struct TypeClass {
    const char* name;
    // Frees an object whose last retain went away (not called for constants).
    void (*finalize)(CFRuntimeBase* object);
    // Value equality of two objects of this type (identity when absent).
    bool (*equal)(const CFRuntimeBase* a, const CFRuntimeBase* b);
    // A hash consistent with `equal` (the address when absent).
    CFHashCode (*hash)(const CFRuntimeBase* object);
    // The part of the debug description after the type name and address,
    // such as "{value = true}" (nothing when absent).
    std::u16string (*describe)(const CFRuntimeBase* object);
};

// The classes of the types, each defined beside its type.
extern const TypeClass kAllocatorClass;
extern const TypeClass kStringClass;
extern const TypeClass kBooleanClass;
extern const TypeClass kNullClass;
extern const TypeClass kNumberClass;
extern const TypeClass kBundleClass;

// The class of a type identifier in use, or nullptr.
const TypeClass* typeClass(CFTypeID typeID) noexcept;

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

// Counts a new object for the live-object counts of the tests.
void noteObjectCreated(CFTypeID typeID) noexcept;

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

// Makes a new object of type T (a struct whose first member is the header)
// with a retain count of 1, owned by the caller. Throws std::bad_alloc.
template <class T>
T* newObject(CFTypeID typeID) {
    std::unique_ptr<T> object(new T());
    CFRuntimeBase& base = object->base;
    base.magic = kObjectMagic;
    base.flags = 0;
    base.registryShard = 0;
    base.typeID = typeID;
    base.retainCount.store(1, std::memory_order_relaxed);
    recordObject(&base);
    noteObjectCreated(typeID);
    return object.release();
}

// Frees an object made by newObject<T>: the usual finalize of a type.
template <class T>
void deleteObject(CFRuntimeBase* base) {
    base->magic = kFreedMagic;
    delete reinterpret_cast<T*>(base);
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
class CallCounter {
public:
    explicit CallCounter(const char* name) noexcept;
    void hit() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }

private:
    friend CFIndex callCount(const char*) noexcept;
    friend void resetCallCounts() noexcept;
    const char* name_;
    std::atomic<CFIndex> count_{0};
    CallCounter* next_ = nullptr;
};
CFIndex callCount(const char* name) noexcept;
void resetCallCounts() noexcept;

#define TV_COUNT_CALL()                                    \
    static ::tv::CallCounter tvCallCounter_(__func__);     \
    tvCallCounter_.hit()
#else
#define TV_COUNT_CALL() ((void)0)
#endif

}  // namespace tv
