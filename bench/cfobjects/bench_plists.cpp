// Property lists: reading and writing large XML and binary lists of two
// shapes, ours side by side with libplist (when the benchmark was built with
// it) and Python's plistlib (when python3 is present) on the same bytes, the
// memory our reading takes, and the memory the process holds while it reads
// and frees one list again and again.
//
// The lists (made here), each an array in a dictionary:
// - "records": 6,000 records, each a dictionary of strings (ASCII and not),
//   integers, reals, dates, data, a boolean, an array of tags (phrases of one
//   shared vocabulary) and a dictionary of coordinates: about 66,000 objects,
//   4.8 MB as a binary list and 13.4 MB as XML.
// - "containers": 50,000 small dictionaries of five entries (a short name,
//   an integer, a real, a boolean and an array of two tags of a vocabulary of
//   eleven): 250,021 objects in the binary file (50,001 dictionaries, 50,001
//   arrays, 150,000 strings, 50,000 each of integers, reals and booleans
//   written out), 4.8 MB as a binary list and 13.4 MB as XML.
// The files go to a folder of the run's own in $TMPDIR (or /tmp), removed at
// the end.
//
// Timing: the operations are run in rounds, and in each round every
// operation once by each contender, ours and libplist taking turns at going
// first; the figures are the medians of the rounds (9, or
// $TREVALUNE_BENCH_ROUNDS), reported through Google Benchmark as manual
// times and set side by side at the end. --benchmark_filter picks what is
// measured ("records/read_binary/ours", "containers/write_xml/libplist",
// ...), e.g. to profile one of them. Beside the medians the table gives the
// best round.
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
// Cycles: the binary and the XML file of each list read and freed 200 times
// in a row ($TREVALUNE_BENCH_CYCLES) by a process of their own, which holds
// nothing else; its resident memory (/proc/self/statm) after the first and
// after the last cycle; then a while of other work (small objects made and
// freed, no list) and the resident memory after it, which tells whether
// memory kept for reuse is handed back once it is not reused.
// --benchmark_filter picks them as "containers/cycles_binary/ours" and so on.
//
// Linked with the library built without the test hooks when there is one
// (its call counters would slow every platform call). Run in a Release or
// RelWithDebInfo build.
#include <CoreFoundation/CoreFoundation.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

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

Made makeRecords() {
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

constexpr int kItems = 50000;

Made makeContainers() {
    static const char* const kTags[] = {"home",  "work",  "money", "health", "family", "later",
                                        "urgent", "small", "big",  "safe",   "risky"};
    constexpr size_t kTagCount = std::size(kTags);
    std::vector<CFTypeRef> items;
    for (int i = 0; i < kItems; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Item %06d", i);
        items.push_back(dictionary({"name", "count", "weight", "done", "tags"},
                                   {str(name), integer(i * 7LL + 1), real(i * 0.25 + 0.125),
                                    CFRetain(i % 2 ? kCFBooleanTrue : kCFBooleanFalse),
                                    array({str(kTags[i % kTagCount]), str(kTags[(i / kTagCount + i) % kTagCount])})}));
    }
    Made made;
    made.list = Owned(dictionary({"items"}, {array(items)}));
    made.entries = static_cast<size_t>(kItems) * 7 + 1;
    return made;
}

// A list to measure: its name, how it is made, and the key under which its
// root dictionary holds its array of that many members.
struct Shape {
    const char* name;
    Made (*make)();
    const char* arrayKey;
    int members;
};

const Shape kShapes[] = {
    {"records", makeRecords, "records", kRecords},
    {"containers", makeContainers, "items", kItems},
};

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
    buffer.shrink_to_fit();
    return buffer;
}

