// Loading a bundle's executable. The file to load is found by its real
// path, which must lie inside the bundle's real folder; then the folders
// from the bundle's folder down to it and the file itself are opened one by
// one without following symbolic links, and each opened descriptor is
// checked (a folder, or a regular file, that neither group nor others may
// write and that belongs to the effective user or root). The file loaded is
// the one behind the checked descriptor, reached through /proc/self/fd, so
// nothing can be swapped in between the check and the load. The descriptor
// stays open for the run: the loader knows the library by that
// /proc/self/fd/N name, and a later file opened as N would otherwise be
// taken for it.
#include "BundleLoading.h"

#include <CoreFoundation/TVTestHooks.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tv::bundles {

namespace {

#ifdef TREVALUNE_CF_TEST_HOOKS
constinit std::atomic<bool> gSecureExecutionForTests{false};
#endif

// Closes a descriptor when the scope ends, unless it was kept.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void reset(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const noexcept { return fd_; }
    // Leaves the descriptor open for good.
    void keep() noexcept { fd_ = -1; }

private:
    int fd_;
};

// Whether an opened file or folder may take part in loading code: nobody
// but its owner may write it, and its owner is the effective user or root.
bool trusted(const struct stat& st) noexcept {
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

void fail(LoadFailure& failure, int code, std::string reason) {
    failure.code = code;
    failure.reason = std::move(reason);
}

// The path's components.
std::vector<std::string> componentsOf(const std::string& relative) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const size_t end = slash == std::string::npos ? relative.size() : slash;
        if (end > start) components.push_back(relative.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return components;
}

constexpr char kUntrustedFolder[] =
    "A folder on the way to the bundle's executable may be written by others than its owner, or does not belong "
    "to the user or root.";
constexpr char kUntrustedFile[] =
    "The bundle's executable may be written by others than its owner, or does not belong to the user or root.";

}  // namespace

bool secureExecution() noexcept {
#ifdef TREVALUNE_CF_TEST_HOOKS
    if (gSecureExecutionForTests.load(std::memory_order_relaxed)) return true;
#endif
    return ::getauxval(AT_SECURE) != 0;
}

void* loadExecutable(const Folder& folder, LoadFailure& failure) {
    if (secureExecution()) {
        fail(failure, EPERM, "The process runs in secure-execution mode, where no bundle code is loaded.");
        return nullptr;
    }
    const auto name = executableName(folder);
    if (!name) {
        fail(failure, EINVAL,
             "The bundle's CFBundleExecutable entry is missing or does not name a single file in its MacOS folder.");
        return nullptr;
    }

    // Where the file really is: inside the bundle's folder, or not at all.
    char resolved[PATH_MAX];
    if (!::realpath(executablePath(folder, *name).c_str(), resolved)) {
        fail(failure, ENOENT, "The bundle's executable does not exist.");
        return nullptr;
    }
    const std::string real = resolved;
    const std::string inside = folder.path == "/" ? "/" : folder.path + "/";
    if (!real.starts_with(inside) || real.size() == inside.size()) {
        fail(failure, EPERM, "The bundle's executable lies outside the bundle's folder.");
        return nullptr;
    }
    const std::vector<std::string> steps = componentsOf(real.substr(inside.size()));
    if (steps.empty()) {
        fail(failure, EPERM, "The bundle's executable lies outside the bundle's folder.");
        return nullptr;
    }

    // From the bundle's folder down, each step opened and checked.
    FileDescriptor folderFd(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (folderFd.get() < 0 || ::fstat(folderFd.get(), &st) != 0) {
        fail(failure, errno ? errno : ENOENT, "The bundle's folder cannot be opened.");
        return nullptr;
    }
    if (!trusted(st)) {
        fail(failure, EPERM, kUntrustedFolder);
        return nullptr;
    }
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const int next = ::openat(folderFd.get(), steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        folderFd.reset(next);
        if (next < 0 || ::fstat(next, &st) != 0) {
            fail(failure, ENOENT, "A folder on the way to the bundle's executable changed while it was checked.");
            return nullptr;
        }
        if (!trusted(st)) {
            fail(failure, EPERM, kUntrustedFolder);
            return nullptr;
        }
    }
    FileDescriptor file(
        ::openat(folderFd.get(), steps.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0) {
        fail(failure, ENOENT, "The bundle's executable changed while it was checked.");
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(failure, ENOEXEC, "The bundle's executable is not a regular file.");
        return nullptr;
    }
    if (!trusted(st)) {
        fail(failure, EPERM, kUntrustedFile);
        return nullptr;
    }

    // The checked file itself.
    const std::string through = "/proc/self/fd/" + std::to_string(file.get());
    void* handle = ::dlopen(through.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        fail(failure, ENOEXEC, std::string("The bundle's executable cannot be loaded: ") + (why ? why : "unknown error"));
        return nullptr;
    }
    file.keep();
    return handle;
}

}  // namespace tv::bundles

#ifdef TREVALUNE_CF_TEST_HOOKS
extern "C" void TVCFSetSecureExecution(Boolean secure) {
    tv::bundles::gSecureExecutionForTests.store(secure != 0, std::memory_order_relaxed);
}
#endif
