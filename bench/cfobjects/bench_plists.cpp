// Property lists: reading and writing one large XML and one large binary
// list, ours side by side with libplist (when the benchmark was built with
// it) and Python's plistlib (when python3 is present) on the same bytes, and
// the memory our reading takes.
//
// The list (made here): 6,000 records in an array in a dictionary, each
// record a dictionary of strings (ASCII and not), integers, reals, dates,
// data, a boolean, an array of tags (phrases of one shared vocabulary) and a
// dictionary of coordinates: about 66,000 objects, 4.8 MB as a binary list
// and 13.4 MB as XML. Both files go to a folder of the run's own in $TMPDIR
// (or /tmp), removed at the end.
//
// Timing: the operations are run in rounds, and in each round every
// operation once by each contender, ours and libplist taking turns at going
// first; the figures are the medians of the rounds (9, or
// $TREVALUNE_BENCH_ROUNDS), reported through Google Benchmark as manual
// times and set side by side at the end. --benchmark_filter picks what is
// measured ("read_binary/ours", "write_xml/libplist", ...), e.g. to profile
// one of them.
// - read: the bytes parsed into objects and the objects freed. Ours:
//   CFPropertyListCreateFromXMLData over a CFData of the bytes, CFRelease;
//   libplist: plist_from_bin or plist_from_xml, plist_free.
// - write: the list written into memory and that memory freed. Ours:
//   CFPropertyListWrite to a write stream over a buffer taken for the run;
//   libplist: plist_to_bin or plist_to_xml of its own reading of the binary
//   file, plist_to_bin_free or plist_to_xml_free.
// - plistlib: loads and dumps in a python3 process on the same files,
//   median of five runs each.
//
// Memory: while a file is read for the memory report, every allocation of
// the process is counted (operator new replaced here; the library allocates
// its objects through it); the timed runs count nothing. While it is read,
// the peak above what was in use before is set against what is still in use
// once the list is read, which is the objects' own size (their storage and
// their entries in the library's register of objects); the difference is the
// reader's working memory, given per object of the file. The XML file is
// read in place by the reader's scanner; expat, which reads the XML documents
// the scanner declines (none of this file), holds one 64 KiB piece at a time
// in a buffer of its own (malloc, not counted).
//
// Linked with the library built without the test hooks when there is one
// (its call counters would slow every platform call). Run in a Release or
// RelWithDebInfo build.
#include <CoreFoundation/CoreFoundation.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#ifdef TREVALUNE_BENCH_LIBPLIST
#include <plist/plist.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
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
constexpr int kTagsPerRecord = 33;
constexpr int kAttachmentBytes = 300;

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
    static const char* const kTags[] = {
        "pro",           "con",          "undecided",      "urgent",          "later",          "family",
        "work",          "money",        "health",         "needs a second opinion", "costs more than planned",
        "saves time",    "long term",    "short term",     "reversible",      "hard to undo",   "friends agree",
        "friends differ", "weekend",     "next year",      "risky",           "safe bet",       "small step",
        "big step",      "after the move", "before winter", "ask the bank",   "read the contract",
        "sleep on it",   "gut feeling",  "by the numbers", "revisit"};
    constexpr size_t kTagCount = std::size(kTags);
    std::vector<CFTypeRef> records;
    size_t entries = 0;
    for (int i = 0; i < kRecords; ++i) {
        char name[160], title[96];
        std::snprintf(name, sizeof name,
                      "Record %06d: reasons for and against, weighed one by one, with the notes of every "
                      "conversation held about them",
                      i);
        std::snprintf(title, sizeof title, "D\xC3\xA9" "cision n\xC2\xB0%d \xE2\x80\x93 caf\xC3\xA9 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", i);
        UInt8 attachment[kAttachmentBytes];
        for (int k = 0; k < kAttachmentBytes; ++k) attachment[k] = static_cast<UInt8>(i * 31 + k * 7);
        std::memcpy(attachment, &i, sizeof i);  // no two alike
        std::vector<CFTypeRef> tags;
        for (size_t k = 0; k < kTagsPerRecord; ++k) tags.push_back(str(kTags[(i + k * 5) % kTagCount]));
        records.push_back(dictionary(
            {"id", "name", "title", "score", "created", "modified", "active", "attachment", "tags", "position"},
            {integer(i * 7919LL), str(name), str(title), real(i / 7.0 - 300.25),
             CFDateCreate(nullptr, 600000000.0 + i * 3600.0), CFDateCreate(nullptr, -1e9 + i * 86400.0),
             CFRetain(i % 3 ? kCFBooleanTrue : kCFBooleanFalse), CFDataCreate(nullptr, attachment, kAttachmentBytes), array(tags),
             dictionary({"x", "y", "z"}, {real(i * 0.5), real(-(i % 500) * 1.25e-3), integer(i % 100)})}));
        entries += 10 + kTagsPerRecord + 3 + 1;
    }
    Made made;
    made.list = Owned(dictionary({"records", "count"}, {array(records), integer(kRecords)}));
    made.entries = entries + 2;
    return made;
}

