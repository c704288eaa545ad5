// The wrapper base: a wrapper made and dropped over a platform string, and
// its Retain+Release by name against the linked CFRetain+CFRelease.
#include <CoreFoundation/CoreFoundation.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/FunctionLoader.h"

namespace {

using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;

// Stands for platform strings, as the string class will.
class StringWrapper : public CFType {
public:
    using CFType::CFType;
    std::uint64_t Event_ClassID() const override { return ::CFStringGetTypeID(); }
};

CFStringRef MakeString() {
    return ::CFStringCreateWithCString(nullptr, "a platform string", kCFStringEncodingUTF8);
}

void BM_LinkedRetainRelease(benchmark::State& state) {
    const CFStringRef string = MakeString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(::CFRetain(string));
        ::CFRelease(string);
    }
    ::CFRelease(string);
}
BENCHMARK(BM_LinkedRetainRelease);

void BM_WrapperRetainReleaseByName(benchmark::State& state) {
    const auto wrapper = CFType::New<StringWrapper>(MakeString(), HasOwnership(true));
    for (auto _ : state) {
        wrapper->Retain();
        wrapper->Release();
    }
}
BENCHMARK(BM_WrapperRetainReleaseByName);

// For comparison: the same pair with both functions looked up by their
// names at every call, without the loader's kept resolution.
void BM_RetainReleaseLookedUpByNamesEachCall(benchmark::State& state) {
    const CFStringRef string = MakeString();
    const fw::Text retain("CFRetain"), release("CFRelease"), library("CoreFoundation.framework");
    for (auto _ : state) {
        auto cfRetain = reinterpret_cast<CFTypeRef (*)(CFTypeRef)>(fw::FunctionLoader::Require(retain, library));
        benchmark::DoNotOptimize(cfRetain(string));
        auto cfRelease = reinterpret_cast<void (*)(CFTypeRef)>(fw::FunctionLoader::Require(release, library));
        cfRelease(string);
    }
    ::CFRelease(string);
}
BENCHMARK(BM_RetainReleaseLookedUpByNamesEachCall);

void BM_LinkedStringMadeAndReleased(benchmark::State& state) {
    for (auto _ : state) {
        const CFStringRef string = MakeString();
        benchmark::DoNotOptimize(string);
        ::CFRelease(string);
    }
}
BENCHMARK(BM_LinkedStringMadeAndReleased);

// A Create result adopted by a wrapper, which releases it when dropped.
void BM_WrapperOverNewStringMadeAndDropped(benchmark::State& state) {
    for (auto _ : state) {
        auto wrapper = CFType::New<StringWrapper>(MakeString(), HasOwnership(true));
        benchmark::DoNotOptimize(wrapper.get());
    }
}
BENCHMARK(BM_WrapperOverNewStringMadeAndDropped);

// A borrowed string: the wrapper retains it and releases it when dropped.
void BM_WrapperOverBorrowedStringMadeAndDropped(benchmark::State& state) {
    const CFStringRef string = MakeString();
    for (auto _ : state) {
        auto wrapper = CFType::New<StringWrapper>(string, HasOwnership(false));
        benchmark::DoNotOptimize(wrapper.get());
    }
    ::CFRelease(string);
}
BENCHMARK(BM_WrapperOverBorrowedStringMadeAndDropped);

}  // namespace

BENCHMARK_MAIN();
