// The slabs of the small objects on their own (a copy of them built into
// this test): blocks of each size, the live map at slab boundaries, blocks
// freed on other threads and after their thread ended, and empty slabs going
// back to the pool and out of it again, their memory handed back past the
// pool's bound or once unused for an epoch of its clock (moved on here by
// taking blocks, never by waiting).
#include "ObjectSlabs.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using tv::ObjectSlabs;
using Check = ObjectSlabs::Check;

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

const char* at(const void* block, ptrdiff_t offset) {
    return static_cast<const char*>(block) + offset;
}

// Blocks taken on the calling thread and marked live; all given back at the
// end.
class LiveBlocks {
public:
    explicit LiveBlocks(size_t size) : size_(size) {}
    ~LiveBlocks() { freeAll(); }
    LiveBlocks(const LiveBlocks&) = delete;

    void* add() {
        void* block = ObjectSlabs::allocate(size_);
        if (!block) return nullptr;
        std::memset(block, 0xA5, size_);
        ObjectSlabs::markLive(block);
        blocks_.push_back(block);
        return block;
    }
    void freeAll() {
        for (void* block : blocks_) free(block);
        blocks_.clear();
    }
    static void free(void* block) {
        ObjectSlabs::markFree(block);
        ObjectSlabs::release(block);
    }
    std::vector<void*>& blocks() { return blocks_; }

private:
    size_t size_;
    std::vector<void*> blocks_;
};

// Slabs with blocks in use: those of running threads and the not yet empty
// ones of ended threads.
size_t inUse(const ObjectSlabs::Usage& usage) {
    return usage.slabs - usage.kept - usage.returned;
}

// Takes and gives back blocks one at a time on the calling thread: the
// pool's clock moves on a tick for each ObjectSlabs::kTickBlocks of them,
// and nothing comes into the pool or leaves it (but perhaps one slab for
// the blocks).
void takeAndGiveBack(size_t blocks) {
    for (size_t i = 0; i < blocks; ++i) ObjectSlabs::release(ObjectSlabs::allocate(32));
}

constexpr size_t kEpochBlocks = size_t{ObjectSlabs::kEpochTicks} * ObjectSlabs::kTickBlocks;

// Enough blocks taken that every slab now in the pool has lain there through
// a whole epoch: the memory of all but the newest kIdleSlabsReserve goes
// back.
void handBackThePool() {
    takeAndGiveBack(2 * kEpochBlocks + ObjectSlabs::kTickBlocks);
}

// Slabs full of blocks taken now and freed later: freed after the slabs a
// test empties, they are the newest of the pool, the reserve it keeps, and
// the slabs emptied before them are the ones that go back.
class NewerSlabs {
public:
    NewerSlabs() {
        const size_t perSlab = (ObjectSlabs::kSlabBytes - tv::objectSlabLayout::kFirstBlock) / ObjectSlabs::kLargestBlock;
        // Two more than the reserve: the last stays with the thread, and
        // one may serve the blocks taken to move the clock on.
        for (size_t i = 0; i < (ObjectSlabs::kIdleSlabsReserve + 2) * perSlab; ++i) blocks_.add();
    }
    void intoThePool() { blocks_.freeAll(); }

private:
    LiveBlocks blocks_{ObjectSlabs::kLargestBlock};
};

// The pages of a slab that are in memory. Asked before anything reads the
// slab: a page read after its memory went back holds the zero page.
size_t residentPages(uintptr_t slab) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(ObjectSlabs::kSlabBytes / page);
    if (::mincore(reinterpret_cast<void*>(slab), ObjectSlabs::kSlabBytes, resident.data()) != 0) return SIZE_MAX;
    return static_cast<size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char in) { return in & 1; }));
}

// The blocks by slab, in address order within each.
std::map<uintptr_t, std::vector<const char*>> bySlab(const std::vector<void*>& blocks) {
    std::map<uintptr_t, std::vector<const char*>> slabs;
    for (void* block : blocks) {
        slabs[addressOf(block) & ~(ObjectSlabs::kSlabBytes - 1)].push_back(static_cast<const char*>(block));
    }
    for (auto& [slab, inSlab] : slabs) std::sort(inSlab.begin(), inSlab.end());
    return slabs;
}

