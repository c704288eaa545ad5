// Memory for the small objects: blocks of fixed sizes carved from slabs of
// 64 KiB, each slab holding blocks of one size, each slab with a map of
// which of its blocks hold a live object. Whether an address is the start of
// a live object is then answered from the slab's own map, found through a
// table of slab addresses, without a lock and without reading the memory
// the address points to.
//
// Every thread takes blocks from slabs of its own (one it is filling per
// size, and those with blocks it freed), so that making and freeing objects
// on one thread takes no lock and writes no memory that other threads
// write. A block freed on another thread goes back to its slab through a
// list of the slab that any thread may add to, which the owning thread
// takes over when it has no other free block left. When a thread ends, its
// slabs pass to whichever thread next needs a slab of their size; blocks
// freed into them meanwhile are taken back under the lock of the shared
// state.
//
// Memory: slabs are carved from groups of 1 MiB (operator new). A slab
// whose blocks are all free goes back to a shared pool, where any thread
// may take it for blocks of any size; the pool hands out the slab that came
// back last first, so that the slabs in use again are those still in memory.
// The pool keeps the memory of its slabs for reuse and hands it back to the
// system in bulk, the oldest slabs first, with one madvise(MADV_DONTNEED)
// for each run of adjacent slabs (the whole slab, header and live map
// included: they read as zeros afterwards, which the map of a slab without
// live blocks is):
// - past a volume: when more than kIdleSlabsBound slabs lie in the pool,
//   the oldest go back until a quarter of the bound is free again;
// - after a delay counted in blocks taken: every thread counts the blocks
//   it takes, each kTickBlocks of them move a shared clock on, and every
//   kEpochTicks ticks (an epoch) the slabs that lay in the pool through the
//   whole epoch before go back, but for the newest kIdleSlabsReserve of
//   the pool (threads that take and free many blocks at once need that
//   many now and then, however busy the others are).
// No timer and no thread of its own: memory stays in the pool while no
// thread takes blocks, up to the bound. The address ranges themselves stay
// with the slabs for the whole run, so that the table of slabs never
// changes under a reader. Each thread keeps the slab it is filling of each
// size it uses; a slab of a thread emptied by frees on other threads goes to
// the pool when that thread next runs out of blocks of that size, or when
// it ends.
//
// In AddressSanitizer builds every free block is poisoned, so that a use of
// a freed object is reported as it would be for memory from malloc.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TV_SLABS_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TV_SLABS_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TV_SLABS_POISON(address, size) ((void)(address), (void)(size))
#define TV_SLABS_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace tv {

// The layout of a slab and its block sizes (for ObjectSlabs).
namespace objectSlabLayout {

constexpr size_t kSlabBytes = size_t{64} << 10;

// Where a slab's parts are: its header (the owner's fields, then on a cache
// line of their own the blocks given back by other threads), the map of live
// blocks, then the blocks. The map has a byte for each 16 bytes of the slab,
// set while a live block starts there: an address is that of a live block
// when it is a multiple of 16 and its byte is set, whatever the size of the
// slab's blocks is at the time.
constexpr size_t kUnitBytes = 16;
constexpr size_t kLiveMapOffset = 128;
constexpr size_t kLiveMapBytes = kSlabBytes / kUnitBytes;
constexpr size_t kFirstBlock = kLiveMapOffset + kLiveMapBytes;
static_assert(kFirstBlock % kUnitBytes == 0);

// The block sizes; class 0 stands for none (a slab in the pool).
constexpr uint32_t kBlockSizes[] = {0, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512};
constexpr unsigned kClasses = sizeof kBlockSizes / sizeof kBlockSizes[0];

struct SizeClass {
    uint32_t size = 0;
    uint32_t count = 0;  // blocks per slab
};

constexpr std::array<SizeClass, kClasses> makeSizeClasses() {
    std::array<SizeClass, kClasses> classes{};
    for (unsigned c = 1; c < kClasses; ++c) {
        const uint32_t size = kBlockSizes[c];
        classes[c] = {size, static_cast<uint32_t>((kSlabBytes - kFirstBlock) / size)};
    }
    return classes;
}
inline constexpr std::array<SizeClass, kClasses> kSizeClasses = makeSizeClasses();

// The class of each size, by 16-byte steps.
constexpr std::array<uint8_t, kBlockSizes[kClasses - 1] / 16 + 1> makeClassOfSize() {
    std::array<uint8_t, kBlockSizes[kClasses - 1] / 16 + 1> classOf{};
    unsigned c = 1;
    for (size_t units = 0; units < classOf.size(); ++units) {
        while (kBlockSizes[c] < units * 16) ++c;
        classOf[units] = static_cast<uint8_t>(c);
    }
    return classOf;
}
inline constexpr std::array<uint8_t, kBlockSizes[kClasses - 1] / 16 + 1> kClassOfSize = makeClassOfSize();

}  // namespace objectSlabLayout

