// Telling objects from other pointers without reading through them.
#include "CFTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using ObjectCheckTest = CFTest;

// A labelled address that the check must reject.
struct PointerCase {
    const char* name;
    const void* pointer;
};

// A double read as an address, as from a data symbol that holds a number.
const void* bitsOf(double value) {
    const void* pointer;
    // The bit copy needs a pointer exactly as wide as a double; memcpy moves the bits without
    // reading the double through a pointer of another type.
    static_assert(sizeof pointer == sizeof value);
    std::memcpy(&pointer, &value, sizeof pointer);
    return pointer;
}

// Its body is empty; only its address is used, as a pointer into code.
void someFunction() {}

TEST_F(ObjectCheckTest, PointersToAnythingButAnObjectAreNotObjects) {
    int onTheStack = 0;
    const double aDouble = 3061152000.0;
    static const long staticData[4] = {1, 2, 3, 4};
    void* heapBlock = std::malloc(64);
    ASSERT_NE(heapBlock, nullptr);
    std::memset(heapBlock, 0, 64);
    // The first bytes of a constant copied elsewhere: they look like an
    // object to anyone who reads them, but are not one.
    alignas(16) unsigned char lookAlike[64] = {};
    // Copies the first 16 bytes of a live constant into an aligned buffer, so a check that went by
    // those bytes alone would accept the copy.
    std::memcpy(lookAlike, kCFBooleanTrue, 16);
    // Addresses inside a live object, next to where it starts.
    const CFNumberRef number = CFNumberCreate(nullptr, kCFNumberDoubleType, &aDouble);
    ASSERT_NE(number, nullptr);
    // Yields the address offset bytes past the start of number; the cases below use 1, 8 and 16,
    // and 8 bytes before the start.
    const auto inside = [&](size_t offset) { return reinterpret_cast<const char*>(number) + offset; };

    const std::vector<PointerCase> cases = {
        {"NULL", nullptr},
        {"a stack address", &onTheStack},
        {"a double's address", &aDouble},
        {"the address of an exported number", &kCFAbsoluteTimeIntervalSince1904},
        {"the bits of that number", bitsOf(kCFAbsoluteTimeIntervalSince1904)},
        {"the bits of another number", bitsOf(978307200.0)},
        {"the address of an exported structure", &kCFTypeArrayCallBacks},
        {"the address of a constant's reference", &kCFBooleanTrue},
        {"static data", staticData},
        {"a heap block", heapBlock},
        {"a function", reinterpret_cast<const void*>(&someFunction)},
        {"a copy of a constant's first bytes", lookAlike},
        {"the highest address", reinterpret_cast<const void*>(~uintptr_t{0})},
        {"an odd low address", reinterpret_cast<const void*>(uintptr_t{1})},
        {"one byte into an object", inside(1)},
        {"eight bytes into an object", inside(8)},
        {"sixteen bytes into an object", inside(16)},
        {"eight bytes before an object", inside(0) - 8},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must be rejected, including null, interior addresses of a live number and the
        // highest address.
        EXPECT_FALSE(TVCFIsObject(c.pointer));
    }
    // Only the exact start of the live number is accepted.
    EXPECT_TRUE(TVCFIsObject(number));
    CFRelease(number);
    std::free(heapBlock);
}

TEST_F(ObjectCheckTest, ConstantsAndSystemObjectsAreObjects) {
    // lastingObjects yields name and pointer pairs; each pointer must be accepted at its start and
    // rejected one and eight bytes in.
    for (const auto& [name, pointer] : lastingObjects()) {
        SCOPED_TRACE(name);
        ASSERT_NE(pointer, nullptr);
        EXPECT_TRUE(TVCFIsObject(pointer));
        // A pointer into the object is not the object.
        EXPECT_FALSE(TVCFIsObject(static_cast<const char*>(pointer) + 1));
        EXPECT_FALSE(TVCFIsObject(static_cast<const char*>(pointer) + 8));
    }
    // Over-releasing a constant does not end it.
    CFRelease(kCFNull);
    EXPECT_TRUE(TVCFIsObject(kCFNull));
}

struct Maker {
    const char* name;
    std::function<CFTypeRef()> make;
};