// ---- Files ------------------------------------------------------------------

// The list written by CFPropertyListWrite to a stream over a buffer that
// holds it; the bytes written, or 0.
CFIndex writeTo(CFPropertyListRef list, CFPropertyListFormat format, UInt8* buffer, size_t size) {
    CFWriteStreamRef stream = CFWriteStreamCreateWithBuffer(nullptr, buffer, static_cast<CFIndex>(size));
    CFWriteStreamOpen(stream);
    const CFIndex written = CFPropertyListWrite(list, stream, format, 0, nullptr);
    CFWriteStreamClose(stream);
    CFRelease(stream);
    return written;
}

std::string writeList(CFPropertyListRef list, CFPropertyListFormat format) {
    std::string buffer(size_t(64) << 20, '\0');
    const CFIndex written = writeTo(list, format, reinterpret_cast<UInt8*>(buffer.data()), buffer.size());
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
    std::filesystem::path folder, xmlPath, binaryPath;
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
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trevalune-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("no folder for the files");
            std::exit(1);
        }
        made->folder = pattern;
        made->xmlPath = made->folder / "list.plist.xml";
        made->binaryPath = made->folder / "list.plist.bin";
        std::ofstream(made->xmlPath, std::ios::binary) << made->xml;
        std::ofstream(made->binaryPath, std::ios::binary) << made->binary;
        return made;
    }();
    return *f;
}

