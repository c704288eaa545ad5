// The Core Foundation substitute under load.
//
// - RoundTrip: 1 MB of text made into a string from bytes and read back as a
//   C string (CFStringCreateWithBytes, CFStringGetMaximumSizeForEncoding,
//   CFStringGetCString) or as bytes (CFStringGetBytes), against ICU's
//   converter doing the same two conversions directly (to UTF-16 and back),
//   in UTF-8, ISO Latin-1 and UTF-16. Compare medians, e.g. with
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//   --benchmark_report_aggregates_only=true.
// - From 1 and 8 threads: objects made and freed, CFRetain+CFRelease pairs on
//   each thread's own object, and TVCFIsObject of an object and of a pointer
//   that is none.
// - From 1 and 8 threads: a small number and a short string made and freed,
//   each beside a plain malloc+free of the bytes the object takes (its header
//   and value, and for the string its text), so that the cost of an object
//   can be read as a ratio of two figures of the same run.
//
// Built twice: bench_cf_platform links the library as the tests use it (with
// the test hooks: call counters, live-object counts, the live-object check
// in CFRetain and CFRelease), bench_cf_platform_nohooks a build without them.
// Run both in a Release build to compare.
#include <CoreFoundation/CoreFoundation.h>

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t kTextBytes = 1 << 20;

struct Encoding {
    const char* name;
    CFStringEncoding cf;
    const char* icu;
    bool latin1Only;
};

const Encoding kEncodings[] = {
    {"UTF-8", kCFStringEncodingUTF8, "UTF-8", false},
    {"ISO Latin-1", kCFStringEncodingISOLatin1, "ISO-8859-1", true},
    {"UTF-16", kCFStringEncodingUTF16, "UTF-16LE", false},
};

struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    if (U_FAILURE(status)) throw std::runtime_error(name);
    return c;
}

