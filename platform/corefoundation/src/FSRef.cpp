// FSRef records: an existing file or folder named for the life of the
// process, without a pointer.
//
// Layout (host byte order; the record never leaves the process):
//   0  magic "TVFS"        4  version (16 bits)   6  zero (16 bits)
//   8  the process's key  16  device              24  inode
//  32  index into the process's table of paths    40  zero (32 bytes)
//  72  check word: FNV-1a of bytes 0 to 71
#include "URLImpl.h"

#include <CoreFoundation/CoreFoundation.h>

#include <array>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/random.h>
#include <sys/stat.h>

static_assert(sizeof(FSRef) == 80);

namespace {

constexpr uint32_t kRecordMagic = 0x53465654;  // "TVFS" in memory on a little-endian machine
constexpr uint16_t kRecordVersion = 1;

struct Record {
    uint32_t magic;
    uint16_t version;
    uint16_t zero1;
    uint64_t key;
    uint64_t device;
    uint64_t inode;
    uint64_t index;
    std::array<uint8_t, 32> zero2;
    uint64_t check;
};
static_assert(sizeof(Record) == sizeof(FSRef));
static_assert(offsetof(Record, check) == 72);

// The paths that records name, each once; an index stays valid for the run.
class PathTable {
public:
    uint64_t indexOf(const std::string& path) {
        std::lock_guard lock(mutex_);
        const auto found = indices_.find(path);
        if (found != indices_.end()) return found->second;
        paths_.push_back(path);
        try {
            indices_.emplace(path, paths_.size() - 1);
        } catch (...) {
            paths_.pop_back();
            throw;
        }
        return paths_.size() - 1;
    }

    std::optional<std::string> pathAt(uint64_t index) const {
        std::lock_guard lock(mutex_);
        if (index >= paths_.size()) return std::nullopt;
        return paths_[index];
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::unordered_map<std::string, uint64_t> indices_;
};

// Kept for the whole run: the functions may be called while the process ends.
PathTable& pathTable() {
    static auto* table = new PathTable;
    return *table;
}

// Drawn once per process; never 0.
uint64_t processKey() {
    static const uint64_t key = [] {
        uint64_t value = 0;
        if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
            std::random_device device;
            value = (static_cast<uint64_t>(device()) << 32) ^ device();
        }
        return value ? value : 1;
    }();
    return key;
}

uint64_t checkWord(const Record& record) {
    return tv::hashBytes(&record, offsetof(Record, check));
}

bool allZero(const std::array<uint8_t, 32>& bytes) {
    for (const uint8_t b : bytes) {
        if (b) return false;
    }
    return true;
}

}  // namespace

extern "C" {

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef) {
    TV_COUNT_CALL();
    if (!fsRef || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        Record record;
        std::memcpy(&record, fsRef, sizeof record);
        if (record.magic != kRecordMagic || record.version != kRecordVersion || record.zero1 != 0 ||
            record.key != processKey() || !allZero(record.zero2) || record.check != checkWord(record))
            return nullptr;
        const auto path = pathTable().pathAt(record.index);
        if (!path) return nullptr;
        struct stat st;
        if (lstat(path->c_str(), &st) != 0) return nullptr;
        if (static_cast<uint64_t>(st.st_dev) != record.device || static_cast<uint64_t>(st.st_ino) != record.inode)
            return nullptr;
        return tv::urls::createFileURL(*path, S_ISDIR(st.st_mode));
    });
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
    TV_COUNT_CALL();
    if (!fsRef) return false;
    return tv::guarded(false, [&] {
        const auto path = tv::urls::absoluteFilePath(url, "CFURLGetFSRef");
        if (!path) return false;
        struct stat st;
        if (lstat(path->c_str(), &st) != 0) return false;
        Record record{};
        record.magic = kRecordMagic;
        record.version = kRecordVersion;
        record.key = processKey();
        record.device = static_cast<uint64_t>(st.st_dev);
        record.inode = static_cast<uint64_t>(st.st_ino);
        record.index = pathTable().indexOf(*path);
        record.check = checkWord(record);
        std::memcpy(fsRef, &record, sizeof record);
        return true;
    });
}

}  // extern "C"