TEST(ObjectSlabsTest, AddressesOutsideTheSlabsAreOutside) {
    int onTheStack = 0;
    static const long staticData[2] = {1, 2};
    void* heapBlock = std::malloc(64);
    const std::vector<std::pair<const char*, const void*>> cases = {
        {"NULL", nullptr},
        {"a stack address", &onTheStack},
        {"static data", staticData},
        {"a heap block", heapBlock},
        {"the highest address", reinterpret_cast<const void*>(~uintptr_t{0})},
        {"an address above 48 bits", reinterpret_cast<const void*>(uintptr_t{1} << 50)},
        {"an odd low address", reinterpret_cast<const void*>(uintptr_t{1})},
    };
    for (const auto& [name, pointer] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ObjectSlabs::check(pointer), Check::Outside);
    }
    std::free(heapBlock);
}

TEST(ObjectSlabsTest, EveryBlockSizeIsAlignedAndLiveOnlyAtItsStartWhileMarked) {
    // Sizes at and around the class boundaries, the largest included.
    for (size_t size : {size_t{1}, size_t{16}, size_t{32}, size_t{33}, size_t{48}, size_t{56}, size_t{100},
                        size_t{256}, size_t{257}, size_t{511}, ObjectSlabs::kLargestBlock}) {
        SCOPED_TRACE(size);
        LiveBlocks live(size);
        void* a = live.add();
        void* b = live.add();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(addressOf(a) % 16, 0u);
        EXPECT_EQ(addressOf(b) % 16, 0u);
        EXPECT_GE(static_cast<size_t>(std::abs(static_cast<char*>(b) - static_cast<char*>(a))), size);
        EXPECT_EQ(ObjectSlabs::check(a), Check::Live);
        for (ptrdiff_t offset : {ptrdiff_t{1}, ptrdiff_t{8}, ptrdiff_t{16}, static_cast<ptrdiff_t>(size) - 1}) {
            if (offset <= 0) continue;
            EXPECT_EQ(ObjectSlabs::check(at(a, offset)), Check::NotLive) << "offset " << offset;
        }
        ObjectSlabs::markFree(a);
        EXPECT_EQ(ObjectSlabs::check(a), Check::NotLive) << "marked free";
        EXPECT_EQ(ObjectSlabs::check(b), Check::Live) << "a neighbour marked free with it";
        ObjectSlabs::markLive(a);
    }
}

TEST(ObjectSlabsTest, NewSlabsOnMemoryThatHeldOtherBytesHaveNoLiveBlockYet) {
    // Memory the allocator hands out again rather than fresh from the
    // kernel: large requests come from the heap, and a freed large block
    // full of set bits stays there for the slabs' next group. (Builds with
    // an allocator of their own, as under the sanitizers, may ignore this.)
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    constexpr size_t kDirtyBytes = size_t{8} << 20;
    void* dirty = std::malloc(kDirtyBytes);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xFF, kDirtyBytes);
    asm volatile("" : : "r"(dirty) : "memory");  // the bytes are written before the block is freed
    void* after = std::malloc(64);  // keeps the freed block from the heap's top
    std::free(dirty);

    // Blocks until the pool is used up and new groups of slabs were made.
    LiveBlocks live(ObjectSlabs::kLargestBlock);
    const size_t slabsBefore = ObjectSlabs::usage().slabs;
    while (ObjectSlabs::usage().slabs < slabsBefore + 2 * 16) ASSERT_NE(live.add(), nullptr);
    for (void* block : live.blocks()) {
        for (size_t offset = 16; offset < ObjectSlabs::kLargestBlock; offset += 16) {
            ASSERT_EQ(ObjectSlabs::check(at(block, static_cast<ptrdiff_t>(offset))), Check::NotLive)
                << "inside a block, offset " << offset;
        }
        ASSERT_EQ(ObjectSlabs::check(block), Check::Live);
    }
    live.freeAll();
    std::free(after);
}

