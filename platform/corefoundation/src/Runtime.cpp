// The object runtime: type classes, retain counting and the functions that
// every object answers.
#include "Runtime.h"

#include "StringImpl.h"

#include <CoreFoundation/TVObjectCheck.h>
#include <CoreFoundation/TVTestHooks.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tv {

namespace {

const TypeClass kNotATypeClass = {"Not A Type", nullptr, nullptr, nullptr, nullptr};
const TypeClass kCFTypeClass = {"CFType", nullptr, nullptr, nullptr, nullptr};

const TypeClass* const kTypeClasses[kTypeIDCount] = {
    &kNotATypeClass,   // kNotATypeID
    &kCFTypeClass,     // kCFTypeTypeID
    &kAllocatorClass,  // kAllocatorTypeID
    &kStringClass,     // kStringTypeID
    &kBooleanClass,    // kBooleanTypeID
    &kNullClass,       // kNullTypeID
    &kNumberClass,     // kNumberTypeID
    &kBundleClass,     // kBundleTypeID
};

// Live objects per type (index 0: all types together).
std::atomic<CFIndex> gLiveObjects[kMaxTypeIDs];

void noteObjectFreed(CFTypeID typeID) noexcept {
    gLiveObjects[0].fetch_sub(1, std::memory_order_relaxed);
    if (typeID < kMaxTypeIDs) gLiveObjects[typeID].fetch_sub(1, std::memory_order_relaxed);
}

// A set of addresses: open addressing with linear probing, where a removal
// moves the later entries of its run back, so that recording an object
// allocates nothing except when the table grows. 0 marks a free slot.
class AddressSet {
public:
    // Throws std::bad_alloc (leaving the set as it was).
    void insert(uintptr_t address) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        size_t i = home(address);
        for (; slots_[i] != 0; i = next(i)) {
            if (slots_[i] == address) return;
        }
        slots_[i] = address;
        ++count_;
    }

    bool contains(uintptr_t address) const noexcept {
        if (slots_.empty()) return false;
        for (size_t i = home(address); slots_[i] != 0; i = next(i)) {
            if (slots_[i] == address) return true;
        }
        return false;
    }

    void erase(uintptr_t address) noexcept {
        if (slots_.empty()) return;
        size_t hole = home(address);
        for (; slots_[hole] != address; hole = next(hole)) {
            if (slots_[hole] == 0) return;
        }
        // An entry of the run after the hole moves into it when the hole lies
        // between the entry's home slot and the entry itself.
        for (size_t j = next(hole); slots_[j] != 0; j = next(j)) {
            const size_t fromHome = (j - home(slots_[j])) & mask();
            const size_t fromHole = (j - hole) & mask();
            if (fromHome >= fromHole) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = 0;
        --count_;
    }

private:
    size_t mask() const noexcept { return slots_.size() - 1; }
    size_t next(size_t i) const noexcept { return (i + 1) & mask(); }
    size_t home(uintptr_t address) const noexcept {
        return static_cast<size_t>((address >> 4) * 0x9E3779B97F4A7C15ull) >> shift_;
    }

    void grow() {
        const size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
        std::vector<uintptr_t> old(capacity, 0);
        old.swap(slots_);
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
        for (uintptr_t address : old) {
            if (address == 0) continue;
            size_t i = home(address);
            while (slots_[i] != 0) i = next(i);
            slots_[i] = address;
        }
    }

    std::vector<uintptr_t> slots_;  // a power of two in size, at most half full
    size_t count_ = 0;
    unsigned shift_ = 64;
};

// The addresses of the objects, in shards with a lock each. A thread records
// the objects it makes in a shard of its own (noted in each object's header,
// where the release finds it), so that threads making and freeing objects
// seldom share a lock or its cache line; a check looks in every shard.
class ObjectRegistry {
public:
    void add(CFRuntimeBase* object) {
        const uint16_t index = homeShard();
        Shard& shard = shards_[index];
        std::lock_guard lock(shard.mutex);
        shard.addresses.insert(reinterpret_cast<uintptr_t>(object));
        object->registryShard = index;
    }