// Each maker returns a newly owned object of a different kind, so the tests below run once for
// each kind and release what they make.
std::vector<Maker> makers() {
    return {
        {"CFStringCreateWithCString", [] { return CFStringCreateWithCString(nullptr, "live", kCFStringEncodingUTF8); }},
        {"CFStringCreateWithCharacters",
         [] {
             const UniChar chars[] = {0x41};
             return CFStringCreateWithCharacters(nullptr, chars, 1);
         }},
        {"CFNumberCreate",
         [] {
             const double value = 3061152000.0;
             return CFNumberCreate(nullptr, kCFNumberDoubleType, &value);
         }},
        {"CFCopyDescription", [] { return CFCopyDescription(kCFNull); }},
    };
}

TEST_F(ObjectCheckTest, AnObjectIsAnObjectUntilItsLastRelease) {
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        CFTypeRef object = maker.make();
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(TVCFIsObject(object));
        // A retain followed by a release leaves one reference, so the object must still be
        // accepted.
        CFRetain(object);
        CFRelease(object);
        EXPECT_TRUE(TVCFIsObject(object)) << "ended while a retain was left";
        CFRelease(object);
        // Nothing has been made since, so no new object can have taken the
        // address.
        EXPECT_FALSE(TVCFIsObject(object)) << "still taken for an object after its last release";
    }
}

TEST_F(ObjectCheckTest, AFreedObjectsAddressIsAnObjectAgainOnceANewObjectTakesIt) {
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        CFTypeRef freed = maker.make();
        ASSERT_NE(freed, nullptr);
        // The type is read before the release so it can be compared once the address is reused.
        const CFTypeID type = CFGetTypeID(freed);
        CFRelease(freed);
        ASSERT_FALSE(TVCFIsObject(freed));
        // Memory freed last on a thread is taken first by the next object
        // of its size made there.
        std::vector<CFOwned<CFTypeRef>> made;
        // Up to four objects of the same kind are made until one lands on the freed address; all
        // stay in made and are released when it leaves scope.
        for (int i = 0; i < 4; ++i) {
            made.emplace_back(maker.make());
            if (made.back().get() == freed) break;
        }
        ASSERT_EQ(made.back().get(), freed) << "the freed memory was not taken again";
        EXPECT_TRUE(TVCFIsObject(freed));
        EXPECT_EQ(CFGetTypeID(freed), type);
        // Even at a reused address, only the start is accepted.
        EXPECT_FALSE(TVCFIsObject(static_cast<const char*>(freed) + 8));
    }
}

TEST_F(ObjectCheckTest, ObjectsOfAThreadThatEndedAreObjectsUntilFreedOnOthers) {
    // Enough objects that they fill several slabs of memory.
    constexpr size_t kCount = 3000;
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        // The live count with argument 0 is the total across types; it is compared at the end to
        // show that every object made here was freed.
        const CFIndex live = TVCFLiveObjectCount(0);
        std::vector<CFTypeRef> objects;
        // The thread is joined at once, so every object outlives the thread that made it.
        std::thread([&] {
            for (size_t i = 0; i < kCount; ++i) objects.push_back(maker.make());
        }).join();
        size_t wrong = 0;
        for (CFTypeRef object : objects) {
            // Counts a failure when an object is rejected or when a pointer eight bytes into it is
            // accepted.
            wrong += !TVCFIsObject(object) || TVCFIsObject(static_cast<const char*>(object) + 8);
        }
        EXPECT_EQ(wrong, 0u) << "wrong answers once their thread ended";
        // Half freed here, half on another thread, while this one makes and
        // frees objects of the same kind.
        std::thread other([&] {
            // Even indices are released on this thread while the main thread releases the odd
            // ones.
            for (size_t i = 0; i < kCount; i += 2) CFRelease(objects[i]);
        });
        for (size_t i = 1; i < kCount; i += 2) {
            CFRelease(objects[i]);
            // A new object made while both threads are freeing must be accepted; it is released at
            // the end of each iteration.
            CFOwned<CFTypeRef> meanwhile(maker.make());
            wrong += !TVCFIsObject(meanwhile.get());
        }
        other.join();
        // Every object has been released by now, so each must be rejected.
        for (CFTypeRef object : objects) wrong += TVCFIsObject(object);
        EXPECT_EQ(wrong, 0u) << "wrong answers once freed";
        // The total must return to the count taken before the making thread started.
        EXPECT_EQ(TVCFLiveObjectCount(0), live);
    }
}