TEST(ObjectSlabsTest, AFreedBlockIsNotLiveUntilItHoldsAnObjectAgain) {
    LiveBlocks live(48);
    void* block = live.add();
    ASSERT_NE(block, nullptr);
    LiveBlocks::free(block);
    live.blocks().clear();
    EXPECT_EQ(ObjectSlabs::check(block), Check::NotLive);
    // The thread's last freed block is the next one it takes.
    void* again = ObjectSlabs::allocate(48);
    ASSERT_EQ(again, block);
    EXPECT_EQ(ObjectSlabs::check(again), Check::NotLive) << "live before it was marked";
    ObjectSlabs::markLive(again);
    EXPECT_EQ(ObjectSlabs::check(block), Check::Live);
    LiveBlocks::free(again);
}

TEST(ObjectSlabsTest, BlocksSpanningSeveralSlabsAnswerAtEveryBoundary) {
    // Enough blocks of each of two sizes to fill several slabs.
    for (size_t size : {size_t{48}, size_t{512}}) {
        SCOPED_TRACE(size);
        LiveBlocks live(size);
        const size_t perSlab = ObjectSlabs::kSlabBytes / size;
        for (size_t i = 0; i < 5 * perSlab; ++i) ASSERT_NE(live.add(), nullptr);
        const auto slabs = bySlab(live.blocks());
        ASSERT_GE(slabs.size(), 4u);
        size_t wrong = 0;
        for (const auto& [slab, blocks] : slabs) {
            const char* first = blocks.front();
            const char* last = blocks.back();
            const std::vector<std::pair<const void*, Check>> cases = {
                {reinterpret_cast<const void*>(slab), Check::NotLive},  // the slab's header
                {first - 16, Check::NotLive},
                {first, Check::Live},
                {last, Check::Live},
                {last + 8, Check::NotLive},
                {last + size - 1, Check::NotLive},
                {reinterpret_cast<const void*>(slab + ObjectSlabs::kSlabBytes - 16), Check::NotLive},
            };
            for (const auto& [pointer, expected] : cases) wrong += ObjectSlabs::check(pointer) != expected;
        }
        for (void* block : live.blocks()) wrong += ObjectSlabs::check(block) != Check::Live;
        EXPECT_EQ(wrong, 0u);

        // Freed in an order unrelated to their taking: each answers for
        // itself alone.
        std::vector<void*>& blocks = live.blocks();
        std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
        const size_t half = blocks.size() / 2;
        for (size_t i = 0; i < half; ++i) LiveBlocks::free(blocks[i]);
        for (size_t i = 0; i < blocks.size(); ++i) {
            wrong += ObjectSlabs::check(blocks[i]) != (i < half ? Check::NotLive : Check::Live);
        }
        EXPECT_EQ(wrong, 0u) << "after freeing half";
        blocks.erase(blocks.begin(), blocks.begin() + static_cast<ptrdiff_t>(half));
    }
}

TEST(ObjectSlabsTest, BlocksFreedOnAnotherThreadAreTakenAgainByTheirOwner) {
    constexpr size_t kSize = 64;
    const size_t perSlab = ObjectSlabs::kSlabBytes / kSize;
    std::vector<void*> handedOver;
    LiveBlocks live(kSize);
    for (size_t i = 0; i < 3 * perSlab; ++i) handedOver.push_back(live.add());
    live.blocks().clear();
    std::thread([&] {
        for (void* block : handedOver) LiveBlocks::free(block);
    }).join();
    for (void* block : handedOver) EXPECT_EQ(ObjectSlabs::check(block), Check::NotLive);

    // The owner takes them back instead of new memory, each once.
    const ObjectSlabs::Usage before = ObjectSlabs::usage();
    std::set<void*> taken;
    for (size_t i = 0; i < 3 * perSlab; ++i) {
        void* block = live.add();
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(taken.insert(block).second) << "a block taken twice";
    }
    EXPECT_EQ(ObjectSlabs::usage().slabs, before.slabs) << "new slabs made while freed ones had room";
}

