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

// A set of addresses that many threads may ask about while one thread at a
// time changes it (under the owner's lock). Open addressing with linear
// probing, where a removal moves the later entries of its run back, so that
// recording an object allocates nothing except when the table grows; 0 marks
// a free slot.
//
// Readers take no lock and write nothing shared: a writer makes the version
// odd while it changes the table, and a reader that saw the version change
// (or odd) asks again. A table replaced by a larger one is kept, since a
// reader may still be going through it.
class AddressSet {
public:
    // Throws std::bad_alloc (leaving the set as it was). The caller holds the
    // owner's lock.
    void insert(uintptr_t address) {
        if ((count_ + 1) * 2 > capacity()) grow();
        Table* table = table_.load(std::memory_order_relaxed);
        size_t i = table->home(address);
        for (; slot(table, i) != 0; i = table->next(i)) {
            if (slot(table, i) == address) return;
        }
        beginWrite();
        table->slots[i].store(address, std::memory_order_relaxed);
        endWrite();
        ++count_;
    }

    // The caller holds the owner's lock.
    void erase(uintptr_t address) noexcept {
        Table* table = table_.load(std::memory_order_relaxed);
        if (!table) return;
        size_t hole = table->home(address);
        for (; slot(table, hole) != address; hole = table->next(hole)) {
            if (slot(table, hole) == 0) return;
        }
        beginWrite();
        // An entry of the run after the hole moves into it when the hole lies
        // between the entry's home slot and the entry itself.
        for (size_t j = table->next(hole); slot(table, j) != 0; j = table->next(j)) {
            const uintptr_t entry = slot(table, j);
            const size_t fromHome = (j - table->home(entry)) & table->mask;
            const size_t fromHole = (j - hole) & table->mask;
            if (fromHome >= fromHole) {
                table->slots[hole].store(entry, std::memory_order_relaxed);
                hole = j;
            }
        }
        table->slots[hole].store(0, std::memory_order_relaxed);
        endWrite();
        --count_;
    }