TEST_F(ObjectCheckTest, ManyObjectsFreedInAnyOrderAreForgottenOneByOne) {
    // Enough objects that many share slots of the record, freed in an order
    // unrelated to their making.
    constexpr size_t kCount = 5000;
    std::vector<CFTypeRef> objects;
    objects.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        const auto value = static_cast<SInt64>(i);
        // Odd indices hold numbers and even ones hold strings, so the two kinds interleave in
        // memory.
        objects.push_back(i % 2 ? static_cast<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value))
                                : CFStringCreateWithCString(nullptr, "many", kCFStringEncodingUTF8));
        ASSERT_NE(objects.back(), nullptr);
    }
    // Records which objects are gone, so that expectAllAnswers knows the right answer for each
    // one.
    std::vector<bool> released(kCount, false);
    const auto release = [&](size_t i) {
        // The passes overlap, so an index already released is skipped: index 7 is freed in the
        // every-third pass (1, 4, 7, ...) and is also a multiple of seven.
        if (released[i]) return;
        CFRelease(objects[i]);
        released[i] = true;
    };
    const auto expectAllAnswers = [&](const char* after) {
        size_t wrong = 0;
        for (size_t i = 0; i < kCount; ++i) {
            // A mismatch is a live object that is rejected or a released one that is still
            // accepted; no object is made between passes, so no released address can be reused.
            if (static_cast<bool>(TVCFIsObject(objects[i])) == released[i]) ++wrong;
            // Never an address inside one, whatever is around it.
            for (size_t offset : {1, 8, 16, 24}) {
                if (TVCFIsObject(static_cast<const char*>(objects[i]) + offset)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u) << "wrong answers after " << after;
    };
    expectAllAnswers("making them");
    for (size_t i = 1; i < kCount; i += 3) release(i);
    expectAllAnswers("freeing every third");
    // Counts down from kCount - 1 to 0; the unsigned test i-- > 0 stops after index 0 without
    // wrapping.
    for (size_t i = kCount; i-- > 0;) {
        if (i % 7 == 0) release(i);
    }
    expectAllAnswers("freeing every seventh, last first");
    // The last pass releases whatever the two earlier passes left.
    for (size_t i = 0; i < kCount; ++i) release(i);
    expectAllAnswers("freeing the rest");
}

TEST_F(ObjectCheckTest, ChecksFromManyThreadsWhileOthersMakeAndFreeObjects) {
    CFOwned<CFStringRef> shared = makeString("shared");
    // Atomic because the workers and the releaser all increment it at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Odd-numbered threads make numbers and even-numbered ones make strings; the loop
                // counter serves as the number's value.
                CFTypeRef own = t % 2 ? static_cast<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberIntType, &i))
                                      : CFStringCreateWithCString(nullptr, "own", kCFStringEncodingUTF8);
                if (!own || !TVCFIsObject(own)) ++wrong;
                // Besides its own object, each iteration checks a shared string, a constant and a
                // double's bits, while other threads free memory around them.
                if (!TVCFIsObject(shared.get()) || !TVCFIsObject(kCFBooleanTrue)) ++wrong;
                if (TVCFIsObject(bitsOf(kCFAbsoluteTimeIntervalSince1904))) ++wrong;
                CFRelease(own);
            }
        });
    }
    // Objects made on one thread and freed on another.
    std::vector<CFTypeRef> handedOver;
    // These numbers are made on the main thread while the workers run, then checked and released
    // on a different thread.
    for (int i = 0; i < 500; ++i) handedOver.push_back(CFNumberCreate(nullptr, kCFNumberIntType, &i));
    std::thread releaser([&] {
        for (CFTypeRef object : handedOver) {
            if (!TVCFIsObject(object)) ++wrong;
            CFRelease(object);
        }
    });
    releaser.join();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