    void remove(const CFRuntimeBase* object) noexcept {
        Shard& shard = shards_[object->registryShard % kShards];
        std::lock_guard lock(shard.mutex);
        shard.addresses.erase(reinterpret_cast<uintptr_t>(object));
    }

    bool contains(const void* pointer) noexcept {
        const auto address = reinterpret_cast<uintptr_t>(pointer);
        for (Shard& shard : shards_) {
            std::lock_guard lock(shard.mutex);
            if (shard.addresses.contains(address)) return true;
        }
        return false;
    }

private:
    static constexpr uint16_t kShards = 16;

    struct alignas(64) Shard {
        std::mutex mutex;
        AddressSet addresses;
    };

    uint16_t homeShard() noexcept {
        thread_local const uint16_t index =
            static_cast<uint16_t>(nextShard_.fetch_add(1, std::memory_order_relaxed) % kShards);
        return index;
    }

    Shard shards_[kShards];
    std::atomic<unsigned> nextShard_{0};
};

ObjectRegistry& registry() {
    // Kept for the whole run: objects may be released while the program's
    // static objects are destroyed.
    static auto* objects = new ObjectRegistry;
    return *objects;
}

[[noreturn]] void badObject(const void* cf, const char* function) noexcept {
    std::fprintf(stderr, "CoreFoundation: %s called with %p, which is not a live object\n", function, cf);
    std::abort();
}

}  // namespace

const TypeClass* typeClass(CFTypeID typeID) noexcept {
    return typeID < kTypeIDCount ? kTypeClasses[typeID] : nullptr;
}

const CFRuntimeBase* header(CFTypeRef cf, const char* function) noexcept {
    const auto* base = static_cast<const CFRuntimeBase*>(cf);
    if (base->magic != kObjectMagic || typeClass(base->typeID) == nullptr) badObject(cf, function);
    return base;
}

void noteObjectCreated(CFTypeID typeID) noexcept {
    gLiveObjects[0].fetch_add(1, std::memory_order_relaxed);
    if (typeID < kMaxTypeIDs) gLiveObjects[typeID].fetch_add(1, std::memory_order_relaxed);
}

void recordObject(CFRuntimeBase* object) {
    registry().add(object);
}

void forgetObject(const CFRuntimeBase* object) noexcept {
    registry().remove(object);
}

bool isObject(const void* pointer) noexcept {
    return pointer && registry().contains(pointer);
}