class ObjectSlabs {
public:
    static constexpr size_t kSlabBytes = objectSlabLayout::kSlabBytes;
    // The largest block; larger objects are made with operator new.
    static constexpr size_t kLargestBlock = objectSlabLayout::kBlockSizes[objectSlabLayout::kClasses - 1];
    // The most empty slabs the pool keeps with their memory (64 MiB), and
    // those it keeps however long they lie unused (8 MiB).
    static constexpr size_t kIdleSlabsBound = 1024;
    static constexpr size_t kIdleSlabsReserve = 128;
    // Blocks a thread takes between two ticks of the pool's clock, and the
    // ticks of an epoch (about half a million blocks).
    static constexpr uint32_t kTickBlocks = uint32_t{1} << 14;
    static constexpr uint32_t kEpochTicks = 32;

    // A block of at least `size` bytes (1 to kLargestBlock), aligned to 16
    // bytes and not yet marked live; nullptr when the calling thread can no
    // longer take blocks (it is ending) or no memory is left for a new slab.
    // Any thread.
    static void* allocate(size_t size) noexcept;

    // Gives back a block from allocate that is not marked live. Any thread,
    // also another than the one that took it.
    static void release(void* block) noexcept;

    // Marks a block from allocate as holding a live object, or no longer.
    static void markLive(void* block) noexcept;
    static void markFree(void* block) noexcept;

    enum class Check : uint8_t {
        Outside,  // not in any slab
        Live,     // the start of a block marked live
        NotLive,  // in a slab, but not the start of a block marked live
    };
    // What an address is to the slabs, without reading through it. Any
    // thread.
    static Check check(const void* address) noexcept;

    // How many slabs there are, and where.
    struct Usage {
        size_t slabs = 0;       // made so far (they are never unmade)
        size_t kept = 0;        // empty, in the pool, memory kept
        size_t returned = 0;    // empty, in the pool, memory given back or never used
        size_t handedBack = 0;  // times a slab's memory was given back so far
        size_t ownerless = 0;   // not empty, of threads that have ended
    };
    static Usage usage() noexcept;

private:
    static constexpr size_t kLiveMapOffset = objectSlabLayout::kLiveMapOffset;
    static constexpr size_t kFirstBlock = objectSlabLayout::kFirstBlock;
    static constexpr unsigned kClasses = objectSlabLayout::kClasses;
    using SizeClass = objectSlabLayout::SizeClass;
    static constexpr const auto& kSizeClasses = objectSlabLayout::kSizeClasses;

    struct FreeBlock;
    struct Slab;
    // The slow paths and the state shared by all threads (ObjectSlabs.cpp).
    struct Shared;

    // A list of slabs through their prev and next links, pushed to and
    // popped from its head.
    struct Slabs {
        Slab* head = nullptr;
        Slab* tail = nullptr;
        size_t count = 0;
        void push(Slab* slab, uint8_t list) noexcept;
        void remove(Slab* slab) noexcept;
        Slab* pop() noexcept;
    };

    // A thread's slabs, per class. Kept for the whole run once made (a
    // thread that ends leaves it to the next thread that starts), since
    // other threads may still hold its address as a slab's owner.
    struct ThreadCache {
        Slab* current[kClasses] = {};  // the slab blocks are taken from
        Slabs partial[kClasses];
        Slabs full[kClasses];
        // Set by a thread that gave a block back to a slab of this thread
        // whose list of given blocks was empty: the full slabs may have room
        // again.
        std::atomic<bool> given[kClasses] = {};
        uint32_t untilTick = kTickBlocks;  // blocks to take before the clock's next tick
        ThreadCache* nextUnused = nullptr;
    };

    // Where a slab is kept.
    enum SlabList : uint8_t {
        kNoList,
        kCurrent,            // the slab its owner takes blocks from
        kPartial,            // its owner's, with blocks its owner freed
        kFull,               // its owner's, without free blocks when last looked at
        kOwnerlessWithRoom,  // its thread ended; it has free blocks
        kOwnerlessFull,      // its thread ended; all its blocks were taken then
        kKept,               // empty, in the pool
        // (A slab whose memory went back is on no list: its header went too.)
    };

