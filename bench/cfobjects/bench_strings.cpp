// Strings: text made into a CFString and read back as UTF-8, and a
// case-insensitive search in a long string (through the wrapper, and
// straight through the platform, literal and case-insensitive).
#include <CoreFoundation/CoreFoundation.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFString;
using CoreFoundation::CFType;

// `size` bytes of mixed-case words with some accented letters, as UTF-8.
std::string Words(std::size_t size) {
    static const char* const kWords[] = {"Lorem ", "ipsum ", "DOLOR ", "s\xC3\xAFt ", "Amet, ", "caf\xC3\xA9 "};
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += kWords[i % 6];
    return text;
}

void BM_TextRoundTripThroughCFString(benchmark::State& state) {
    const fw::Text text(Words(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        const auto string = CFType::New<CFString>(text);
        benchmark::DoNotOptimize(string->StringValue());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.ByteLength());
}
BENCHMARK(BM_TextRoundTripThroughCFString)->Arg(16)->Arg(1 << 10)->Arg(1 << 20);

// The word to find stands only at the end of the long string.
std::string LongTextEndingWith(const char* word, std::size_t size) {
    return Words(size) + word;
}

void BM_CaseInsensitiveFindThroughCFString(benchmark::State& state) {
    const auto string =
        CFType::New<CFString>(fw::Text(LongTextEndingWith("needle", static_cast<std::size_t>(state.range(0)))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            string->StringFindWithOptions("NEEDLE", kCFCompareCaseInsensitive, CoreFoundation::CFRangeMake(0, 0)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * string->Length() * 2);
}
BENCHMARK(BM_CaseInsensitiveFindThroughCFString)->Arg(1 << 10)->Arg(1 << 20);

void BM_PlatformFind(benchmark::State& state) {
    const std::string text = LongTextEndingWith("needle", static_cast<std::size_t>(state.range(0)));
    const CFStringRef string = ::CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    const CFStringRef needle = CFSTR("needle");
    const CFRange all = ::CFRangeMake(0, ::CFStringGetLength(string));
    const auto options = static_cast<CFStringCompareFlags>(state.range(1));
    for (auto _ : state) {
        CFRange found;
        benchmark::DoNotOptimize(::CFStringFindWithOptions(string, needle, all, options, &found));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * all.length * 2);
    ::CFRelease(string);
}
BENCHMARK(BM_PlatformFind)
    ->ArgNames({"size", "options"})
    ->Args({1 << 20, 0})
    ->Args({1 << 20, kCFCompareCaseInsensitive})
    ->Args({1 << 20, kCFCompareCaseInsensitive | kCFCompareDiacriticInsensitive});

}  // namespace

BENCHMARK_MAIN();