// The run's own folder, made once.
const std::filesystem::path& runFolder() {
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trevalune-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("no folder for the files");
            std::exit(1);
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

struct Files {
    const Shape* shape = nullptr;
    Owned list;
    size_t entries = 0;
    std::string xml, binary;
    std::filesystem::path xmlPath, binaryPath;
};

Files makeFiles(const Shape& shape) {
    Files made;
    made.shape = &shape;
    Made m = shape.make();
    made.entries = m.entries;
    made.list = std::move(m.list);
    made.xml = writeList(made.list.ref, kCFPropertyListXMLFormat_v1_0);
    made.binary = writeList(made.list.ref, kCFPropertyListBinaryFormat_v1_0);
    made.xmlPath = runFolder() / (std::string(shape.name) + ".plist.xml");
    made.binaryPath = runFolder() / (std::string(shape.name) + ".plist.bin");
    std::ofstream(made.xmlPath, std::ios::binary) << made.xml;
    std::ofstream(made.binaryPath, std::ios::binary) << made.binary;
    return made;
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
Contender ours(Files& f) {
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
// array holds every member.
bool holdsWholeList(plist_t root, const Shape& shape) {
    if (!root || plist_get_node_type(root) != PLIST_DICT) return false;
    plist_t members = plist_dict_get_item(root, shape.arrayKey);
    return members && plist_get_node_type(members) == PLIST_ARRAY &&
           plist_array_get_size(members) == static_cast<uint32_t>(shape.members);
}

// libplist: the same bytes read and freed; for the writes, its own reading
// of the binary file, written into memory it takes and gives back.
std::optional<Contender> libplist(Files& f) {
    auto tree = std::make_shared<PlistTree>(libplistRead(f.binary, true));
    if (!holdsWholeList(tree->get(), *f.shape) || !holdsWholeList(libplistRead(f.xml, false).get(), *f.shape)) {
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

Measured measure(const std::string& shape, const std::vector<Contender>& contenders, const Filter& filter,
                 int rounds) {
    Measured measured;
    for (int round = 0; round < rounds; ++round) {
        for (int op = 0; op < kOperations; ++op) {
            for (size_t k = 0; k < contenders.size(); ++k) {
                const Contender& c = contenders[(k + static_cast<size_t>(round)) % contenders.size()];
                if (!filter.matches(shape + "/" + kOperationNames[op] + "/" + c.name)) continue;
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
std::map<std::string, std::vector<double>> plistlibTimes(const Files& f, const std::vector<std::string>& operations) {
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
    const std::filesystem::path scriptPath = runFolder() / "plistlib-times.py";
    std::ofstream(scriptPath) << script;
    std::string command = "python3 " + scriptPath.string() + " " + f.xmlPath.string() + " " + f.binaryPath.string();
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


// ---- Memory over many cycles ------------------------------------------------

// The process's resident memory, in bytes.
size_t residentBytes() {
    size_t pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::string megabytes(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Reads and frees the list in the file `cycles` times, then does other work
// for a while; tells the resident memory after the first and the last cycle
// and after the other work. Runs in a process of its own (see main), so that
// the figures hold the list, the file's bytes and the library, and nothing
// of the rest of the benchmark; the C library's allocator keeps its usual
// settings there.
int runCycles(const char* path, int cycles) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Owned data = dataOf(bytes);
    auto cycle = [&data] {
        CFPropertyListRef list = CFPropertyListCreateFromXMLData(nullptr, static_cast<CFDataRef>(data.ref),
                                                                 kCFPropertyListImmutable, nullptr);
        if (list) CFRelease(list);
        return list != nullptr;
    };
    if (bytes.empty() || !cycle()) {
        std::fprintf(stderr, "reading %s failed\n", path);
        return 1;
    }
    const size_t first = residentBytes();
    for (int i = 1; i < cycles; ++i) cycle();
    const size_t last = residentBytes();
    // Other work: small objects, made and freed a few at a time.
    for (int round = 0; round < 100000; ++round) {
        CFTypeRef made[16];
        for (int k = 0; k < 16; ++k) made[k] = integer(round * 16 + k);
        for (CFTypeRef m : made) CFRelease(m);
    }
    const size_t after = residentBytes();
    std::printf("after cycle 1 %9s | after cycle %d %9s (%.2fx) | after other work %9s\n", megabytes(first).c_str(),
                cycles, megabytes(last).c_str(), static_cast<double>(last) / static_cast<double>(first),
                megabytes(after).c_str());
    return 0;
}

const char kCyclesFlag[] = "--trevalune-cycles";

// The cycles over one file, run by this program in a process of its own.
void reportCycles(const char* format, const std::filesystem::path& path, int cycles) {
    std::printf("  %-6s ", format);
    std::fflush(stdout);
    const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " + kCyclesFlag + " " + path.string() +
                                " " + std::to_string(cycles);
    if (std::system(command.c_str()) != 0) std::printf("failed\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == kCyclesFlag) return runCycles(argv[2], std::atoi(argv[3]));
    // Memory freed by one run stays with the process for the next, as in a
    // program that reads lists again and again: no run pays the kernel for
    // fresh pages because the one before gave its pages back.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const Filter filter(filterArgument(argc, argv));
    benchmark::Initialize(&argc, argv);
    const char* roundsVariable = std::getenv("TREVALUNE_BENCH_ROUNDS");
    const int rounds = std::max(1, roundsVariable ? std::atoi(roundsVariable) : 9);
    const char* cyclesVariable = std::getenv("TREVALUNE_BENCH_CYCLES");
    const int cycles = std::max(1, cyclesVariable ? std::atoi(cyclesVariable) : 200);

    // Everything measured of one list, kept until the benchmarks have run.
    struct Run {
        Files files;
        std::vector<Contender> contenders;
        Measured measured;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Shape& shape : kShapes) {
        // A list none of whose figures the filter picks is not even made.
        const std::string prefix = std::string(shape.name) + "/";
        bool picked = filter.matches(prefix + "cycles_binary/ours") || filter.matches(prefix + "cycles_xml/ours");
        for (const char* op : kOperationNames) {
            for (const char* who : {"ours", "libplist", "plistlib"}) picked = picked || filter.matches(prefix + op + "/" + who);
        }
        if (!picked) continue;
        auto run = std::make_unique<Run>();
        run->files = makeFiles(shape);
        Files& f = run->files;
        std::printf("List \"%s\": %zu entries; XML file %zu bytes (%s), binary file %zu bytes (%s), %llu objects "
                    "in the binary file\n",
                    shape.name, f.entries, f.xml.size(), f.xmlPath.c_str(), f.binary.size(), f.binaryPath.c_str(),
                    static_cast<unsigned long long>(binaryObjectCount(f.binary)));
        std::printf("Memory while reading (the file's bytes held before):\n");
        reportMemory("XML", f.xml, valuesIn(f.list.ref));
        reportMemory("binary", f.binary, binaryObjectCount(f.binary));

        run->contenders.push_back(ours(f));
#ifdef TREVALUNE_BENCH_LIBPLIST
        if (auto c = libplist(f)) run->contenders.push_back(std::move(*c));
#else
        std::printf("libplist skipped: the benchmark was built without it (pkg-config found no libplist-2.0; "
                    "install libplist-dev and configure again)\n");
#endif
        std::printf("Measuring: %d rounds, each operation once per contender in each\n", rounds);
        run->measured = measure(shape.name, run->contenders, filter, rounds);

        std::vector<std::string> plistlibOperations;
        for (const char* op : kOperationNames) {
            if (filter.matches(prefix + op + "/plistlib")) plistlibOperations.emplace_back(op);
        }
        if (!plistlibOperations.empty()) {
            auto python = plistlibTimes(f, plistlibOperations);
            if (python.empty()) std::printf("python3 with plistlib not found: no comparison with it\n");
            for (int op = 0; op < kOperations; ++op) {
                auto it = python.find(kOperationNames[op]);
                if (it != python.end() && !it->second.empty()) run->measured["plistlib"][op].seconds = it->second;
            }
        }

        const bool binaryCycles = filter.matches(prefix + "cycles_binary/ours");
        const bool xmlCycles = filter.matches(prefix + "cycles_xml/ours");
        if (binaryCycles || xmlCycles) {
            std::printf("Resident memory, the list read and freed %d times in a row:\n", cycles);
            if (binaryCycles) reportCycles("binary", f.binaryPath, cycles);
            if (xmlCycles) reportCycles("XML", f.xmlPath, cycles);
        }
        runs.push_back(std::move(run));
    }

    for (auto& run : runs) {
        const Files& f = run->files;
        const size_t sizes[kOperations] = {f.binary.size(), f.xml.size(), f.xml.size(), f.binary.size()};
        for (int op = 0; op < kOperations; ++op) {
            for (auto& [name, samples] : run->measured) {
                if (samples[op].seconds.empty()) continue;
                benchmark::RegisterBenchmark(
                    (std::string(f.shape->name) + "/" + kOperationNames[op] + "/" + name).c_str(), BM_Sample,
                    &samples[op], sizes[op])
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Repetitions(static_cast<int>(samples[op].seconds.size()))
                    ->ReportAggregatesOnly(true)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();

    for (auto& run : runs) {
        if (run->measured.empty()) continue;
        auto figure = [&](const std::string& name, int op, bool best) {
            auto it = run->measured.find(name);
            if (it == run->measured.end() || it->second[op].failed || it->second[op].seconds.empty()) return 0.0;
            const std::vector<double>& seconds = it->second[op].seconds;
            return best ? *std::min_element(seconds.begin(), seconds.end()) : median(seconds);
        };
        std::printf("\nList \"%s\", side by side on the same bytes (ours and libplist: %d alternating rounds; "
                    "plistlib: 5 runs):\n",
                    run->files.shape->name, rounds);
        for (const bool best : {false, true}) {
            std::printf("  %-19s %11s %11s %-16s %11s %s\n", best ? "best round" : "median", "ours", "libplist",
                        "ours/libplist", "plistlib", "ours/plistlib");
            for (int op = 0; op < kOperations; ++op) {
                const double o = figure("ours", op, best), l = figure("libplist", op, best),
                             p = figure("plistlib", op, best);
                if (o <= 0 && l <= 0 && p <= 0) continue;
                std::printf("  %-19s %11s %11s %-16s %11s %s\n", kOperationTitles[op], milliseconds(o).c_str(),
                            milliseconds(l).c_str(), ratio(o, l).c_str(), milliseconds(p).c_str(),
                            ratio(o, p).c_str());
            }
        }
        if (run->contenders.size() < 2) std::printf("  (libplist skipped)\n");
        const double writeBinary = figure("ours", kWriteBinary, false), writeXML = figure("ours", kWriteXML, false);
        if (writeBinary > 0 && writeXML > 0) {
            std::printf("  ours: write binary / write XML of the same list %.2fx (medians)\n", writeBinary / writeXML);
        }
    }
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(runFolder(), ignored);
    return 0;
}
