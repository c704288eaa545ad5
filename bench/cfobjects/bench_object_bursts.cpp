// Many small objects made at once and freed at once, as reading and freeing
// a large property list does: what the memory of freed objects costs the
// next burst, and what the process holds once the objects are gone.
//
// - HeldAfterwards (run first): see below.
// - Burst: 250,000 objects (half numbers, half short strings) made and held,
//   then all released, again and again; per burst the time and the page
//   faults of the thread (getrusage), which tell whether the memory of the
//   freed objects serves the next burst or was handed back to the system
//   and is faulted in again. Beside it the same number of blocks of the
//   same sizes from malloc and freed. From 1 thread, and from 8 threads
//   that each make an eighth of the objects.
// - HeldAfterwards: one burst made and freed, then other work that makes no
//   large burst (small objects made and freed a few at a time); the
//   process's resident memory (/proc/self/statm) before the burst, after it
//   is freed and after the other work, in MB, which tells whether memory
//   kept for reuse is handed back once nothing reuses it.
//
// Linked with the library built without the test hooks when there is one.
// Run in a Release or RelWithDebInfo build, pinned for one thread
// (taskset -c N).
#include <CoreFoundation/CoreFoundation.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kBurstObjects = 250000;

// The text of the short strings, and the bytes the two kinds of objects
// take (as in bench_cf_platform).
constexpr UniChar kShortText[] = {'i', 'd', 'e', 'n', 't', 'i', 'f', 'i', 'e', 'r'};
constexpr size_t kShortTextLength = sizeof kShortText / sizeof kShortText[0];
constexpr size_t kNumberBytes = 48;
constexpr size_t kShortStringBytes = 56 + (kShortTextLength + 1) * sizeof(UniChar);

long threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double residentMegabytes() {
    size_t pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// `count` objects made and held, then all released.
void burstOfObjects(std::vector<CFTypeRef>& held, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (i % 2) {
            held.push_back(CFStringCreateWithCharacters(nullptr, kShortText, kShortTextLength));
        } else {
            const auto value = static_cast<int64_t>(i);
            held.push_back(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
        }
    }
    for (CFTypeRef object : held) CFRelease(object);
    held.clear();
}

void burstOfMallocBlocks(std::vector<void*>& held, size_t count) {
    for (size_t i = 0; i < count; ++i) held.push_back(std::malloc(i % 2 ? kShortStringBytes : kNumberBytes));
    benchmark::DoNotOptimize(held.data());
    for (void* block : held) std::free(block);
    held.clear();
}

template <class T, void (*kBurst)(std::vector<T>&, size_t)>
void Burst(benchmark::State& state) {
    const size_t count = kBurstObjects / static_cast<size_t>(state.threads());
    std::vector<T> held;
    held.reserve(count);
    kBurst(held, count);  // the first burst: memory comes from the system
    const long faultsBefore = threadPageFaults();
    for (auto _ : state) kBurst(held, count);
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(threadPageFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void HeldAfterwards(benchmark::State& state) {
    std::vector<CFTypeRef> held;
    held.reserve(kBurstObjects);
    for (auto _ : state) {
        state.counters["before_MB"] = residentMegabytes();
        burstOfObjects(held, kBurstObjects);
        state.counters["freed_MB"] = residentMegabytes();
        for (int round = 0; round < 100000; ++round) {
            CFNumberRef made[16];
            for (int k = 0; k < 16; ++k) {
                const int64_t value = round * 16 + k;
                made[k] = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
            }
            for (CFNumberRef m : made) CFRelease(m);
        }
        state.counters["after_other_work_MB"] = residentMegabytes();
    }
}

// First, so that no burst before it left memory in the process.
BENCHMARK(HeldAfterwards)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Burst, CFTypeRef, burstOfObjects)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Burst, void*, burstOfMallocBlocks)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