TEST(ObjectSlabsTest, SlabsOfAnEndedThreadAreFreedIntoFromAnyThreadAndReused) {
    constexpr size_t kSize = 96;
    const size_t perSlab = ObjectSlabs::kSlabBytes / kSize;
    std::vector<void*> blocks;
    std::thread([&] {
        for (size_t i = 0; i < 4 * perSlab; ++i) {
            void* block = ObjectSlabs::allocate(kSize);
            ASSERT_NE(block, nullptr);
            ObjectSlabs::markLive(block);
            blocks.push_back(block);
        }
    }).join();
    EXPECT_GE(ObjectSlabs::usage().ownerless, 4u);
    for (void* block : blocks) EXPECT_EQ(ObjectSlabs::check(block), Check::Live);

    // Freed from two other threads at once, half each.
    const size_t half = blocks.size() / 2;
    std::thread first([&] {
        for (size_t i = 0; i < half; ++i) LiveBlocks::free(blocks[i]);
    });
    std::thread second([&] {
        for (size_t i = half; i < blocks.size(); ++i) LiveBlocks::free(blocks[i]);
    });
    first.join();
    second.join();
    EXPECT_EQ(ObjectSlabs::usage().ownerless, 0u) << "emptied slabs of the ended thread kept out of the pool";
    for (void* block : blocks) EXPECT_EQ(ObjectSlabs::check(block), Check::NotLive);

    // Their slabs serve blocks again.
    const size_t slabs = ObjectSlabs::usage().slabs;
    LiveBlocks live(kSize);
    for (size_t i = 0; i < 4 * perSlab; ++i) ASSERT_NE(live.add(), nullptr);
    EXPECT_EQ(ObjectSlabs::usage().slabs, slabs);
}

TEST(ObjectSlabsTest, EmptySlabsBeyondTheBoundGiveTheirMemoryBackAndAreReused) {
    constexpr size_t kSize = ObjectSlabs::kLargestBlock;
    const size_t perSlab = ObjectSlabs::kSlabBytes / kSize;
    const size_t count = (ObjectSlabs::kIdleSlabsBound + 20) * perSlab;
    const ObjectSlabs::Usage before = ObjectSlabs::usage();
    LiveBlocks live(kSize);
    for (size_t i = 0; i < count; ++i) ASSERT_NE(live.add(), nullptr);
    const size_t slabs = ObjectSlabs::usage().slabs;
    // Each round fills more slabs than the pool keeps and empties them
    // again: what goes back is used again, and no more slabs are made.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const ObjectSlabs::Usage full = ObjectSlabs::usage();
        live.freeAll();

        const ObjectSlabs::Usage emptied = ObjectSlabs::usage();
        EXPECT_LE(emptied.kept, ObjectSlabs::kIdleSlabsBound);
        EXPECT_GE(emptied.handedBack, full.handedBack + ObjectSlabs::kIdleSlabsBound / 4);
        // All but the slab the thread still fills are back in the pool.
        EXPECT_LE(inUse(emptied), inUse(before) + 1);

        for (size_t i = 0; i < count; ++i) ASSERT_NE(live.add(), nullptr);
        EXPECT_EQ(ObjectSlabs::usage().slabs, slabs) << "new slabs made while the pool had empty ones";
    }
}