Owned dataOf(const std::string& bytes) {
    return Owned(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

// The objects of a binary list: the count in its trailer.
uint64_t binaryObjectCount(const std::string& binary) {
    uint64_t count = 0;
    for (size_t i = 0; i < 8; ++i) count = (count << 8) | static_cast<unsigned char>(binary[binary.size() - 24 + i]);
    return count;
}

// ---- The contenders -------------------------------------------------------

enum Operation { kReadBinary, kReadXML, kWriteXML, kWriteBinary, kOperations };

const char* const kOperationNames[kOperations] = {"read_binary", "read_xml", "write_xml", "write_binary"};
const char* const kOperationTitles[kOperations] = {"read binary", "read XML", "write XML", "write binary"};

// One contender's run of each operation; false when it failed.
struct Contender {
    std::string name;
    std::function<bool()> run[kOperations];
};

// Ours: the bytes in a CFData made once (as a caller holding a file's bytes
// would), read and freed; the list written into a buffer taken for the run.
Contender ours() {
    Files& f = files();
    auto binary = std::make_shared<Owned>(dataOf(f.binary));
    auto xml = std::make_shared<Owned>(dataOf(f.xml));
    auto read = [](std::shared_ptr<Owned> data) {
        return [data] {
            CFPropertyListRef list = CFPropertyListCreateFromXMLData(nullptr, static_cast<CFDataRef>(data->ref),
                                                                     kCFPropertyListImmutable, nullptr);
            if (!list) return false;
            benchmark::DoNotOptimize(list);
            CFRelease(list);
            return true;
        };
    };
    auto write = [&f](CFPropertyListFormat format, size_t size) {
        return [&f, format, size] {
            auto buffer = std::make_unique_for_overwrite<UInt8[]>(size);
            const CFIndex written = writeTo(f.list.ref, format, buffer.get(), size);
            benchmark::DoNotOptimize(buffer.get());
            return written == static_cast<CFIndex>(size);
        };
    };
    Contender c;
    c.name = "ours";
    c.run[kReadBinary] = read(binary);
    c.run[kReadXML] = read(xml);
    c.run[kWriteXML] = write(kCFPropertyListXMLFormat_v1_0, f.xml.size());
    c.run[kWriteBinary] = write(kCFPropertyListBinaryFormat_v1_0, f.binary.size());
    return c;
}

#ifdef TREVALUNE_BENCH_LIBPLIST

struct PlistDeleter {
    void operator()(void* node) const noexcept { plist_free(static_cast<plist_t>(node)); }
};
using PlistTree = std::unique_ptr<void, PlistDeleter>;

PlistTree libplistRead(const std::string& bytes, bool binary) {
    plist_t root = nullptr;
    if (binary) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    return PlistTree(root);
}

// Whether libplist's reading holds the whole list: a dictionary whose
// "records" hold every record.
bool holdsWholeList(plist_t root) {
    if (!root || plist_get_node_type(root) != PLIST_DICT) return false;
    plist_t records = plist_dict_get_item(root, "records");
    return records && plist_get_node_type(records) == PLIST_ARRAY &&
           plist_array_get_size(records) == static_cast<uint32_t>(kRecords);
}

// libplist: the same bytes read and freed; for the writes, its own reading
// of the binary file, written into memory it takes and gives back.
std::optional<Contender> libplist() {
    Files& f = files();
    auto tree = std::make_shared<PlistTree>(libplistRead(f.binary, true));
    if (!holdsWholeList(tree->get()) || !holdsWholeList(libplistRead(f.xml, false).get())) {
        std::printf("libplist did not read the whole list: no comparison with it\n");
        return std::nullopt;
    }
    auto read = [&f](bool binary) {
        return [&f, binary] {
            PlistTree list = libplistRead(binary ? f.binary : f.xml, binary);
            benchmark::DoNotOptimize(list.get());
            return list != nullptr;
        };
    };
    Contender c;
    c.name = "libplist";
    c.run[kReadBinary] = read(true);
    c.run[kReadXML] = read(false);
    // Writes into memory libplist takes, and gives it back.
    auto write = [tree](auto toFormat, auto freeOutput) {
        return [tree, toFormat, freeOutput] {
            char* out = nullptr;
            uint32_t length = 0;
            toFormat(tree->get(), &out, &length);
            benchmark::DoNotOptimize(out);
            const bool written = out && length > 0;
            freeOutput(out);
            return written;
        };
    };
    c.run[kWriteXML] = write(plist_to_xml, plist_to_xml_free);
    c.run[kWriteBinary] = write(plist_to_bin, plist_to_bin_free);
    // What it writes of the list, beside ours.
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree->get(), &out, &length);
    std::printf("libplist %s writes the list as %u bytes of XML", TREVALUNE_BENCH_LIBPLIST_VERSION, length);
    plist_to_xml_free(out);
    out = nullptr;  // libplist writes nothing into a pointer already set
    plist_to_bin(tree->get(), &out, &length);
    std::printf(" and %u bytes of binary\n", length);
    plist_to_bin_free(out);
    return c;
}

#endif

// ---- Measuring --------------------------------------------------------------

using Clock = std::chrono::steady_clock;

struct Samples {
    std::vector<double> seconds;
    size_t reported = 0;
    bool failed = false;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --benchmark_filter as Google Benchmark reads it: a regular expression,
// a leading '-' negating it; empty or "all" for everything.
class Filter {
public:
    explicit Filter(std::string pattern) {
        if (!pattern.empty() && pattern[0] == '-') {
            negated_ = true;
            pattern.erase(0, 1);
        }
        if (pattern.empty() || pattern == "all") pattern = ".";
        regex_ = std::regex(pattern);
    }
    bool matches(const std::string& name) const { return std::regex_search(name, regex_) != negated_; }

private:
    std::regex regex_;
    bool negated_ = false;
};

std::string filterArgument(int argc, char** argv) {
    const std::string flag = "--benchmark_filter=";
    std::string pattern;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(flag)) pattern = argv[i] + flag.size();
    }
    return pattern;
}

