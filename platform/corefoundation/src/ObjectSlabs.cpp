// The slabs of the small objects (see ObjectSlabs.h): the table of slabs,
// the pool and the memory it hands back, the hand-over of a thread's slabs
// when it ends, and the slow paths of taking and giving back blocks.
#include "ObjectSlabs.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace tv {

namespace {

using namespace objectSlabLayout;

constexpr unsigned kSlabShift = 16;
static_assert(size_t{1} << kSlabShift == kSlabBytes);
constexpr size_t kGroupSlabs = 16;
constexpr size_t kGroupBytes = kGroupSlabs * kSlabBytes;

// Every block is aligned to the map's units and has room for a link.
constexpr bool sizeClassesHold() {
    for (unsigned c = 1; c < kClasses; ++c) {
        const SizeClass& k = kSizeClasses[c];
        if (k.size % kUnitBytes != 0 || k.size < sizeof(void*) || k.count == 0) return false;
    }
    return kFirstBlock % kUnitBytes == 0 && kClasses <= 256;
}
static_assert(sizeClassesHold());

// The table of slabs: the slab of each 64 KiB of the address space that
// holds one, in two levels. The upper 16 bits of a 48-bit address choose a
// map of the slabs of 4 GiB, the next 16 bits the slab. Entries are set once
// and never cleared (slabs are never unmade), so readers need no lock.
constexpr unsigned kAddressBits = 48;
constexpr size_t kTopEntries = size_t{1} << (kAddressBits - 32);
constexpr size_t kMapEntries = size_t{1} << (32 - kSlabShift);

}  // namespace

struct ObjectSlabs::FreeBlock {};

struct ObjectSlabs::Shared {
    struct SlabMap {
        std::atomic<Slab*> slabs[kMapEntries];
    };
    static constinit std::atomic<SlabMap*> slabMaps[kTopEntries];

    std::mutex mutex;  // guards everything below, and the slabs without an owner
    // The pool: slabs with their memory, the newest at the head; and those
    // whose memory went back (or was never used), in an array with room for
    // every slab, since their headers are gone.
    Slabs kept;
    Slab** returned = nullptr;
    size_t returnedCount = 0;
    size_t returnedRoom = 0;
    size_t handedBack = 0;
    // The clock of the pool (see ObjectSlabs.h).
    uint64_t ticks = 0;
    uint64_t epoch = 0;
    Slabs ownerlessWithRoom[kClasses];
    Slabs ownerlessFull[kClasses];
    ThreadCache* unusedCaches = nullptr;
    size_t slabs = 0;

    static Shared& state() {
        // Kept for the whole run: objects may be freed while the program's
        // static objects are destroyed.
        static auto* shared = new Shared;
        return *shared;
    }

    static Slab* registeredSlab(uintptr_t address) noexcept {
        if (address >> kAddressBits) return nullptr;
        const SlabMap* map = slabMaps[address >> 32].load(std::memory_order_acquire);
        if (!map) return nullptr;
        return map->slabs[(address >> kSlabShift) & (kMapEntries - 1)].load(std::memory_order_acquire);
    }

    // Moves the blocks other threads gave back into the slab's own free
    // list. The caller owns the slab, or holds the lock when it has no
    // owner.
    static void takeGiven(Slab* slab) noexcept {
        FreeBlock* given = slab->given.exchange(nullptr, std::memory_order_acquire);
        if (!given) return;
        uint32_t count = 1;
        FreeBlock* last = given;
        while (FreeBlock* next = linkOf(last)) {
            last = next;
            ++count;
        }
        setLink(last, slab->freeBlocks);
        slab->freeBlocks = given;
        slab->used -= count;
    }

    // An empty slab on no list into the pool. The caller holds the lock.
    void toPool(Slab* slab) noexcept {
        slab->sizeClass.store(0, std::memory_order_release);
        slab->owner.store(nullptr, std::memory_order_relaxed);
        slab->freeBlocks = nullptr;
        slab->fresh = 0;
        slab->idleSince = epoch;
        kept.push(slab, kKept);
        if (kept.count > kIdleSlabsBound) handBack(kept.count - kIdleSlabsBound * 3 / 4, UINT64_MAX);
    }

