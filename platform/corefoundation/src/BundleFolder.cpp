// Bundle folders on disk. Info.plist comes from outside: it is opened
// without blocking (a FIFO in its place cannot stall the reader), checked on
// the opened descriptor before a byte is read, and read no further than the
// size limit.
#include "BundleFolder.h"

#include "DictionaryImpl.h"
#include "PropertyListImpl.h"
#include "StringImpl.h"

#include <CoreFoundation/CFBundle.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace tv::bundles {

namespace {

bool isFolder(const std::string& path) noexcept {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Closes a descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// The bytes of a regular file of at most kMaxInfoPlistSize bytes; nullopt
// for anything else (missing, not a regular file, too large, unreadable).
std::optional<std::string> readInfoPlistBytes(const std::string& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > kMaxInfoPlistSize) {
        return std::nullopt;
    }
    // The file may have grown since: reading goes on to one byte more than
    // the limit, and getting it refuses the file.
    constexpr size_t kEnough = kMaxInfoPlistSize + 1;
    std::string bytes(std::min(static_cast<size_t>(st.st_size) + 1, kEnough), '\0');
    size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size == kEnough) break;
            bytes.resize(std::min(size * 2, kEnough));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        size += static_cast<size_t>(got);
    }
    if (size > kMaxInfoPlistSize) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

// The dictionary that the bytes hold as a property list, owned by the
// caller; nullptr when they hold no list, or a list whose root is not a
// dictionary.
CFDictionaryRef parseInfoPlist(const std::string& bytes) {
    std::string error;
    const CFPropertyListRef list =
        plists::read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kCFPropertyListImmutable, error);
    if (list && asType<__CFDictionary>(list, kDictionaryTypeID, "CFBundleGetInfoDictionary")) {
        return static_cast<CFDictionaryRef>(list);
    }
    release(list);
    return nullptr;
}

CFDictionaryRef createEmptyDictionary() {
    DictionaryBuilder builder;
    return builder.create();
}

// The value under a key of the information dictionary, or nullptr.
CFTypeRef infoValue(const Folder& folder, CFStringRef key) {
    const auto* info = asType<__CFDictionary>(folder.info, kDictionaryTypeID, "CFBundleGetInfoDictionary");
    const void* value = nullptr;
    if (!info || !info->table.find(key, &value)) return nullptr;
    return value;
}

}  // namespace

Folder::~Folder() {
    release(info);
}

std::optional<std::string> realFolderPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    std::string real = resolved;
    if (!isFolder(real)) return std::nullopt;
    return real;
}

std::unique_ptr<Folder> readFolder(std::string realPath) {
    auto folder = std::make_unique<Folder>();
    folder->path = std::move(realPath);
    const std::string contents = folder->path == "/" ? "/Contents" : folder->path + "/Contents";
    folder->contents = isFolder(contents) ? contents : folder->path;
    std::string plist = folder->contents;
    if (plist.back() != '/') plist += '/';
    plist += "Info.plist";
    if (const auto bytes = readInfoPlistBytes(plist)) folder->info = parseInfoPlist(*bytes);
    if (!folder->info) folder->info = createEmptyDictionary();
    const CFTypeRef identifier = infoValue(*folder, kCFBundleIdentifierKey);
    if (stringText(identifier, "CFBundleGetIdentifier")) folder->identifier = static_cast<CFStringRef>(identifier);
    return folder;
}

std::optional<std::string> partFolder(const Folder& folder, std::string_view name) {
    std::string path = folder.contents;
    if (path.back() != '/') path += '/';
    path += name;
    if (!isFolder(path)) return std::nullopt;
    return path;
}

std::optional<std::string> executableName(const Folder& folder) {
    const auto text = stringText(infoValue(folder, kCFBundleExecutableKey), "CFBundleGetValueForInfoDictionaryKey");
    if (!text) return std::nullopt;
    auto name = utf8(*text);
    if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
        name->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

std::string executablePath(const Folder& folder, std::string_view name) {
    std::string path = folder.contents;
    if (path.back() != '/') path += '/';
    path += "MacOS/";
    path += name;
    return path;
}

std::optional<std::vector<std::string>> childBundleFolders(const std::string& folder, std::string_view suffix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    try {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (!suffix.empty() && (name.size() <= suffix.size() || !name.ends_with(suffix))) continue;
            names.emplace_back(name);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> bundles;
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    for (const std::string& name : names) {
        std::string path = prefix + name;
        if (!isFolder(path)) continue;
        if (exists(path + "/Contents/Info.plist") || isFolder(path + "/Contents/MacOS") ||
            exists(path + "/Info.plist") || isFolder(path + "/MacOS")) {
            bundles.push_back(std::move(path));
        }
    }
    return bundles;
}

bool exists(const std::string& path) noexcept {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tv::bundles
