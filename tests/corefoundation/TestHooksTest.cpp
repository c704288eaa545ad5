// The test entry points themselves: call counts and live-object counts add
// up what every thread did, also threads that have ended.
#include "CFTestSupport.h"

#include <thread>

namespace {

using TestHooksTest = CFTest;

// Runs `body` on `count` threads at once and waits for them to end.
template <class F>
void onThreads(int count, F body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) threads.emplace_back(body);
    for (std::thread& thread : threads) thread.join();
}

TEST_F(TestHooksTest, CallsOfEveryThreadAreCountedAfterTheThreadsEnd) {
    constexpr int kThreads = 6;
    constexpr int kCalls = 1000;
    TVCFResetCallCounts();
    onThreads(kThreads, [] {
        for (int i = 0; i < kCalls; ++i) CFGetTypeID(kCFNull);
    });
    EXPECT_EQ(TVCFCallCount("CFGetTypeID"), kThreads * kCalls);

    // Threads that start later count on top of those that ended.
    onThreads(kThreads, [] {
        for (int i = 0; i < kCalls; ++i) CFGetTypeID(kCFNull);
    });
    CFGetTypeID(kCFNull);
    EXPECT_EQ(TVCFCallCount("CFGetTypeID"), 2 * kThreads * kCalls + 1);
    EXPECT_EQ(TVCFCallCount("CFHash"), 0);

    TVCFResetCallCounts();
    EXPECT_EQ(TVCFCallCount("CFGetTypeID"), 0);
    CFGetTypeID(kCFNull);
    EXPECT_EQ(TVCFCallCount("CFGetTypeID"), 1);
    EXPECT_EQ(TVCFCallCount("NoSuchFunction"), 0);
    EXPECT_EQ(TVCFCallCount(nullptr), 0);
}

TEST_F(TestHooksTest, ObjectsMadeOnOneThreadAndFreedOnAnotherAreCountedUntilFreed) {
    constexpr int kObjects = 300;
    const CFTypeID number = CFNumberGetTypeID();
    const CFIndex numbersBefore = TVCFLiveObjectCount(number);
    const CFIndex allBefore = TVCFLiveObjectCount(0);
    std::vector<CFTypeRef> objects;
    onThreads(1, [&] {
        for (int i = 0; i < kObjects; ++i) objects.push_back(CFNumberCreate(nullptr, kCFNumberIntType, &i));
    });
    EXPECT_EQ(TVCFLiveObjectCount(number), numbersBefore + kObjects);
    EXPECT_EQ(TVCFLiveObjectCount(0), allBefore + kObjects);
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), 0);

    onThreads(1, [&] {
        for (size_t i = 0; i < objects.size() / 2; ++i) CFRelease(objects[i]);
    });
    for (size_t i = objects.size() / 2; i < objects.size(); ++i) CFRelease(objects[i]);
    EXPECT_EQ(TVCFLiveObjectCount(number), numbersBefore);
    EXPECT_EQ(TVCFLiveObjectCount(0), allBefore);
    EXPECT_EQ(TVCFLiveObjectCount(100000), 0);
}

}  // namespace