    // Gives back the memory of up to `most` of the oldest slabs of the pool
    // that came back before epoch `before`. The caller holds the lock.
    void handBack(size_t most, uint64_t before) noexcept {
        Slab** const first = returned + returnedCount;
        Slab** last = first;
        while (most > 0 && kept.tail && kept.tail->idleSince < before) {
            Slab* slab = kept.tail;
            kept.remove(slab);
            *last++ = slab;
            --most;
        }
        if (last == first) return;
        // One call for each run of adjacent slabs. Nothing reads the headers
        // of these slabs any more, and the map of live blocks, which
        // TVCFIsObject may read at any time, is all free before and after.
        std::sort(first, last, std::less<>());
        for (Slab** run = first; run != last;) {
            Slab** end = run + 1;
            while (end != last && reinterpret_cast<char*>(*end) == reinterpret_cast<char*>(end[-1]) + kSlabBytes) {
                ++end;
            }
            ::madvise(*run, static_cast<size_t>(end - run) * kSlabBytes, MADV_DONTNEED);
            run = end;
        }
        // Taken from the end: the lowest addresses first.
        std::reverse(first, last);
        handedBack += static_cast<size_t>(last - first);
        returnedCount += static_cast<size_t>(last - first);
    }

    // The clock moves on; at the start of an epoch the slabs that lay in
    // the pool through the whole epoch before go back, but for the newest
    // kIdleSlabsReserve.
    static void tick() noexcept {
        Shared& shared = state();
        std::lock_guard lock(shared.mutex);
        if (++shared.ticks % kEpochTicks != 0) return;
        ++shared.epoch;
        if (shared.kept.count > kIdleSlabsReserve) {
            shared.handBack(shared.kept.count - kIdleSlabsReserve, shared.epoch - 1);
        }
    }

    // The slabs of a new group into the pool (their memory, untouched,
    // counts as given back). The caller holds the lock. False when out of
    // memory.
    bool addGroup() noexcept {
        void* memory = ::operator new(kGroupBytes, std::align_val_t{kSlabBytes}, std::nothrow);
        if (!memory) return false;
        const auto start = reinterpret_cast<uintptr_t>(memory);
        // The maps that are to hold the group's slabs (a group may straddle
        // two).
        SlabMap* maps[kGroupSlabs] = {};
        for (size_t i = 0; i < kGroupSlabs; ++i) {
            const uintptr_t at = start + i * kSlabBytes;
            if (at >> kAddressBits) break;
            std::atomic<SlabMap*>& top = slabMaps[at >> 32];
            SlabMap* map = top.load(std::memory_order_relaxed);
            if (!map) {
                // Zeroed pages from calloc: the entries of slabs never made
                // cost no memory.
                map = static_cast<SlabMap*>(std::calloc(1, sizeof(SlabMap)));
                if (!map) break;
                top.store(map, std::memory_order_release);
            }
            maps[i] = map;
        }
        if (!maps[kGroupSlabs - 1] || !roomToReturn(slabs + kGroupSlabs)) {
            ::operator delete(memory, std::align_val_t{kSlabBytes});
            return false;
        }
        static_assert(sizeof(Slab) <= kLiveMapOffset, "the header ends before the live map");
        for (size_t i = 0; i < kGroupSlabs; ++i) {
            char* at = static_cast<char*>(memory) + i * kSlabBytes;
            Slab* slab = new (at) Slab;
            // The memory may have held anything before (the allocator's
            // fresh pages are zero, its reused ones are not): no block is
            // live yet.
            std::memset(at + kLiveMapOffset, 0, kLiveMapBytes);
            TV_SLABS_POISON(at + kFirstBlock, kSlabBytes - kFirstBlock);
            const uintptr_t entry = (reinterpret_cast<uintptr_t>(at) >> kSlabShift) & (kMapEntries - 1);
            maps[i]->slabs[entry].store(slab, std::memory_order_release);
            returned[returnedCount + kGroupSlabs - 1 - i] = slab;  // taken from the end
        }
        returnedCount += kGroupSlabs;
        slabs += kGroupSlabs;
        return true;
    }

    // Room in the array of slabs without memory for `count` of them. The
    // caller holds the lock.
    bool roomToReturn(size_t count) noexcept {
        if (count <= returnedRoom) return true;
        const size_t room = std::max(count, returnedRoom * 2);
        void* grown = std::realloc(returned, room * sizeof(Slab*));
        if (!grown) return false;
        returned = static_cast<Slab**>(grown);
        returnedRoom = room;
        return true;
    }

    // A slab with room for a block of class c for the cache: one left by an
    // ended thread, else one from the pool. The caller holds the lock.
    Slab* take(ThreadCache* cache, unsigned c) noexcept {
        if (Slab* slab = ownerlessWithRoom[c].pop()) {
            takeGiven(slab);
            slab->owner.store(cache, std::memory_order_relaxed);
            return slab;
        }
        Slab* slab = kept.pop();
        if (!slab) {
            if (returnedCount == 0 && !addGroup()) return nullptr;
            slab = returned[--returnedCount];
        }
        slab->used = 0;
        slab->fresh = 0;
        slab->freeBlocks = nullptr;
        slab->owner.store(cache, std::memory_order_relaxed);
        slab->sizeClass.store(static_cast<uint8_t>(c), std::memory_order_release);
        return slab;
    }