TEST(ObjectSlabsTest, HandingBackLeavesTheSlabsInUseAlone) {
    // Slabs full of live blocks, every third one by address kept and the
    // others emptied, so that runs of two empty slabs lie between live ones.
    constexpr size_t kSize = ObjectSlabs::kLargestBlock;
    NewerSlabs newer;
    LiveBlocks live(kSize);
    for (size_t i = 0; i < 24 * (ObjectSlabs::kSlabBytes / kSize); ++i) ASSERT_NE(live.add(), nullptr);
    const uintptr_t filling = addressOf(live.blocks().back()) & ~(ObjectSlabs::kSlabBytes - 1);
    std::vector<uintptr_t> emptied;
    std::vector<void*> kept;
    size_t index = 0;
    for (const auto& [slab, blocks] : bySlab(live.blocks())) {
        const bool empty = index++ % 3 != 0 && slab != filling;
        if (empty) emptied.push_back(slab);
        for (const char* block : blocks) {
            if (empty) {
                LiveBlocks::free(const_cast<char*>(block));
            } else {
                kept.push_back(const_cast<char*>(block));
            }
        }
    }
    live.blocks() = kept;
    ASSERT_GE(emptied.size(), 8u);
    const size_t handedBack = ObjectSlabs::usage().handedBack;
    newer.intoThePool();
    handBackThePool();

    EXPECT_GE(ObjectSlabs::usage().handedBack, handedBack + emptied.size());
    for (uintptr_t slab : emptied) EXPECT_EQ(residentPages(slab), 0u) << "memory of an empty slab kept";
    size_t wrong = 0;
    for (void* block : kept) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        wrong += ObjectSlabs::check(block) != Check::Live ||
                 std::any_of(bytes, bytes + kSize, [](unsigned char b) { return b != 0xA5; });
    }
    EXPECT_EQ(wrong, 0u) << "blocks in use lost";
    for (uintptr_t slab : emptied) {
        for (size_t offset = 0; offset < ObjectSlabs::kSlabBytes; offset += 16) {
            wrong += ObjectSlabs::check(reinterpret_cast<const void*>(slab + offset)) != Check::NotLive;
        }
    }
    EXPECT_EQ(wrong, 0u) << "a block of a slab whose memory went back answers as live";
}

TEST(ObjectSlabsTest, TheMemoryOfSlabsIdleThroughAnEpochGoesBackButNotThatOfSlabsInUse) {
    constexpr size_t kReserve = ObjectSlabs::kIdleSlabsReserve;
    constexpr size_t kSize = 256;
    const size_t perSlab = (ObjectSlabs::kSlabBytes - tv::objectSlabLayout::kFirstBlock) / kSize;

    // Slabs emptied into the pool, more than its reserve, stay there with
    // their memory while less than an epoch of blocks is taken; once idle
    // through a whole epoch, all but the reserve go back. (What the pool held
    // before goes back first, but for a reserve of slabs these take again.)
    handBackThePool();
    LiveBlocks idle(kSize);
    for (size_t i = 0; i < (kReserve + 16) * perSlab; ++i) ASSERT_NE(idle.add(), nullptr);
    idle.freeAll();
    const ObjectSlabs::Usage emptied = ObjectSlabs::usage();
    ASSERT_GT(emptied.kept, kReserve + 8);
    takeAndGiveBack(kEpochBlocks - 2 * ObjectSlabs::kTickBlocks);
    EXPECT_EQ(ObjectSlabs::usage().handedBack, emptied.handedBack) << "handed back before an epoch passed";
    handBackThePool();
    const ObjectSlabs::Usage settled = ObjectSlabs::usage();
    EXPECT_EQ(settled.kept, kReserve);
    EXPECT_EQ(settled.handedBack, emptied.handedBack + emptied.kept - kReserve);

    // Slabs, more than the reserve, that come back to the pool every few
    // ticks are never handed back.
    LiveBlocks busy(kSize);
    const size_t blocks = (kReserve + 8) * perSlab;
    for (size_t round = 0; round < 3 * kEpochBlocks / blocks + 1; ++round) {
        for (size_t i = 0; i < blocks; ++i) ASSERT_NE(busy.add(), nullptr);
        busy.freeAll();
    }
    EXPECT_EQ(ObjectSlabs::usage().handedBack, settled.handedBack) << "slabs in use every few ticks handed back";
}

// A slab emptied on one thread serves blocks of another size on another
// thread, with its memory kept or handed back meanwhile: only the blocks
// the new thread marked live answer as live.
struct ReuseCase {
    const char* name;
    bool freedByAnotherThread;  // made on a thread that ended, freed on another; else made and freed on one
    bool handedBack;
};

class ObjectSlabsReuseTest : public testing::TestWithParam<ReuseCase> {};

