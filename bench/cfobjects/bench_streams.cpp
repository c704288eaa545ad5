// Reading a whole file (in the page cache) in 64 KiB pieces: through the
// CFReadStream wrapper, through the platform's CFReadStreamRead, and with
// plain read(2), at a few file sizes. Each iteration opens, reads and closes.
#include <CoreFoundation/CoreFoundation.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/system/CFReadStream.h"
#include "cfobjects/system/CFURL.h"

namespace {

using CoreFoundation::CFReadStream;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;

// Piece size for every reader: each call asks for at most this many bytes, so the 8 MiB file takes
// 128 full reads plus the one that returns 0.
constexpr std::int64_t kPiece = 64 * 1024;

// A file of `size` bytes in a temporary folder, removed at exit.
const std::string& FileOfSize(std::int64_t size) {
    // Paths sit behind unique_ptr so that references already returned stay valid when the vector
    // grows; the exit handler walks the same list.
    static std::vector<std::unique_ptr<std::string>> paths;
    for (const auto& p : paths) {
        // A file is found again by its size: opening at the end makes tellg give the byte count,
        // so every benchmark asking for 4096 bytes shares one file.
        std::ifstream in(*p, std::ios::binary | std::ios::ate);
        if (in.tellg() == size) return *p;
    }
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when set and non-empty; mkdtemp fills in the trailing XXXXXX in place,
    // so each new size gets its own folder.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tvbench-XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    auto path = std::make_unique<std::string>(folder + "/f" + std::to_string(size));
    // Writes `size` copies of 'x'; the temporary stream flushes and closes at the end of this
    // statement, before the path is returned.
    std::ofstream(*path, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'x');
    paths.push_back(std::move(path));
    // The static initializer runs once, so the exit handler is registered a single time however
    // many sizes are made; it unlinks each file, then the folder holding it.
    static const bool cleanup = [] {
        std::atexit([] {
            for (const auto& p : paths) {
                ::unlink(p->c_str());
                ::rmdir(p->substr(0, p->rfind('/')).c_str());
            }
        });
        return true;
    }();
    (void)cleanup;
    return *paths.back();
}

void BM_PlainRead(benchmark::State& state) {
    // The file is made here, outside the timed loop, so writing it is never measured.
    const std::string& path = FileOfSize(state.range(0));
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        // Reads until read returns 0 at end of file or a negative value, summing the bytes.
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    // Bytes per iteration is the whole file: 1000 iterations at 256 KiB report 256,000 KiB.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_PlatformStreamRead(benchmark::State& state) {
    const std::string& path = FileOfSize(state.range(0));
    CFStringRef text = ::CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    // Built once outside the loop, so only stream creation, opening, reading and closing are
    // timed; false marks the path as not a directory.
    CFURLRef url = ::CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    std::vector<UInt8> buffer(kPiece);
    for (auto _ : state) {
        CFReadStreamRef stream = ::CFReadStreamCreateWithFile(nullptr, url);
        ::CFReadStreamOpen(stream);
        std::int64_t total = 0;
        // Same stop rule as read(2): the loop ends when the stream returns 0 or -1.
        for (CFIndex n; (n = ::CFReadStreamRead(stream, buffer.data(), kPiece)) > 0;) total += n;
        ::CFReadStreamClose(stream);
        ::CFRelease(stream);
        benchmark::DoNotOptimize(total);
    }
    ::CFRelease(url);
    ::CFRelease(text);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_WrapperRead(benchmark::State& state) {
    const std::string& path = FileOfSize(state.range(0));
    const auto url = CFURL::CreateFromPOSIXPath(fw::Text(path), false);
    for (auto _ : state) {
        auto stream = CFType::New<CFReadStream>(url);
        stream->Open();
        std::int64_t total = 0;
        fw::Text text;
        while (stream->Read(kPiece, text) && !text.IsEmpty()) total += text.ByteLength();
        stream->Close();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Appended to each registration: 4 KiB (one partial piece), 256 KiB (four pieces) and 8 MiB.
#define TV_FILE_SIZES ->Arg(4 * 1024)->Arg(256 * 1024)->Arg(8 * 1024 * 1024)

BENCHMARK(BM_PlainRead) TV_FILE_SIZES;
BENCHMARK(BM_PlatformStreamRead) TV_FILE_SIZES;
BENCHMARK(BM_WrapperRead) TV_FILE_SIZES;

}  // namespace

BENCHMARK_MAIN();
