// Property lists: reading and writing one large XML and one large binary
// list, in MB/s of the file, with Python's plistlib timed on the same files
// when python3 is present, and the memory reading takes.
//
// The list (made here): about 100,000 entries in nested dictionaries and
// arrays, each record a dictionary of strings (ASCII and not), integers,
// reals, dates, data, a boolean, an array of tags and a dictionary of
// coordinates. Both files go to $TMPDIR (or /tmp).
//
// Memory: while a file is read for the memory report, every allocation of
// the process is counted (operator new replaced here; the library allocates
// its objects through it); the timed runs count nothing. While it is read,
// the peak above what was in use before is set against what is still in use
// once the list is read, which is the objects' own size (their storage and
// their entries in the library's register of objects); the difference is the
// reader's working memory, given per object of the file. expat's own buffer
// (malloc, not counted) holds one 64 KiB piece of the file at a time.
//
// Writing goes through CFPropertyListWrite to a write stream over a buffer
// (plistlib's dumps makes its bytes in memory too).
//
// Linked with the library built without the test hooks when there is one
// (its call counters would slow every platform call). Run in a Release or
// RelWithDebInfo build.
#include <CoreFoundation/CoreFoundation.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// ---- Counting every allocation ------------------------------------------

namespace {

std::atomic<bool> gCounting{false};
// Bytes allocated less bytes freed since counting began (blocks made before
// and freed meanwhile count against it), and the most it reached.
std::atomic<int64_t> gInUse{0};
std::atomic<int64_t> gPeak{0};

void* counted(void* p) {
    if (!p) throw std::bad_alloc();
    if (!gCounting.load(std::memory_order_relaxed)) return p;
    const auto size = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t now = gInUse.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    if (gCounting.load(std::memory_order_relaxed)) {
        gInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    }
    std::free(p);
}

void* alignedAllocation(size_t size, std::align_val_t alignment) {
    const auto align = static_cast<size_t>(alignment);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

}  // namespace

void* operator new(size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new[](size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new(size_t size, std::align_val_t a) { return counted(alignedAllocation(size ? size : 1, a)); }
void* operator new[](size_t size, std::align_val_t a) { return counted(alignedAllocation(size ? size : 1, a)); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { uncounted(p); }

namespace {

// ---- The list -------------------------------------------------------------

constexpr int kRecords = 6000;

struct Owned {
    CFTypeRef ref = nullptr;
    explicit Owned(CFTypeRef r = nullptr) : ref(r) {}
    ~Owned() {
        if (ref) CFRelease(ref);
    }
    Owned(Owned&& o) noexcept : ref(o.ref) { o.ref = nullptr; }
    Owned& operator=(Owned&& o) noexcept {
        std::swap(ref, o.ref);
        return *this;
    }
    Owned(const Owned&) = delete;
};

CFStringRef str(const std::string& utf8) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                   static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

CFNumberRef integer(int64_t v) {
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
}

CFNumberRef real(double v) {
    return CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
}

// A dictionary of the keys and values, which it takes over.
CFDictionaryRef dictionary(const std::vector<const char*>& keys, const std::vector<CFTypeRef>& values) {
    std::vector<Owned> held;
    std::vector<const void*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        held.emplace_back(str(keys[i]));
        held.emplace_back(values[i]);
        k.push_back(held[held.size() - 2].ref);
        v.push_back(values[i]);
    }
    return CFDictionaryCreate(nullptr, k.data(), v.data(), static_cast<CFIndex>(k.size()),
                              &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// An array of the values, which it takes over.
CFArrayRef array(const std::vector<CFTypeRef>& values) {
    std::vector<Owned> held;
    for (CFTypeRef v : values) held.emplace_back(v);
    return CFArrayCreate(nullptr, const_cast<const void**>(values.data()), static_cast<CFIndex>(values.size()),
                         &kCFTypeArrayCallBacks);
}

struct Made {
    Owned list;
    size_t entries = 0;
};

Made makeList() {
    static const char* const kTags[] = {"pro", "con", "undecided", "urgent", "later", "family", "work", "money"};
    std::vector<CFTypeRef> records;
    size_t entries = 0;
    for (int i = 0; i < kRecords; ++i) {
        char name[64], title[96];
        std::snprintf(name, sizeof name, "Record %06d: reasons for and against", i);
        std::snprintf(title, sizeof title, "D\xC3\xA9" "cision n\xC2\xB0%d \xE2\x80\x93 caf\xC3\xA9 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", i);
        UInt8 checksum[20];
        for (int k = 0; k < 20; ++k) checksum[k] = static_cast<UInt8>(i * 31 + k * 7);
        std::vector<CFTypeRef> tags;
        for (int k = 0; k < 4; ++k) tags.push_back(str(kTags[(i + k * 3) % 8]));
        records.push_back(dictionary(
            {"id", "name", "title", "score", "created", "modified", "active", "checksum", "tags", "position"},
            {integer(i * 7919LL), str(name), str(title), real(i / 7.0 - 300.25),
             CFDateCreate(nullptr, 600000000.0 + i * 3600.0), CFDateCreate(nullptr, -1e9 + i * 86400.0),
             CFRetain(i % 3 ? kCFBooleanTrue : kCFBooleanFalse), CFDataCreate(nullptr, checksum, 20), array(tags),
             dictionary({"x", "y", "z"}, {real(i * 0.5), real(-i * 1.25e-3), integer(i % 100)})}));
        entries += 10 + 4 + 3 + 1;
    }
    Made made;
    made.list = Owned(dictionary({"records", "count"}, {array(records), integer(kRecords)}));
    made.entries = entries + 2;
    return made;
}

// ---- Files ------------------------------------------------------------------

// The list written by CFPropertyListWrite to a stream over a buffer that
// holds it; the bytes written, or 0.
CFIndex writeTo(CFPropertyListRef list, CFPropertyListFormat format, std::string& buffer) {
    CFWriteStreamRef stream = CFWriteStreamCreateWithBuffer(nullptr, reinterpret_cast<UInt8*>(buffer.data()),
                                                            static_cast<CFIndex>(buffer.size()));
    CFWriteStreamOpen(stream);
    const CFIndex written = CFPropertyListWrite(list, stream, format, 0, nullptr);
    CFWriteStreamClose(stream);
    CFRelease(stream);
    return written;
}

std::string writeList(CFPropertyListRef list, CFPropertyListFormat format) {
    std::string buffer(size_t(64) << 20, '\0');
    const CFIndex written = writeTo(list, format, buffer);
    if (written <= 0) {
        std::fprintf(stderr, "writing failed\n");
        std::exit(1);
    }
    buffer.resize(static_cast<size_t>(written));
    return buffer;
}

struct Files {
    Owned list;
    size_t entries = 0;
    std::string xml, binary;
    std::filesystem::path xmlPath, binaryPath;
};

Files& files() {
    static Files* f = [] {
        auto* made = new Files;
        Made m = makeList();
        made->entries = m.entries;
        made->list = std::move(m.list);
        made->xml = writeList(made->list.ref, kCFPropertyListXMLFormat_v1_0);
        made->binary = writeList(made->list.ref, kCFPropertyListBinaryFormat_v1_0);
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path folder = tmp && *tmp ? tmp : "/tmp";
        made->xmlPath = folder / "trevalune-bench.plist.xml";
        made->binaryPath = folder / "trevalune-bench.plist.bin";
        std::ofstream(made->xmlPath, std::ios::binary) << made->xml;
        std::ofstream(made->binaryPath, std::ios::binary) << made->binary;
        return made;
    }();
    return *f;
}

Owned dataOf(const std::string& bytes) {
    return Owned(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

// ---- Our reader and writer ------------------------------------------------

void BM_Read(benchmark::State& state, CFPropertyListFormat format) {
    const std::string& bytes = format == kCFPropertyListXMLFormat_v1_0 ? files().xml : files().binary;
    Owned data = dataOf(bytes);
    for (auto _ : state) {
        CFPropertyListRef list =
            CFPropertyListCreateFromXMLData(nullptr, static_cast<CFDataRef>(data.ref), kCFPropertyListImmutable, nullptr);
        if (!list) state.SkipWithError("not read");
        benchmark::DoNotOptimize(list);
        CFRelease(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Write(benchmark::State& state, CFPropertyListFormat format) {
    const size_t size = (format == kCFPropertyListXMLFormat_v1_0 ? files().xml : files().binary).size();
    // A buffer that holds the list, made once: the runs write into it.
    std::string buffer(size, '\0');
    for (auto _ : state) {
        if (writeTo(files().list.ref, format, buffer) != static_cast<CFIndex>(size)) state.SkipWithError("not written");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Each run five times; the comparison takes the best, as it does of
// plistlib's five runs.
BENCHMARK_CAPTURE(BM_Read, xml, kCFPropertyListXMLFormat_v1_0)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Write, xml, kCFPropertyListXMLFormat_v1_0)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Read, binary, kCFPropertyListBinaryFormat_v1_0)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Write, binary, kCFPropertyListBinaryFormat_v1_0)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- plistlib ---------------------------------------------------------------

// The best of several runs of each operation, in seconds, by name
// ("read_xml", ...); empty without python3.
std::map<std::string, double> plistlibTimes() {
    const std::string script =
        "import plistlib, sys, time\n"
        "xml = open(sys.argv[1], 'rb').read(); binary = open(sys.argv[2], 'rb').read()\n"
        "vx = plistlib.loads(xml); vb = plistlib.loads(binary)\n"
        "def best(f):\n"
        "    t = []\n"
        "    for _ in range(5):\n"
        "        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)\n"
        "    return min(t)\n"
        "print('read_xml', best(lambda: plistlib.loads(xml)))\n"
        "print('write_xml', best(lambda: plistlib.dumps(vx, fmt=plistlib.FMT_XML)))\n"
        "print('read_binary', best(lambda: plistlib.loads(binary)))\n"
        "print('write_binary', best(lambda: plistlib.dumps(vb, fmt=plistlib.FMT_BINARY)))\n";
    const std::filesystem::path scriptPath = files().xmlPath.parent_path() / "trevalune-bench-plistlib.py";
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 " + scriptPath.string() + " " + files().xmlPath.string() + " " +
                                files().binaryPath.string() + " 2>/dev/null";
    std::map<std::string, double> times;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char name[32];
        double seconds = 0;
        while (std::fscanf(pipe, "%31s %lf", name, &seconds) == 2) times[name] = seconds;
        pclose(pipe);
    }
    return times;
}

void BM_Plistlib(benchmark::State& state, double seconds, size_t size) {
    for (auto _ : state) state.SetIterationTime(seconds);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// ---- Memory while reading ---------------------------------------------------

// The values of a list written out in full, keys included: the elements
// of its XML file.
size_t valuesIn(CFTypeRef value) {
    const CFTypeID type = CFGetTypeID(value);
    size_t count = 1;
    if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) count += valuesIn(CFArrayGetValueAtIndex(array, i));
    } else if (type == CFDictionaryGetTypeID()) {
        const auto dict = static_cast<CFDictionaryRef>(value);
        const auto n = static_cast<size_t>(CFDictionaryGetCount(dict));
        std::vector<const void*> values(n);
        CFDictionaryGetKeysAndValues(dict, nullptr, values.data());
        count += n;
        for (const void* v : values) count += valuesIn(v);
    }
    return count;
}

// Reads the file once and tells the memory it took. Objects of the file:
// its elements (XML) or the objects of its offset table (binary).
void reportMemory(const char* name, const std::string& bytes, size_t fileObjects) {
    Owned data = dataOf(bytes);
    gInUse.store(0);
    gPeak.store(0);
    gCounting.store(true);
    CFPropertyListRef list =
        CFPropertyListCreateFromXMLData(nullptr, static_cast<CFDataRef>(data.ref), kCFPropertyListImmutable, nullptr);
    const auto peak = static_cast<size_t>(gPeak.load());
    const auto objects = static_cast<size_t>(gInUse.load());
    CFRelease(list);
    gCounting.store(false);
    std::printf("%-6s %9zu bytes, %6zu objects | objects read %9zu bytes | peak %9zu bytes | working %7zu bytes "
                "(%.1f bytes per object of the file)\n",
                name, bytes.size(), fileObjects, objects, peak, peak - objects,
                static_cast<double>(peak - objects) / static_cast<double>(fileObjects));
}

// Keeps the best real time of each benchmark's runs, to give the ratios at
// the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double seconds = run.GetAdjustedRealTime() / 1e3;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            double& best = seconds_[name];
            if (best == 0 || seconds < best) best = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    // Memory freed by one run stays with the process for the next, as in a
    // program that reads lists again and again: no run pays the kernel for
    // fresh pages because the one before gave its pages back.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    Files& f = files();
    std::printf("List: %zu entries; XML file %zu bytes (%s), binary file %zu bytes (%s)\n", f.entries, f.xml.size(),
                f.xmlPath.c_str(), f.binary.size(), f.binaryPath.c_str());
    uint64_t binaryObjects = 0;
    for (size_t i = 0; i < 8; ++i) {
        binaryObjects = (binaryObjects << 8) | static_cast<unsigned char>(f.binary[f.binary.size() - 24 + i]);
    }
    std::printf("Memory while reading (the file's bytes held before):\n");
    reportMemory("XML", f.xml, valuesIn(f.list.ref));
    reportMemory("binary", f.binary, binaryObjects);

    const std::map<std::string, double> python = plistlibTimes();
    struct Op {
        const char* ours;
        const char* theirs;
        size_t size;
    };
    const Op ops[] = {{"BM_Read/xml", "read_xml", f.xml.size()},
                      {"BM_Write/xml", "write_xml", f.xml.size()},
                      {"BM_Read/binary", "read_binary", f.binary.size()},
                      {"BM_Write/binary", "write_binary", f.binary.size()}};
    if (python.empty()) {
        std::printf("python3 with plistlib not found: no comparison\n");
    } else {
        for (const Op& op : ops) {
            auto it = python.find(op.theirs);
            if (it == python.end()) continue;
            benchmark::RegisterBenchmark((std::string("plistlib/") + op.theirs).c_str(), BM_Plistlib, it->second,
                                         op.size)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!python.empty()) {
        std::printf("\nAgainst plistlib (its time / ours, per MB of the same file):\n");
        for (const Op& op : ops) {
            const double ours = reporter.seconds(op.ours);
            auto it = python.find(op.theirs);
            if (ours <= 0 || it == python.end()) continue;
            std::printf("  %-16s ours %8.1f MB/s  plistlib %7.1f MB/s  ratio %5.1f\n", op.ours,
                        static_cast<double>(op.size) / ours / 1e6, static_cast<double>(op.size) / it->second / 1e6,
                        it->second / ours);
        }
    }
    benchmark::Shutdown();
    return 0;
}