    // Takes over one slab of an ending thread. The caller holds the lock.
    void leave(Slab* slab, unsigned c) noexcept {
        slab->owner.store(nullptr, std::memory_order_release);
        takeGiven(slab);
        if (slab->used == 0) {
            toPool(slab);
        } else if (slab->hasRoom(kSizeClasses[c])) {
            ownerlessWithRoom[c].push(slab, kOwnerlessWithRoom);
        } else {
            ownerlessFull[c].push(slab, kOwnerlessFull);
        }
    }

    static bool ownerless(const Slab* slab) noexcept {
        return slab->list == kOwnerlessWithRoom || slab->list == kOwnerlessFull;
    }

    // A slab without an owner after blocks came back to it: the blocks
    // other threads gave back are taken, and the slab moves to the list that
    // fits it now. The caller holds the lock.
    void settle(Slab* slab, unsigned c) noexcept {
        takeGiven(slab);
        if (slab->used == 0) {
            (slab->list == kOwnerlessFull ? ownerlessFull[c] : ownerlessWithRoom[c]).remove(slab);
            toPool(slab);
        } else if (slab->list == kOwnerlessFull && slab->hasRoom(kSizeClasses[c])) {
            ownerlessFull[c].remove(slab);
            ownerlessWithRoom[c].push(slab, kOwnerlessWithRoom);
        }
    }

    // The thread's slabs go to the shared lists when it ends, and its cache
    // to the next thread that starts.
    struct CacheRelease {
        ~CacheRelease() {
            ThreadCache* cache = tCache;
            tCacheEnded = true;
            tCache = nullptr;
            if (!cache) return;
            Shared& shared = state();
            std::lock_guard lock(shared.mutex);
            for (unsigned c = 1; c < kClasses; ++c) {
                if (Slab* slab = cache->current[c]) shared.leave(slab, c);
                cache->current[c] = nullptr;
                while (Slab* slab = cache->partial[c].pop()) shared.leave(slab, c);
                while (Slab* slab = cache->full[c].pop()) shared.leave(slab, c);
                cache->given[c].store(false, std::memory_order_relaxed);
            }
            cache->nextUnused = shared.unusedCaches;
            shared.unusedCaches = cache;
        }
    };
    static constinit thread_local bool tCacheEnded [[gnu::tls_model("initial-exec")]];

    static ThreadCache* attachCache() noexcept {
        if (tCacheEnded) return nullptr;
        Shared& shared = state();
        {
            std::lock_guard lock(shared.mutex);
            if (ThreadCache* cache = shared.unusedCaches) {
                shared.unusedCaches = cache->nextUnused;
                cache->nextUnused = nullptr;
                tCache = cache;
            } else {
                tCache = new (std::nothrow) ThreadCache;
            }
        }
        if (tCache) {
            static thread_local CacheRelease release;
            (void)release;
        }
        return tCache;
    }

    // The slab's blocks are all free: into the pool.
    static void emptied(Slab* slab) noexcept {
        Shared& shared = state();
        std::lock_guard lock(shared.mutex);
        shared.toPool(slab);
    }
};

constinit std::atomic<ObjectSlabs::Shared::SlabMap*> ObjectSlabs::Shared::slabMaps[kTopEntries] = {};
constinit thread_local ObjectSlabs::ThreadCache* ObjectSlabs::tCache = nullptr;
constinit thread_local bool ObjectSlabs::Shared::tCacheEnded = false;

void ObjectSlabs::Slabs::push(Slab* slab, uint8_t list) noexcept {
    slab->list = list;
    slab->prev = nullptr;
    slab->next = head;
    if (head) {
        head->prev = slab;
    } else {
        tail = slab;
    }
    head = slab;
    ++count;
}

void ObjectSlabs::Slabs::remove(Slab* slab) noexcept {
    if (slab->prev) {
        slab->prev->next = slab->next;
    } else {
        head = slab->next;
    }
    if (slab->next) {
        slab->next->prev = slab->prev;
    } else {
        tail = slab->prev;
    }
    slab->prev = slab->next = nullptr;
    slab->list = kNoList;
    --count;
}

ObjectSlabs::Slab* ObjectSlabs::Slabs::pop() noexcept {
    Slab* slab = head;
    if (slab) remove(slab);
    return slab;
}