TEST_P(ObjectSlabsReuseTest, AnEmptiedSlabServesAnotherThreadWithOnlyItsBlocksLive) {
    const ReuseCase& c = GetParam();
    constexpr size_t kMadeSize = 48;
    constexpr size_t kReusedSize = 160;
    std::vector<void*> made;
    NewerSlabs newer;
    std::thread([&] {
        LiveBlocks live(kMadeSize);
        for (size_t i = 0; i < 6 * (ObjectSlabs::kSlabBytes / kMadeSize); ++i) ASSERT_NE(live.add(), nullptr);
        made.swap(live.blocks());
        if (!c.freedByAnotherThread) {
            for (void* block : made) LiveBlocks::free(block);
        }
    }).join();
    if (c.freedByAnotherThread) {
        for (void* block : made) LiveBlocks::free(block);
    }
    std::set<uintptr_t> emptied;
    for (const auto& entry : bySlab(made)) emptied.insert(entry.first);
    newer.intoThePool();
    if (c.handedBack) {
        const size_t handedBack = ObjectSlabs::usage().handedBack;
        handBackThePool();
        ASSERT_GE(ObjectSlabs::usage().handedBack, handedBack + emptied.size());
    }

    std::thread([&] {
        // Blocks until every emptied slab serves some, or the pool is used
        // up (new slabs are made).
        LiveBlocks live(kReusedSize);
        std::set<uintptr_t> reused;
        const size_t slabs = ObjectSlabs::usage().slabs;
        while (reused.size() < emptied.size() && ObjectSlabs::usage().slabs == slabs) {
            void* block = live.add();
            ASSERT_NE(block, nullptr);
            const uintptr_t slab = addressOf(block) & ~(ObjectSlabs::kSlabBytes - 1);
            if (emptied.count(slab)) reused.insert(slab);
        }
        EXPECT_EQ(reused.size(), emptied.size()) << "new slabs made while emptied ones were in the pool";
        std::set<uintptr_t> liveBlocks;
        for (void* block : live.blocks()) liveBlocks.insert(addressOf(block));
        size_t wrong = 0;
        for (const auto& [slab, blocks] : bySlab(live.blocks())) {
            if (!reused.count(slab)) continue;
            for (size_t i = 1; i < blocks.size(); ++i) wrong += blocks[i] - blocks[i - 1] < ptrdiff_t{kReusedSize};
            for (size_t offset = 0; offset < ObjectSlabs::kSlabBytes; offset += 16) {
                const uintptr_t address = slab + offset;
                const Check expected = liveBlocks.count(address) ? Check::Live : Check::NotLive;
                wrong += ObjectSlabs::check(reinterpret_cast<const void*>(address)) != expected;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }).join();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectSlabsReuseTest,
    testing::Values(ReuseCase{"MadeAndFreedOnOneThreadKept", false, false},
                    ReuseCase{"MadeAndFreedOnOneThreadHandedBack", false, true},
                    ReuseCase{"FreedByAnotherThreadKept", true, false},
                    ReuseCase{"FreedByAnotherThreadHandedBack", true, true}),
    [](const testing::TestParamInfo<ReuseCase>& info) { return std::string(info.param.name); });

// Blocks one thread hands to another to free.
struct Mailbox {
    std::mutex mutex;
    std::vector<void*> blocks;

    void post(void* block) {
        std::lock_guard lock(mutex);
        blocks.push_back(block);
    }
    std::vector<void*> takeAll() {
        std::lock_guard lock(mutex);
        return std::exchange(blocks, {});
    }
};

TEST(ObjectSlabsTest, ThreadsTakingAndFreeingEachOthersBlocksNeverShareOne) {
    // Each thread stamps its blocks and hands every third one to the next
    // thread, which checks the stamp before freeing it.
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<Mailbox> boxes(kThreads);
    std::atomic<int> wrong{0};
    constexpr size_t kSizes[] = {32, 48, 80, 200};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<void*> own;
            // The first byte names the size the block was taken for, the
            // others hold a stamp of its address.
            const auto stamp = [](const void* block) {
                return static_cast<unsigned char>(reinterpret_cast<uintptr_t>(block) >> 4);
            };
            const auto freeChecked = [&](void* block) {
                const auto* bytes = static_cast<const unsigned char*>(block);
                if (ObjectSlabs::check(block) != Check::Live || bytes[0] >= 4) {
                    ++wrong;
                    return;
                }
                const size_t size = kSizes[bytes[0]];
                for (size_t i = 1; i < size; ++i) {
                    if (bytes[i] != stamp(block)) {
                        ++wrong;
                        break;
                    }
                }
                LiveBlocks::free(block);
            };
            for (int i = 0; i < kRounds; ++i) {
                const size_t size = kSizes[i % 4];
                void* block = ObjectSlabs::allocate(size);
                if (!block) {
                    ++wrong;
                    continue;
                }
                std::memset(block, stamp(block), size);
                static_cast<unsigned char*>(block)[0] = static_cast<unsigned char>(i % 4);
                ObjectSlabs::markLive(block);
                if (i % 3 == 0) {
                    boxes[(t + 1) % kThreads].post(block);
                } else {
                    own.push_back(block);
                }
                if (own.size() > 64) {
                    freeChecked(own.front());
                    own.erase(own.begin());
                }
                if (i % 16 == 0) {
                    for (void* r : boxes[t].takeAll()) freeChecked(r);
                }
            }
            for (void* block : own) freeChecked(block);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (Mailbox& box : boxes) {
        for (void* block : box.blocks) LiveBlocks::free(block);
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ObjectSlabsTest, ThreadsRefillingSlabsWhileThePoolHandsMemoryBackLoseNoBlock) {
    // Eight threads take batches of blocks: first two of so many slabs that
    // together they pass the pool's bound when they are freed (all taken
    // before any is freed, all freed before the next), then for two
    // epochs batches of one slab, so that the pool hands memory back while
    // the threads take blocks and free them. Every block holds a stamp of
    // its address, checked before it is freed; of the small batches every
    // third block is freed by the next thread.
    constexpr int kThreads = 8;
    constexpr size_t kSize = 256;
    constexpr size_t kLargeRounds = 2;
    const size_t perSlab = ObjectSlabs::kSlabBytes / kSize;
    const size_t largeSlabs = ObjectSlabs::kIdleSlabsBound / kThreads + 16;
    const size_t rounds = kLargeRounds + 2 * kEpochBlocks / (kThreads * perSlab);
    const auto stamp = [](const void* block) { return static_cast<unsigned char>(addressOf(block) >> 4); };
    const size_t handedBack = ObjectSlabs::usage().handedBack;
    std::vector<Mailbox> boxes(kThreads);
    std::atomic<size_t> wrong{0};
    std::barrier together(kThreads);
    const auto freeChecked = [&](void* block) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        const unsigned char expected = stamp(block);
        if (ObjectSlabs::check(block) != Check::Live ||
            std::any_of(bytes, bytes + kSize, [expected](unsigned char b) { return b != expected; })) {
            ++wrong;
        }
        LiveBlocks::free(block);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<void*> batch;
            for (size_t round = 0; round < rounds; ++round) {
                const bool large = round < kLargeRounds;
                const size_t count = (large ? largeSlabs : 1) * perSlab;
                for (size_t i = 0; i < count; ++i) {
                    void* block = ObjectSlabs::allocate(kSize);
                    if (!block) {
                        ++wrong;
                        continue;
                    }
                    std::memset(block, stamp(block), kSize);
                    ObjectSlabs::markLive(block);
                    batch.push_back(block);
                }
                if (large) together.arrive_and_wait();
                // The large batches go back to the pool at once: a thread's
                // slabs freed into by others wait for their owner.
                for (size_t i = 0; i < batch.size(); ++i) {
                    if (!large && i % 3 == 0) {
                        boxes[(t + 1) % kThreads].post(batch[i]);
                    } else {
                        freeChecked(batch[i]);
                    }
                }
                batch.clear();
                if (large) together.arrive_and_wait();
                for (void* block : boxes[t].takeAll()) freeChecked(block);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (Mailbox& box : boxes) {
        for (void* block : box.takeAll()) freeChecked(block);
    }
    EXPECT_EQ(wrong.load(), 0u);
    EXPECT_GT(ObjectSlabs::usage().handedBack, handedBack) << "no memory went back while the threads ran";
}

}  // namespace