    // Any thread, without a lock.
    bool contains(uintptr_t address) const noexcept {
        for (;;) {
            const uint32_t before = version_.load(std::memory_order_acquire);
            if (before & 1) continue;  // a change is under way
            bool found = false;
            if (const Table* table = table_.load(std::memory_order_acquire)) {
                // At most one pass over the table, even when what is read is
                // half changed (the version check then rejects the answer).
                size_t i = table->home(address);
                for (size_t step = 0; step <= table->mask; ++step, i = table->next(i)) {
                    const uintptr_t entry = table->slots[i].load(std::memory_order_relaxed);
                    if (entry == address) {
                        found = true;
                        break;
                    }
                    if (entry == 0) break;
                }
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            if (version_.load(std::memory_order_relaxed) == before) return found;
        }
    }

private:
    struct Table {
        explicit Table(size_t capacity)
            : slots(new std::atomic<uintptr_t>[capacity]),
              mask(capacity - 1),
              shift(64 - static_cast<unsigned>(std::countr_zero(capacity))) {
            for (size_t i = 0; i < capacity; ++i) slots[i].store(0, std::memory_order_relaxed);
        }
        size_t next(size_t i) const noexcept { return (i + 1) & mask; }
        size_t home(uintptr_t address) const noexcept {
            return static_cast<size_t>((address >> 4) * 0x9E3779B97F4A7C15ull) >> shift;
        }
        std::unique_ptr<std::atomic<uintptr_t>[]> slots;  // a power of two in size
        size_t mask;
        unsigned shift;
    };

    static uintptr_t slot(const Table* table, size_t i) noexcept {
        return table->slots[i].load(std::memory_order_relaxed);
    }

    size_t capacity() const noexcept {
        const Table* table = table_.load(std::memory_order_relaxed);
        return table ? table->mask + 1 : 0;
    }

    void beginWrite() noexcept {
        version_.store(version_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }

    void endWrite() noexcept { version_.store(version_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    void grow() {
        const Table* old = table_.load(std::memory_order_relaxed);
        const size_t newCapacity = old ? (old->mask + 1) * 2 : 64;
        tables_.reserve(tables_.size() + 1);
        auto table = std::make_unique<Table>(newCapacity);
        if (old) {
            for (size_t i = 0; i <= old->mask; ++i) {
                const uintptr_t address = slot(old, i);
                if (address == 0) continue;
                size_t j = table->home(address);
                while (slot(table.get(), j) != 0) j = table->next(j);
                table->slots[j].store(address, std::memory_order_relaxed);
            }
        }
        beginWrite();
        table_.store(table.get(), std::memory_order_release);
        endWrite();
        tables_.push_back(std::move(table));
    }

    std::atomic<uint32_t> version_{0};   // odd while a change is under way
    std::atomic<Table*> table_{nullptr};  // at most half full
    size_t count_ = 0;
    std::vector<std::unique_ptr<Table>> tables_;  // the current one and those it replaced
};

// The addresses of the objects outside the object slabs: the constants and
// the objects kept for the whole run, large objects, and objects made on a
// thread that is ending. They are few and seldom made, so one lock serves
// every change; a check takes none.
class ObjectRegistry {
public:
    void add(const CFRuntimeBase* object) {
        std::lock_guard lock(mutex_);
        addresses_.insert(reinterpret_cast<uintptr_t>(object));
    }

    void remove(const CFRuntimeBase* object) noexcept {
        std::lock_guard lock(mutex_);
        addresses_.erase(reinterpret_cast<uintptr_t>(object));
    }

    bool contains(const void* pointer) const noexcept {
        return addresses_.contains(reinterpret_cast<uintptr_t>(pointer));
    }

private:
    std::mutex mutex_;  // held by whoever changes the addresses
    AddressSet addresses_;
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

const CFRuntimeBase* header(CFTypeRef cf, const char* function) noexcept {
    const auto* base = static_cast<const CFRuntimeBase*>(cf);
    if (base->magic != kObjectMagic || typeClass(base->typeID) == nullptr) badObject(cf, function);
    return base;
}

// Out of line: the objects in the slabs, far more common, do without.
[[gnu::noinline]] void recordInRegistry(CFRuntimeBase* object) {
    registry().add(object);
}

[[gnu::noinline]] void forgetInRegistry(const CFRuntimeBase* object) noexcept {
    registry().remove(object);
}

bool isObject(const void* pointer) noexcept {
    switch (ObjectSlabs::check(pointer)) {
        case ObjectSlabs::Check::Live: return true;
        case ObjectSlabs::Check::NotLive: return false;
        case ObjectSlabs::Check::Outside: break;
    }
    return pointer && registry().contains(pointer);
}

// With the test hooks, retain and release look an object up in the registry
// before they read its header, so that one released too often is reported
// without reading freed memory.
#ifdef TREVALUNE_CF_TEST_HOOKS
#define TV_CHECK_LIVE(cf, function)                 \
    do {                                            \
        if (!isObject(cf)) badObject(cf, function); \
    } while (false)
#else
#define TV_CHECK_LIVE(cf, function) ((void)0)
#endif

namespace {

// The finalizing of objects on one thread. A finalize releases what the
// object holds, and that may free objects holding more in turn: an object
// whose last retain goes away while another is being finalized on the same
// thread is not finalized inside that finalize but put aside, and the
// outermost release finalizes what was put aside one after the other. A
// value nested a million levels deep is then freed by a loop, not by a
// million nested calls.
//
// An object put aside is linked to the next one through its retain count,
// which nothing reads any more: no one holds a retain of it, and it is no
// longer recorded as an object. What one finalize released is finalized
// next, in the order it was released, each object followed by what its own
// finalize releases: depth first, as nested calls would go, except that a
// finalize has returned before anything it released is finalized.
struct Finalizing {
    bool underWay = false;
    // Released by the finalize running now, first to last.
    CFRuntimeBase* batchFirst = nullptr;
    CFRuntimeBase* batchLast = nullptr;
    // Still to finalize, next first.
    CFRuntimeBase* waiting = nullptr;
};

constinit thread_local Finalizing tFinalizing [[gnu::tls_model("initial-exec")]];

void setNextWaiting(CFRuntimeBase* object, CFRuntimeBase* next) noexcept {
    object->retainCount.store(static_cast<CFIndex>(reinterpret_cast<intptr_t>(next)), std::memory_order_relaxed);
}

CFRuntimeBase* nextWaiting(const CFRuntimeBase* object) noexcept {
    return reinterpret_cast<CFRuntimeBase*>(
        static_cast<intptr_t>(object->retainCount.load(std::memory_order_relaxed)));
}

void putAside(Finalizing& state, CFRuntimeBase* object) noexcept {
    setNextWaiting(object, nullptr);
    if (state.batchLast) {
        setNextWaiting(state.batchLast, object);
    } else {
        state.batchFirst = object;
    }
    state.batchLast = object;
}

// Finalizes what was put aside, and what their finalizes put aside, until
// nothing is left.
[[gnu::noinline]] void finalizeWaiting(Finalizing& state) noexcept {
    for (;;) {
        if (state.batchFirst) {
            setNextWaiting(state.batchLast, state.waiting);
            state.waiting = state.batchFirst;
            state.batchFirst = state.batchLast = nullptr;
        }
        CFRuntimeBase* object = state.waiting;
        if (!object) return;
        state.waiting = nextWaiting(object);
        kTypeTable[object->typeID].finalize(object);
    }
}

}  // namespace

CFTypeRef retain(CFTypeRef cf) noexcept {
    if (!cf) return cf;
    TV_CHECK_LIVE(cf, "CFRetain");
    auto* base = const_cast<CFRuntimeBase*>(header(cf, "CFRetain"));
    if (!(base->flags & kObjectImmortal)) base->retainCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void release(CFTypeRef cf) noexcept {
    if (!cf) return;
    TV_CHECK_LIVE(cf, "CFRelease");
    auto* base = const_cast<CFRuntimeBase*>(header(cf, "CFRelease"));
    const CFTypeID typeID = base->typeID;
    if (base->flags & kObjectImmortal) return;
    if (base->flags & kObjectResident) {
        // Never below the library's own retain.
        CFIndex count = base->retainCount.load(std::memory_order_relaxed);
        while (count > 1 &&
               !base->retainCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
        }
        return;
    }
    // The last retain: no other thread holds one, and those that released
    // theirs did so before this load (acquire).
    const bool last = (base->retainCount.load(std::memory_order_acquire) == 1 &&
                       !(base->flags & kObjectListedUnretained)) ||
                      base->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    if (!last) return;
    const TypeClass& cls = kTypeTable[typeID];  // in use: header() checked
#ifdef TREVALUNE_CF_TEST_HOOKS
    noteObjectFreed(typeID);
#endif
    // Forgotten before the memory goes, so that a new object at the same
    // address is never forgotten by mistake.
    forgetObject(base);
    if (!cls.finalize) return;
    Finalizing& state = tFinalizing;
    if (!state.underWay) [[likely]] {
        state.underWay = true;
        cls.finalize(base);
        if (state.batchFirst) [[unlikely]] finalizeWaiting(state);
        state.underWay = false;
    } else if (!(base->flags & kObjectListedUnretained)) {
        putAside(state, base);
    } else {
        // Its retain count is read by whoever looks it up in its list, so
        // it cannot be linked through it; such objects (bundles) hold no
        // others of their kind, and what they hold is put aside as usual.
        cls.finalize(base);
    }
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

const char* editRefusal(const CFRuntimeBase* object) noexcept {
    const bool mayEdit = (object->flags & kObjectMutable) && !(object->flags & kObjectImmortal);
    return mayEdit ? nullptr : "immutable";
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

CFHashCode hashMemory(const void* data, size_t size) noexcept {
    // Two independent lanes of eight bytes, so that one multiplication need
    // not wait for the other; the last bytes read as one word, overlapping
    // those before them, rather than copied one by one.
    constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto word = [bytes](size_t at) {
        uint64_t w;
        std::memcpy(&w, bytes + at, sizeof w);
        return w;
    };
    const auto step = [](uint64_t lane, uint64_t w, int rotation) {
        return std::rotl((lane ^ w) * kMultiplier, rotation);
    };
    uint64_t a = 0x9E3779B97F4A7C15ull ^ size, b = 0xC2B2AE3D27D4EB4Full;
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        a = step(a, word(i), 29);
        b = step(b, word(i + 8), 31);
    }
    if (size - i >= 8) {
        a = step(a, word(i), 29);
        i += 8;
    }
    if (const size_t rest = size - i) {  // 1 to 7 bytes
        uint64_t w;
        if (size >= 8) {
            w = word(size - 8) >> (8 * (8 - rest));
        } else if (rest >= 4) {
            uint32_t low, high;
            std::memcpy(&low, bytes + i, 4);
            std::memcpy(&high, bytes + size - 4, 4);
            w = low | uint64_t(high) << 32;
        } else {
            w = bytes[i] | uint64_t(bytes[i + rest / 2]) << 8 | uint64_t(bytes[size - 1]) << 16;
        }
        b = step(b, w, 31);
    }
    uint64_t hash = a ^ std::rotl(b, 17);
    hash ^= hash >> 32;
    hash *= 0xc4ceb9fe1a85ec53ull;
    return static_cast<CFHashCode>(hash ^ (hash >> 29));
}

#ifdef TREVALUNE_CF_TEST_HOOKS
namespace {

constexpr size_t kMaxCounters = 1024;

// The counts of one thread: the calls of each counted function and the
// objects made less those freed, per type. Only the thread that holds a block
// changes its counts, by a plain load and store; readers add up every block.
// A block outlives its thread and passes to the next thread that starts
// counting, so no count is ever lost.
struct CountBlock {
    std::atomic<CFIndex> counts[kMaxTypeIDs + kMaxCounters];
};

// Where the counts are in a block.
constexpr size_t liveSlot(CFTypeID typeID) noexcept {
    return typeID;
}
constexpr size_t callSlot(size_t counter) noexcept {
    return kMaxTypeIDs + counter;
}

struct Counting {
    std::mutex mutex;  // guards the lists and the baseline
    std::vector<std::unique_ptr<CountBlock>> blocks;
    std::vector<CountBlock*> unused;  // blocks whose thread has ended
    // Counts of a thread that is ending or could not get a block of its own,
    // changed by atomic additions.
    CountBlock shared;
    // The call counts at the last reset.
    CFIndex baseline[kMaxTypeIDs + kMaxCounters] = {};
    std::atomic<CallCounter*> counters{nullptr};
    std::atomic<size_t> nextIndex{0};
};

Counting& counting() {
    static auto* state = new Counting();  // kept for the whole run
    return *state;
}

constinit thread_local CountBlock* tBlock [[gnu::tls_model("initial-exec")]] = nullptr;
constinit thread_local bool tBlockReturned [[gnu::tls_model("initial-exec")]] = false;

// Hands the thread's block on when the thread ends.
struct BlockReturn {
    ~BlockReturn() {
        Counting& state = counting();
        std::lock_guard lock(state.mutex);
        state.unused.push_back(tBlock);  // reserved when the block was taken
        tBlock = nullptr;
        tBlockReturned = true;
    }
};

// The thread's block, or nullptr when the thread has to count in the shared
// block.
CountBlock* threadBlock() noexcept {
    if (CountBlock* block = tBlock) [[likely]] return block;
    if (tBlockReturned) return nullptr;
    try {
        Counting& state = counting();
        {
            std::lock_guard lock(state.mutex);
            state.unused.reserve(state.blocks.size() + 1);
            if (!state.unused.empty()) {
                tBlock = state.unused.back();
                state.unused.pop_back();
            } else {
                state.blocks.reserve(state.blocks.size() + 1);
                state.blocks.push_back(std::make_unique<CountBlock>());
                tBlock = state.blocks.back().get();
            }
        }
        static thread_local BlockReturn giveBack;
        (void)giveBack;
        return tBlock;
    } catch (...) {
        return nullptr;
    }
}

void add(size_t slot, CFIndex amount) noexcept {
    if (CountBlock* block = threadBlock()) [[likely]] {
        std::atomic<CFIndex>& count = block->counts[slot];
        count.store(count.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    } else {
        counting().shared.counts[slot].fetch_add(amount, std::memory_order_relaxed);
    }
}

// The sum of one count over every block. The caller holds the mutex.
CFIndex total(const Counting& state, size_t slot) noexcept {
    CFIndex sum = state.shared.counts[slot].load(std::memory_order_relaxed);
    for (const auto& block : state.blocks) sum += block->counts[slot].load(std::memory_order_relaxed);
    return sum;
}

}  // namespace

void noteObjectCreated(CFTypeID typeID) noexcept {
    add(liveSlot(typeID), 1);
}

void noteObjectFreed(CFTypeID typeID) noexcept {
    add(liveSlot(typeID), -1);
}

CFIndex liveObjectCount(CFTypeID typeID) noexcept {
    if (typeID >= kTypeIDCount) return 0;
    Counting& state = counting();
    std::lock_guard lock(state.mutex);
    if (typeID != kNotATypeID) return total(state, liveSlot(typeID));
    CFIndex sum = 0;
    for (size_t type = 0; type < kTypeIDCount; ++type) sum += total(state, liveSlot(type));
    return sum;
}

CallCounter::CallCounter(const char* name) noexcept
    : name_(name), index_(counting().nextIndex.fetch_add(1, std::memory_order_relaxed)) {
    std::atomic<CallCounter*>& head = counting().counters;
    CallCounter* first = head.load(std::memory_order_acquire);
    do {
        next_ = first;
    } while (!head.compare_exchange_weak(first, this, std::memory_order_acq_rel));
}

void CallCounter::countCall(size_t index) noexcept {
    if (index < kMaxCounters) [[likely]] add(callSlot(index), 1);
}

CFIndex callCount(const char* name) noexcept {
    Counting& state = counting();
    std::lock_guard lock(state.mutex);
    CFIndex sum = 0;
    for (CallCounter* c = state.counters.load(std::memory_order_acquire); c; c = c->next_) {
        if (c->index_ < kMaxCounters && std::strcmp(c->name_, name) == 0) {
            sum += total(state, callSlot(c->index_)) - state.baseline[callSlot(c->index_)];
        }
    }
    return sum;
}

void resetCallCounts() noexcept {
    Counting& state = counting();
    std::lock_guard lock(state.mutex);
    for (CallCounter* c = state.counters.load(std::memory_order_acquire); c; c = c->next_) {
        if (c->index_ < kMaxCounters) state.baseline[callSlot(c->index_)] = total(state, callSlot(c->index_));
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
    return tv::liveObjectCount(typeID);
}

CFIndex TVCFCallCount(const char* functionName) {
    if (!functionName) return 0;
    return tv::callCount(functionName);
}

void TVCFResetCallCounts(void) {
    tv::resetCallCounts();
}

const char* TVCFEditRefusal(CFTypeRef cf) {
    if (!cf) return "null";
    return tv::editRefusal(tv::header(cf, __func__));
}
#endif

}  // extern "C"
