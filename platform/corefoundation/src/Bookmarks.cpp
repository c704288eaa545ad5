// Bookmarks of files over the bookmark format.
#include "Bookmarks.h"

#include "BookmarkFormat.h"
#include "ResourceProperties.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv::bookmarks {

namespace {

// The path with every symbolic link resolved; the error number on failure.
int realPath(const std::string& path, std::string& real) {
    // With a null buffer realpath allocates the result, hence std::free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return errno;
    real = resolved;
    std::free(resolved);
    return 0;
}

Kind kindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return Kind::Other;
}

// lstat does not follow a final symbolic link, so a link now at the path is compared by its own
// device and inode.
bool holds(const std::string& path, const Bookmark& bookmark, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == bookmark.device &&
           static_cast<uint64_t>(st.st_ino) == bookmark.inode;
}

// Reads a whole file of at most `limit` bytes; EFBIG when it is larger.
int readSmallFile(const std::string& path, size_t limit, std::string& bytes) {
    // O_NOFOLLOW makes a final symbolic link fail to open, and O_NONBLOCK keeps the open of a FIFO
    // from blocking.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    bytes.clear();
    char chunk[16384];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<size_t>(n));
            // Checked after each append, so at most limit plus one chunk is read before giving up.
            if (bytes.size() > limit) {
                error = EFBIG;
                break;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

int writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

int create(const std::string& path, const std::optional<std::string>& relativeTo,
           const std::vector<std::string>& keys, std::string& bytes) {
    Bookmark bookmark;
    // Resolving first makes bookmark.path absolute, as decode requires. A loop gives ELOOP here
    // and a dangling link ENOENT.
    if (const int error = realPath(path, bookmark.path)) return error;
    struct stat st;
    if (::lstat(bookmark.path.c_str(), &st) != 0) return errno;
    bookmark.device = static_cast<uint64_t>(st.st_dev);
    bookmark.inode = static_cast<uint64_t>(st.st_ino);
    bookmark.kind = kindOf(st);
    if (relativeTo) {
        std::string base;
        // A base that cannot be resolved is used as given. For /u/docs/a.txt, base /u gives
        // docs/a.txt and base /u/other gives ../docs/a.txt.
        if (realPath(*relativeTo, base) != 0) base = *relativeTo;
        bookmark.relativePath =
            std::filesystem::path(bookmark.path).lexically_relative(std::filesystem::path(base)).native();
        // decode rejects a relative path starting with '/', so such a result is dropped rather
        // than written into bytes that would not read back.
        if (bookmark.relativePath.starts_with('/')) bookmark.relativePath.clear();
    }
    for (const std::string& key : keys) {
        // decode rejects any bookmark holding a name that is not a key name, so such names are
        // left out.
        if (resources::isKeyName(key)) bookmark.keys.push_back(key);
    }
    auto encoded = encode(bookmark);
    if (!encoded) return ENAMETOOLONG;
    bytes = std::move(*encoded);
    return 0;
}

int resolve(const uint8_t* data, size_t size, const std::optional<std::string>& relativeTo, Resolved& resolved) {
    const auto bookmark = decode(data, size);
    if (!bookmark) return EINVAL;
    std::optional<std::string> relative;
    // Without relativeTo, or with no stored relative path, only the absolute path is tried. Base
    // /u with docs/../a.txt gives /u/a.txt, and trailing slashes are trimmed down to "/".
    if (relativeTo && !bookmark->relativePath.empty()) {
        std::string joined =
            (std::filesystem::path(*relativeTo) / bookmark->relativePath).lexically_normal().native();
        while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
        relative = std::move(joined);
    }
    struct stat st;
    // found reads st, so it must follow right after the lstat that filled it.
    const auto found = [&](const std::string& path, bool stale) {
        resolved.path = path;
        resolved.isDirectory = S_ISDIR(st.st_mode);
        resolved.stale = stale;
        return 0;
    };
    // The path holding the same item is not stale. Then come the relative path holding it and
    // whatever either path now holds, each stale.
    if (holds(bookmark->path, *bookmark, st)) return found(bookmark->path, false);
    if (relative && holds(*relative, *bookmark, st)) return found(*relative, true);
    if (::lstat(bookmark->path.c_str(), &st) == 0) return found(bookmark->path, true);
    if (relative && ::lstat(relative->c_str(), &st) == 0) return found(*relative, true);
    return ENOENT;
}

int readAliasFile(const std::string& path, std::string& bytes) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno;
    // A symbolic link gets a bookmark of its final target, with no relative path or keys.
    if (S_ISLNK(st.st_mode)) return create(path, std::nullopt, {}, bytes);
    if (!S_ISREG(st.st_mode)) return EINVAL;
    std::string contents;
    // A file over kMaxSize could not decode, so EFBIG becomes EINVAL.
    if (const int error = readSmallFile(path, kMaxSize, contents)) return error == EFBIG ? EINVAL : error;
    if (!decode(reinterpret_cast<const uint8_t*>(contents.data()), contents.size())) return EINVAL;
    bytes = std::move(contents);
    return 0;
}

int writeBookmarkFile(const uint8_t* data, size_t size, const std::string& path) {
    if (!decode(data, size)) return EINVAL;
    std::string temporary = path + ".XXXXXX";
    // mkostemp fills in the six X's, putting the temporary beside the target so the rename stays
    // in one directory.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = writeAll(fd, data, size);
    // fsync comes before the rename, so the data is on disk before the name points to it.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    // After a successful rename nothing is removed, since error is still 0.
    if (error) ::unlink(temporary.c_str());
    return error;
}

}  // namespace tv::bookmarks
