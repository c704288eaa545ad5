// Mutable data built from many small pieces, as writers of data do: through
// the wrapper (each append resolved by name) against the linked platform
// call, with bytes and with text.
#include <CoreFoundation/CoreFoundation.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/values/CFMutableData.h"

namespace {

using CoreFoundation::CFMutableData;
using CoreFoundation::CFType;

constexpr char kPiece[] = "<key>piece</key>";  // 16 bytes
// sizeof counts the terminating zero, so 1 is taken off: each append adds exactly the 16 visible
// bytes, and nothing is written between pieces.
constexpr std::int64_t kPieceLength = sizeof kPiece - 1;

void BM_LinkedAppendPieces(benchmark::State& state) {
    const std::int64_t pieces = state.range(0);
    for (auto _ : state) {
        // A capacity of 0 leaves the data free to grow, so every run grows it from empty through
        // all its appends.
        CFMutableDataRef data = ::CFDataCreateMutable(nullptr, 0);
        for (std::int64_t i = 0; i < pieces; ++i) {
            ::CFDataAppendBytes(data, reinterpret_cast<const UInt8*>(kPiece), kPieceLength);
        }
        // Reading the length keeps the appends from being optimized away.
        benchmark::DoNotOptimize(::CFDataGetLength(data));
        ::CFRelease(data);
    }
    state.SetBytesProcessed(state.iterations() * pieces * kPieceLength);
}
// 64, 4096 and 65536 pieces give 1 KiB, 64 KiB and 1 MiB per iteration.
BENCHMARK(BM_LinkedAppendPieces)->Arg(64)->Arg(4096)->Arg(65536);

void BM_WrapperAppendPieces(benchmark::State& state) {
    const std::int64_t pieces = state.range(0);
    for (auto _ : state) {
        // Made anew each iteration, like the linked data, so both time growth from empty.
        auto data = CFType::New<CFMutableData>();
        for (std::int64_t i = 0; i < pieces; ++i) data->Append(kPiece, kPieceLength);
        benchmark::DoNotOptimize(data->Length());
    }
    state.SetBytesProcessed(state.iterations() * pieces * kPieceLength);
}
BENCHMARK(BM_WrapperAppendPieces)->Arg(64)->Arg(4096)->Arg(65536);

void BM_WrapperAppendTextPieces(benchmark::State& state) {
    const std::int64_t pieces = state.range(0);
    // Made once, outside the loop, so only the appends are timed.
    const fw::Text piece(kPiece);
    for (auto _ : state) {
        auto data = CFType::New<CFMutableData>();
        for (std::int64_t i = 0; i < pieces; ++i) data->Append(piece);
        benchmark::DoNotOptimize(data->Length());
    }
    state.SetBytesProcessed(state.iterations() * pieces * kPieceLength);
}
BENCHMARK(BM_WrapperAppendTextPieces)->Arg(64)->Arg(4096)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