// About 1 MB of text in the encoding: for ISO Latin-1 every byte value from
// 0x20 to 0xFF in turn; for the Unicode encodings prose with accented
// letters, Greek, Japanese and an emoji now and then.
std::string textBytes(const Encoding& e) {
    std::string bytes;
    if (e.latin1Only) {
        while (bytes.size() < kTextBytes) {
            for (int b = 0x20; b <= 0xFF; ++b) bytes += static_cast<char>(b);
        }
        return bytes;
    }
    const std::u16string sample =
        u"Weigh the reasons, then decide: caf\u00e9, \u03bb\u03cc\u03b3\u03bf\u03c2, \u7406\u7531 "
        u"\U0001F600, Stra\u00dfe, 42 \u00b0C. ";
    Converter c = openConverter(e.icu);
    std::string once(sample.size() * 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(c.get(), once.data(), static_cast<int32_t>(once.size()), sample.data(),
                                           static_cast<int32_t>(sample.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error("sample text");
    once.resize(static_cast<size_t>(length));
    while (bytes.size() < kTextBytes) bytes += once;
    return bytes;
}

// How the text is got back from the string.
enum class ReadBack { CString, Bytes };

void RoundTripPlatform(benchmark::State& state, ReadBack readBack) {
    const Encoding& e = kEncodings[state.range(0)];
    state.SetLabel(e.name);
    const std::string bytes = textBytes(e);
    const CFIndex terminator = e.cf == kCFStringEncodingUTF16 ? 2 : 1;
    for (auto _ : state) {
        CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                                static_cast<CFIndex>(bytes.size()), e.cf, false);
        const CFIndex length = CFStringGetLength(s);
        const CFIndex size = CFStringGetMaximumSizeForEncoding(length, e.cf) + terminator;
        auto buffer = std::make_unique_for_overwrite<UInt8[]>(static_cast<size_t>(size));
        CFIndex used = 0;
        const bool converted =
            readBack == ReadBack::CString
                ? CFStringGetCString(s, reinterpret_cast<char*>(buffer.get()), size, e.cf)
                : CFStringGetBytes(s, CFRangeMake(0, length), e.cf, 0, false, buffer.get(), size, &used) == length;
        if (!converted) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(buffer.get());
        CFRelease(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void RoundTripICU(benchmark::State& state) {
    const Encoding& e = kEncodings[state.range(0)];
    state.SetLabel(e.name);
    const std::string bytes = textBytes(e);
    Converter c = openConverter(e.icu);
    const int maxCharSize = ucnv_getMaxCharSize(c.get());
    for (auto _ : state) {
        // Sized for the worst case, as a caller without a preflight must.
        const size_t capacity = bytes.size() + 1;
        auto units = std::make_unique_for_overwrite<UChar[]>(capacity);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(c.get(), units.get(), static_cast<int32_t>(capacity), bytes.data(),
                                             static_cast<int32_t>(bytes.size()), &status);
        const size_t outCapacity = static_cast<size_t>(length) * static_cast<size_t>(maxCharSize) + 2;
        auto out = std::make_unique_for_overwrite<char[]>(outCapacity);
        ucnv_fromUChars(c.get(), out.get(), static_cast<int32_t>(outCapacity), units.get(), length, &status);
        if (U_FAILURE(status)) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK_CAPTURE(RoundTripPlatform, GetCString, ReadBack::CString)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RoundTripPlatform, GetBytes, ReadBack::Bytes)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTripICU)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

CFNumberRef newNumber(int64_t value) {
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
}

void CreateAndFree(benchmark::State& state) {
    int64_t value = state.thread_index();
    for (auto _ : state) {
        CFNumberRef n = newNumber(++value);
        benchmark::DoNotOptimize(n);
        CFRelease(n);
    }
}

void RetainReleasePair(benchmark::State& state) {
    CFNumberRef own = newNumber(state.thread_index());
    for (auto _ : state) {
        CFRetain(own);
        CFRelease(own);
    }
    CFRelease(own);
}

void IsObject(benchmark::State& state) {
    CFNumberRef own = newNumber(state.thread_index());
    for (auto _ : state) benchmark::DoNotOptimize(TVCFIsObject(own));
    CFRelease(own);
}

void IsObjectOfSomethingElse(benchmark::State& state) {
    const double notAnObject = 3061152000.0;
    for (auto _ : state) benchmark::DoNotOptimize(TVCFIsObject(&notAnObject));
}

// The bytes the substitute's objects take: a number (header, type, integer
// and real value) and a string (header, text view, storage and capacity)
// with the text of kShortText and its zero unit.
constexpr size_t kNumberBytes = 48;
constexpr UniChar kShortText[] = {'i', 'd', 'e', 'n', 't', 'i', 'f', 'i', 'e', 'r'};
constexpr size_t kShortTextLength = sizeof kShortText / sizeof kShortText[0];
constexpr size_t kShortStringBytes = 56 + (kShortTextLength + 1) * sizeof(UniChar);

void MallocFree(benchmark::State& state, size_t size) {
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void ShortStringCreateAndFree(benchmark::State& state) {
    for (auto _ : state) {
        CFStringRef s = CFStringCreateWithCharacters(nullptr, kShortText, kShortTextLength);
        benchmark::DoNotOptimize(s);
        CFRelease(s);
    }
}

void ShortCStringCreateAndFree(benchmark::State& state) {
    for (auto _ : state) {
        CFStringRef s = CFStringCreateWithCString(nullptr, "identifier", kCFStringEncodingUTF8);
        benchmark::DoNotOptimize(s);
        CFRelease(s);
    }
}

BENCHMARK(CreateAndFree)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(MallocFree, number_size, kNumberBytes)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(ShortStringCreateAndFree)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(ShortCStringCreateAndFree)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(MallocFree, short_string_size, kShortStringBytes)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(RetainReleasePair)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(IsObject)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(IsObjectOfSomethingElse)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