CFTypeRef retain(CFTypeRef cf) noexcept {
    if (!cf) return cf;
    auto* base = const_cast<CFRuntimeBase*>(header(cf, "CFRetain"));
    if (!(base->flags & kObjectImmortal)) base->retainCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void release(CFTypeRef cf) noexcept {
    if (!cf) return;
    auto* base = const_cast<CFRuntimeBase*>(header(cf, "CFRelease"));
    if (base->flags & kObjectImmortal) return;
    if (base->flags & kObjectResident) {
        // Never below the library's own retain.
        CFIndex count = base->retainCount.load(std::memory_order_relaxed);
        while (count > 1 &&
               !base->retainCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
        }
        return;
    }
    if (base->retainCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const CFTypeID typeID = base->typeID;
    const TypeClass* cls = typeClass(typeID);
    noteObjectFreed(typeID);
    // Forgotten before the memory goes, so that a new object at the same
    // address is never forgotten by mistake.
    forgetObject(base);
    if (cls->finalize) cls->finalize(base);
}

bool equal(CFTypeRef a, CFTypeRef b) noexcept {
    if (a == b) return true;
    if (!a || !b) return false;
    const CFRuntimeBase* ha = header(a, "CFEqual");
    const CFRuntimeBase* hb = header(b, "CFEqual");
    if (ha->typeID != hb->typeID) return false;
    const TypeClass* cls = typeClass(ha->typeID);
    return cls->equal ? cls->equal(ha, hb) : false;
}

CFHashCode hash(CFTypeRef cf) noexcept {
    if (!cf) return 0;
    const CFRuntimeBase* base = header(cf, "CFHash");
    const TypeClass* cls = typeClass(base->typeID);
    if (cls->hash) return cls->hash(base);
    return static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(cf) >> 4);
}

std::u16string ascii16(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string describe(CFTypeRef cf) {
    if (!cf) return u"(null)";
    const CFRuntimeBase* base = header(cf, "CFCopyDescription");
    const TypeClass* cls = typeClass(base->typeID);
    char head[128];
    std::snprintf(head, sizeof head, "<%s %p>", cls->name, cf);
    std::u16string text = ascii16(head);
    if (cls->describe) text += cls->describe(base);
    return text;
}

CFHashCode hashBytes(const void* data, size_t size) noexcept {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return static_cast<CFHashCode>(h);
}

#ifdef TREVALUNE_CF_TEST_HOOKS
namespace {
std::atomic<CallCounter*> gCounters{nullptr};
}

CallCounter::CallCounter(const char* name) noexcept : name_(name) {
    CallCounter* head = gCounters.load(std::memory_order_acquire);
    do {
        next_ = head;
    } while (!gCounters.compare_exchange_weak(head, this, std::memory_order_acq_rel));
}

CFIndex callCount(const char* name) noexcept {
    CFIndex total = 0;
    for (CallCounter* c = gCounters.load(std::memory_order_acquire); c; c = c->next_) {
        if (std::strcmp(c->name_, name) == 0) total += c->count_.load(std::memory_order_relaxed);
    }
    return total;
}

void resetCallCounts() noexcept {
    for (CallCounter* c = gCounters.load(std::memory_order_acquire); c; c = c->next_) {
        c->count_.store(0, std::memory_order_relaxed);
    }
}
#endif

}  // namespace tv

extern "C" {

CFTypeID CFGetTypeID(CFTypeRef cf) {
    TV_COUNT_CALL();
    if (!cf) return tv::kNotATypeID;
    return tv::header(cf, __func__)->typeID;
}

CFStringRef CFCopyTypeIDDescription(CFTypeID type_id) {
    TV_COUNT_CALL();
    const tv::TypeClass* cls = tv::typeClass(type_id);
    if (!cls) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&] { return tv::createString(tv::ascii16(cls->name)); });
}

CFTypeRef CFRetain(CFTypeRef cf) {
    TV_COUNT_CALL();
    return tv::retain(cf);
}

void CFRelease(CFTypeRef cf) {
    TV_COUNT_CALL();
    tv::release(cf);
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    TV_COUNT_CALL();
    if (!cf) return 0;
    const tv::CFRuntimeBase* base = tv::header(cf, __func__);
    if (base->flags & tv::kObjectImmortal) return INT64_MAX;
    return base->retainCount.load(std::memory_order_relaxed);
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    TV_COUNT_CALL();
    return tv::equal(cf1, cf2);
}

CFHashCode CFHash(CFTypeRef cf) {
    TV_COUNT_CALL();
    return tv::hash(cf);
}

CFStringRef CFCopyDescription(CFTypeRef cf) {
    TV_COUNT_CALL();
    if (!cf) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&] { return tv::createString(tv::describe(cf)); });
}

Boolean TVCFIsObject(const void* pointer) {
    TV_COUNT_CALL();
    return tv::isObject(pointer);
}

#ifdef TREVALUNE_CF_TEST_HOOKS
CFIndex TVCFLiveObjectCount(CFTypeID typeID) {
    if (typeID >= tv::kMaxTypeIDs) return 0;
    return tv::gLiveObjects[typeID].load(std::memory_order_relaxed);
}

CFIndex TVCFCallCount(const char* functionName) {
    if (!functionName) return 0;
    return tv::callCount(functionName);
}

void TVCFResetCallCounts(void) {
    tv::resetCallCounts();
}
#endif

}  // extern "C"