void* ObjectSlabs::allocateSlow(unsigned c) noexcept {
    ThreadCache* cache = tCache ? tCache : Shared::attachCache();
    if (!cache) return nullptr;
    if (cache->untilTick == 0) {
        cache->untilTick = kTickBlocks;
        Shared::tick();
    }
    const SizeClass& k = kSizeClasses[c];
    Slab* slab = cache->current[c];
    if (slab) {
        Shared::takeGiven(slab);
        if (!slab->hasRoom(k)) {
            cache->full[c].push(slab, kFull);
            cache->current[c] = slab = nullptr;
        }
    }
    if (!slab) slab = cache->partial[c].pop();
    if (!slab && cache->given[c].exchange(false, std::memory_order_acquire)) {
        // Full slabs that other threads gave blocks back to. Empty ones go
        // to the pool, but one that is about to be used.
        Slabs& full = cache->full[c];
        for (Slab* s = full.head; s;) {
            Slab* next = s->next;
            if (s->given.load(std::memory_order_relaxed)) {
                full.remove(s);
                Shared::takeGiven(s);
                if (!slab) {
                    slab = s;
                } else if (s->used == 0) {
                    Shared::emptied(s);
                } else {
                    cache->partial[c].push(s, kPartial);
                }
            }
            s = next;
        }
    }
    if (!slab) {
        Shared& shared = Shared::state();
        std::lock_guard lock(shared.mutex);
        slab = shared.take(cache, c);
        if (!slab) return nullptr;
    }
    slab->list = kCurrent;
    cache->current[c] = slab;
    return takeBlock(slab, k);
}

void ObjectSlabs::releasedOffCurrent(ThreadCache* cache, Slab* slab, unsigned c) noexcept {
    if (slab->used == 0) {
        (slab->list == kFull ? cache->full[c] : cache->partial[c]).remove(slab);
        Shared::emptied(slab);
    } else if (slab->list == kFull) {
        cache->full[c].remove(slab);
        cache->partial[c].push(slab, kPartial);
    }
}

void ObjectSlabs::releaseElsewhere(Slab* slab, FreeBlock* block, unsigned c) noexcept {
    ThreadCache* owner = slab->owner.load(std::memory_order_acquire);
    if (!owner) {
        Shared& shared = Shared::state();
        std::lock_guard lock(shared.mutex);
        if (!slab->owner.load(std::memory_order_relaxed) && Shared::ownerless(slab)) {
            setLink(block, slab->freeBlocks);
            slab->freeBlocks = block;
            --slab->used;
            shared.settle(slab, c);
            return;
        }
        owner = slab->owner.load(std::memory_order_relaxed);
    }
    FreeBlock* head = slab->given.load(std::memory_order_relaxed);
    do {
        setLink(block, head);
    } while (!slab->given.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
    // The owner looks at its full slabs again when it runs out. The owner
    // is read again: the slab may have passed to another thread since it
    // was read above (one that took what was given before this block).
    owner = slab->owner.load(std::memory_order_acquire);
    if (!head && owner) owner->given[c].store(true, std::memory_order_release);
    // The owner may have ended meanwhile, before it could take this block:
    // then it is taken back here. (A slab's memory stays in place for the
    // whole run, so looking at it again is safe.)
    if (!owner) {
        Shared& shared = Shared::state();
        std::lock_guard lock(shared.mutex);
        if (!slab->owner.load(std::memory_order_relaxed) && Shared::ownerless(slab)) shared.settle(slab, c);
    }
}

ObjectSlabs::Check ObjectSlabs::check(const void* address) noexcept {
    const auto at = reinterpret_cast<uintptr_t>(address);
    Slab* slab = Shared::registeredSlab(at);
    if (!slab) return Check::Outside;
    // Only the start of a live block has its byte set (the bytes of the
    // header's units never are), whatever size the blocks have now.
    if (at % kUnitBytes != 0) return Check::NotLive;
    return slab->liveByte(address).load(std::memory_order_acquire) ? Check::Live : Check::NotLive;
}

ObjectSlabs::Usage ObjectSlabs::usage() noexcept {
    Shared& shared = Shared::state();
    std::lock_guard lock(shared.mutex);
    Usage usage;
    usage.slabs = shared.slabs;
    usage.kept = shared.kept.count;
    usage.returned = shared.returnedCount;
    usage.handedBack = shared.handedBack;
    for (unsigned c = 1; c < kClasses; ++c) {
        usage.ownerless += shared.ownerlessWithRoom[c].count + shared.ownerlessFull[c].count;
    }
    return usage;
}

}  // namespace tv