// Rounds in which every operation is run once by each contender, the
// contenders taking turns at going first. samples[name][operation].
using Measured = std::map<std::string, std::array<Samples, kOperations>>;

Measured measure(const std::vector<Contender>& contenders, const Filter& filter, int rounds) {
    Measured measured;
    for (int round = 0; round < rounds; ++round) {
        for (int op = 0; op < kOperations; ++op) {
            for (size_t k = 0; k < contenders.size(); ++k) {
                const Contender& c = contenders[(k + static_cast<size_t>(round)) % contenders.size()];
                if (!filter.matches(std::string(kOperationNames[op]) + "/" + c.name)) continue;
                Samples& samples = measured[c.name][op];
                const auto start = Clock::now();
                const bool ok = c.run[op]();
                const std::chrono::duration<double> took = Clock::now() - start;
                samples.failed = samples.failed || !ok;
                samples.seconds.push_back(took.count());
            }
        }
    }
    return measured;
}

// Hands one sample to Google Benchmark per repetition.
void BM_Sample(benchmark::State& state, Samples* samples, size_t bytes) {
    if (samples->failed) state.SkipWithError("failed");
    for (auto _ : state) {
        state.SetIterationTime(samples->seconds[samples->reported % samples->seconds.size()]);
    }
    ++samples->reported;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---- plistlib ---------------------------------------------------------------

// Five runs of each of the operations named, in seconds, by name
// ("read_xml", ...); empty without python3.
std::map<std::string, std::vector<double>> plistlibTimes(const std::vector<std::string>& operations) {
    const std::string script =
        "import plistlib, sys, time\n"
        "xml = open(sys.argv[1], 'rb').read(); binary = open(sys.argv[2], 'rb').read()\n"
        "vx = plistlib.loads(xml); vb = plistlib.loads(binary)\n"
        "wanted = set(sys.argv[3:])\n"
        "def runs(f):\n"
        "    t = []\n"
        "    for _ in range(5):\n"
        "        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)\n"
        "    return ' '.join(str(x) for x in t)\n"
        "if 'read_binary' in wanted: print('read_binary', runs(lambda: plistlib.loads(binary)))\n"
        "if 'read_xml' in wanted: print('read_xml', runs(lambda: plistlib.loads(xml)))\n"
        "if 'write_xml' in wanted: print('write_xml', runs(lambda: plistlib.dumps(vx, fmt=plistlib.FMT_XML)))\n"
        "if 'write_binary' in wanted: print('write_binary', runs(lambda: plistlib.dumps(vb, fmt=plistlib.FMT_BINARY)))\n";
    const std::filesystem::path scriptPath = files().folder / "plistlib-times.py";
    std::ofstream(scriptPath) << script;
    std::string command = "python3 " + scriptPath.string() + " " + files().xmlPath.string() + " " +
                          files().binaryPath.string();
    for (const std::string& operation : operations) command += " " + operation;
    command += " 2>/dev/null";
    std::map<std::string, std::vector<double>> times;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::istringstream in(line);
            std::string name;
            in >> name;
            double seconds = 0;
            while (in >> seconds) times[name].push_back(seconds);
        }
        pclose(pipe);
    }
    return times;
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