    // The header at the start of each slab.
    struct Slab {
        // The class of the blocks: 0 while in the pool. Read by any thread.
        std::atomic<uint8_t> sizeClass{0};
        // Changed by the owner, or under the shared lock when there is none.
        uint8_t list = kNoList;
        uint32_t used = 0;   // blocks taken and not given back to the owner
        uint32_t fresh = 0;  // blocks [fresh, count) untouched since the slab got its class
        FreeBlock* freeBlocks = nullptr;
        Slab* prev = nullptr;
        Slab* next = nullptr;
        // The thread whose slab it is; nullptr when its thread ended or in
        // the pool. Set under the shared lock, cleared only by the owner.
        std::atomic<ThreadCache*> owner{nullptr};
        uint64_t idleSince = 0;  // in the pool: the epoch it came back in
        // Blocks freed by other threads, added to by any thread.
        alignas(64) std::atomic<FreeBlock*> given{nullptr};

        // The byte of the live map of a block of this slab.
        std::atomic<uint8_t>& liveByte(const void* block) noexcept {
            const size_t unit = (reinterpret_cast<uintptr_t>(block) & (kSlabBytes - 1)) / objectSlabLayout::kUnitBytes;
            return reinterpret_cast<std::atomic<uint8_t>*>(reinterpret_cast<char*>(this) + kLiveMapOffset)[unit];
        }
        char* blocks() noexcept { return reinterpret_cast<char*>(this) + kFirstBlock; }
        bool hasRoom(const SizeClass& k) const noexcept { return freeBlocks || fresh < k.count; }
    };

    // The links live inside free blocks, which AddressSanitizer builds keep
    // poisoned: only these two functions read and write them.
    [[gnu::no_sanitize_address]] static FreeBlock* linkOf(const FreeBlock* block) noexcept {
        FreeBlock* next;
        __builtin_memcpy(&next, block, sizeof next);
        return next;
    }
    [[gnu::no_sanitize_address]] static void setLink(FreeBlock* block, FreeBlock* next) noexcept {
        __builtin_memcpy(static_cast<void*>(block), &next, sizeof next);
    }

    static Slab* slabOf(const void* block) noexcept {
        return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(kSlabBytes - 1));
    }
    static unsigned classOfSize(size_t size) noexcept { return objectSlabLayout::kClassOfSize[(size + 15) >> 4]; }
    static void* takeBlock(Slab* slab, const SizeClass& k) noexcept;

    // The calling thread's cache (nullptr before its first block and once it
    // is ending). Initial-exec: no lookup call; the library is loaded with
    // the program, and the few bytes fit the reserve kept for libraries
    // loaded later too.
    static constinit thread_local ThreadCache* tCache [[gnu::tls_model("initial-exec")]];

    [[gnu::noinline]] static void* allocateSlow(unsigned sizeClass) noexcept;
    [[gnu::noinline]] static void releasedOffCurrent(ThreadCache* cache, Slab* slab, unsigned sizeClass) noexcept;
    [[gnu::noinline]] static void releaseElsewhere(Slab* slab, FreeBlock* block, unsigned sizeClass) noexcept;
};

inline void* ObjectSlabs::takeBlock(Slab* slab, const SizeClass& k) noexcept {
    void* block;
    if (FreeBlock* free = slab->freeBlocks) {
        slab->freeBlocks = linkOf(free);
        block = free;
    } else {
        block = slab->blocks() + size_t{slab->fresh++} * k.size;
    }
    ++slab->used;
    TV_SLABS_UNPOISON(block, k.size);
    return block;
}

inline void* ObjectSlabs::allocate(size_t size) noexcept {
    const unsigned c = classOfSize(size);
    if (ThreadCache* cache = tCache) [[likely]] {
        if (Slab* slab = cache->current[c]) [[likely]] {
            const SizeClass& k = kSizeClasses[c];
            if (slab->hasRoom(k) && --cache->untilTick != 0) [[likely]] return takeBlock(slab, k);
        }
    }
    return allocateSlow(c);
}

inline void ObjectSlabs::release(void* block) noexcept {
    Slab* slab = slabOf(block);
    const unsigned c = slab->sizeClass.load(std::memory_order_relaxed);
    TV_SLABS_POISON(block, kSizeClasses[c].size);
    auto* free = static_cast<FreeBlock*>(block);
    ThreadCache* cache = tCache;
    if (cache && slab->owner.load(std::memory_order_relaxed) == cache) [[likely]] {
        setLink(free, slab->freeBlocks);
        slab->freeBlocks = free;
        --slab->used;
        if (slab->list != kCurrent) [[unlikely]] releasedOffCurrent(cache, slab, c);
        return;
    }
    releaseElsewhere(slab, free, c);
}

inline void ObjectSlabs::markLive(void* block) noexcept {
    slabOf(block)->liveByte(block).store(1, std::memory_order_release);
}

inline void ObjectSlabs::markFree(void* block) noexcept {
    slabOf(block)->liveByte(block).store(0, std::memory_order_release);
}

}  // namespace tv