std::string milliseconds(double seconds) {
    if (seconds <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    return text;
}

// "3.10x slower" or "0.66x (ahead)": ours against another's time.
std::string ratio(double ours, double theirs) {
    if (ours <= 0 || theirs <= 0) return "-";
    char text[48];
    const double r = ours / theirs;
    std::snprintf(text, sizeof text, "%.2fx %s", r, r > 1 ? "slower" : "(ahead)");
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // Memory freed by one run stays with the process for the next, as in a
    // program that reads lists again and again: no run pays the kernel for
    // fresh pages because the one before gave its pages back.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const Filter filter(filterArgument(argc, argv));
    benchmark::Initialize(&argc, argv);
    const char* roundsVariable = std::getenv("TREVALUNE_BENCH_ROUNDS");
    const int rounds = std::max(1, roundsVariable ? std::atoi(roundsVariable) : 9);

    Files& f = files();
    std::printf("List: %zu entries; XML file %zu bytes (%s), binary file %zu bytes (%s)\n", f.entries, f.xml.size(),
                f.xmlPath.c_str(), f.binary.size(), f.binaryPath.c_str());
    std::printf("Memory while reading (the file's bytes held before):\n");
    reportMemory("XML", f.xml, valuesIn(f.list.ref));
    reportMemory("binary", f.binary, binaryObjectCount(f.binary));

    std::vector<Contender> contenders{ours()};
#ifdef TREVALUNE_BENCH_LIBPLIST
    if (auto c = libplist()) contenders.push_back(std::move(*c));
    const bool withLibplist = contenders.size() > 1;
#else
    std::printf("libplist skipped: the benchmark was built without it (pkg-config found no libplist-2.0; "
                "install libplist-dev and configure again)\n");
    const bool withLibplist = false;
#endif
    std::printf("Measuring: %d rounds, each operation once per contender in each\n", rounds);
    Measured measured = measure(contenders, filter, rounds);

    std::map<std::string, std::vector<double>> python;
    std::vector<std::string> plistlibOperations;
    for (const char* op : kOperationNames) {
        if (filter.matches(std::string(op) + "/plistlib")) plistlibOperations.emplace_back(op);
    }
    if (!plistlibOperations.empty()) python = plistlibTimes(plistlibOperations);
    if (!plistlibOperations.empty() && python.empty()) {
        std::printf("python3 with plistlib not found: no comparison with it\n");
    }

    const size_t sizes[kOperations] = {f.binary.size(), f.xml.size(), f.xml.size(), f.binary.size()};
    for (int op = 0; op < kOperations; ++op) {
        for (const Contender& c : contenders) {
            auto it = measured.find(c.name);
            if (it == measured.end() || it->second[op].seconds.empty()) continue;
            Samples* samples = &it->second[op];
            benchmark::RegisterBenchmark((std::string(kOperationNames[op]) + "/" + c.name).c_str(), BM_Sample,
                                         samples, sizes[op])
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(static_cast<int>(samples->seconds.size()))
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
        auto it = python.find(kOperationNames[op]);
        if (it != python.end() && !it->second.empty()) {
            Samples& samples = measured["plistlib"][op];
            samples.seconds = it->second;
            benchmark::RegisterBenchmark((std::string(kOperationNames[op]) + "/plistlib").c_str(), BM_Sample,
                                         &samples, sizes[op])
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(static_cast<int>(samples.seconds.size()))
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();

    auto medianOf = [&](const std::string& name, int op) {
        auto it = measured.find(name);
        return it == measured.end() || it->second[op].failed ? 0.0 : median(it->second[op].seconds);
    };
    std::printf("\nSide by side, medians (ours and libplist: %d alternating rounds; plistlib: 5 runs), on the "
                "same bytes:\n",
                rounds);
    std::printf("  %-13s %11s %11s %-16s %11s %s\n", "", "ours", "libplist", "ours/libplist", "plistlib",
                "ours/plistlib");
    for (int op = 0; op < kOperations; ++op) {
        const double o = medianOf("ours", op), l = medianOf("libplist", op), p = medianOf("plistlib", op);
        if (o <= 0 && l <= 0 && p <= 0) continue;
        std::printf("  %-13s %11s %11s %-16s %11s %s\n", kOperationTitles[op], milliseconds(o).c_str(),
                    milliseconds(l).c_str(), ratio(o, l).c_str(), milliseconds(p).c_str(), ratio(o, p).c_str());
    }
    if (!withLibplist) std::printf("  (libplist skipped)\n");
    const double writeBinary = medianOf("ours", kWriteBinary), writeXML = medianOf("ours", kWriteXML);
    if (writeBinary > 0 && writeXML > 0) {
        std::printf("  ours: write binary / write XML of the same list %.2fx\n", writeBinary / writeXML);
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(f.folder, ignored);
    return 0;
}
