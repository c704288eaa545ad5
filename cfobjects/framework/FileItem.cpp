/*
 * Names a file system item by a normalised absolute path and answers questions about it: its name,
 * its parent and children, whether it exists or is a folder, its file URL and its contents.
 * FromPath accepts either a native path or a file URL and turns it into an absolute path; the
 * constructor normalises every path it is given. Child resolves symbolic links, and also regular
 * files that start with the bookmark mark, which the platform resolves through CoreFoundation
 * bookmark data. The other queries use symlink_status, so they describe the item itself rather
 * than what it leads to.
 */
#include "cfobjects/framework/FileItem.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cfobjects/framework/IOException.h"

namespace fw {

namespace fs = std::filesystem;

namespace {

// A relative path is made absolute against the working directory; if that fails, it is taken from
// "/". lexically_normal then removes "." and ".." without touching the disk. The trailing-slash
// loop stops at one character, so the root stays "/".
fs::path Normal(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) absolute = fs::path("/") / path;
    fs::path normal = absolute.lexically_normal();
    // "/a/b/" reads as "/a/b".
    std::string s = normal.native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// These are the unreserved URL characters of RFC 3986; URLPath copies only these, and "/",
// unescaped.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The path a file URL names, or false when it names none.
bool PathFromURL(const std::string& url, std::string& path) {
    // The scheme is matched without regard to case, because only the URL's characters are lowered
    // and kScheme is written in lowercase.
    static constexpr std::string_view kScheme = "file://";
    if (url.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    std::string rest = url.substr(kScheme.size());
    // Any query or fragment is dropped before the path is read.
    const auto end = rest.find_first_of("?#");
    if (end != std::string::npos) rest.resize(end);
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return false;
    const std::string host = rest.substr(0, slash);
    if (!host.empty()) {
        std::string lower;
        for (char c : host) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (lower != "localhost") return false;
    }
    path.clear();
    for (std::size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        // An escape needs two more characters. For example, "%4" at the end is rejected, while
        // "%20" decodes to a space. A bad hex digit or an escaped zero byte also makes the URL
        // invalid.
        if (i + 2 >= rest.size()) return false;
        const int hi = HexDigit(rest[i + 1]);
        const int lo = HexDigit(rest[i + 2]);
        if (hi < 0 || lo < 0) return false;
        const char byte = static_cast<char>((hi << 4) | lo);
        if (byte == '\0') return false;
        path.push_back(byte);
        i += 2;
    }
    return true;
}

// Whether the item is a regular file that begins with the bookmark mark.
bool IsBookmarkFile(const fs::path& path) {
    // O_NOFOLLOW makes opening a symbolic link fail, so a link is never read through. O_NONBLOCK
    // keeps the open from waiting on something like a FIFO, which the S_ISREG test then rejects.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    char mark[kTVBookmarkMarkLength];
    std::size_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Reads until the mark length is filled, retrying after EINTR; end of file or an error
        // stops the loop, and a short file then fails the length test.
        while (got < sizeof mark) {
            const ssize_t n = ::read(fd, mark + got, sizeof mark - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    ::close(fd);
    return got == sizeof mark && std::memcmp(mark, kTVBookmarkMark, sizeof mark) == 0;
}

// Releases a platform object at scope end.
struct Owned {
    // A null reference is allowed and left alone, so each creation below can be wrapped before its
    // result is tested.
    CFTypeRef ref;
    ~Owned() {
        if (ref) ::CFRelease(ref);
    }
};

// The item a bookmark file leads to, as the platform resolves its bookmark
// data; nullopt when the target cannot be found.
std::optional<fs::path> BookmarkTarget(const fs::path& path) {
    const std::string& native = path.native();
    // The path bytes are taken as UTF-8; each step below returns nullopt as soon as one creation
    // fails.
    const Owned text{::CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(native.data()),
                                               static_cast<CFIndex>(native.size()), kCFStringEncodingUTF8, false)};
    if (!text.ref) return std::nullopt;
    const Owned url{::CFURLCreateWithFileSystemPath(nullptr, static_cast<CFStringRef>(text.ref),
                                                    kCFURLPOSIXPathStyle, false)};
    if (!url.ref) return std::nullopt;
    const Owned data{::CFURLCreateBookmarkDataFromFile(nullptr, static_cast<CFURLRef>(url.ref), nullptr)};
    if (!data.ref) return std::nullopt;
    const Owned target{::CFURLCreateByResolvingBookmarkData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr,
                                                            nullptr, nullptr, nullptr)};
    if (!target.ref) return std::nullopt;
    // A bookmark's path is far shorter than its size cap.
    for (std::size_t size = 4096; size <= (std::size_t{1} << 19); size *= 2) {
        std::vector<UInt8> buffer(size);
        if (::CFURLGetFileSystemRepresentation(static_cast<CFURLRef>(target.ref), true, buffer.data(),
                                               static_cast<CFIndex>(size)))
            return fs::path(reinterpret_cast<const char*>(buffer.data()));
    }
    return std::nullopt;
}

}  // namespace

FileItem::FileItem(const fs::path& path) : mPath(Normal(path)) {}

FileItem::~FileItem() = default;

std::shared_ptr<FileItem> FileItem::FromPath(const Text& path, int mode) {
    const std::string text = path.ToUTF8();
    // An embedded zero byte could not be passed to the system, so such text is refused.
    if (text.find('\0') != std::string::npos) return nullptr;
    std::string native;
    if (mode == kPathModeURL) {
        if (!PathFromURL(text, native)) return nullptr;
    } else if (mode == kPathModeNative) {
        native = text;
    } else {
        return nullptr;
    }
    // Only absolute paths are accepted, so relative input gives nullptr here, and so does an
    // unknown mode.
    if (native.empty() || native.front() != '/') return nullptr;
    return std::make_shared<FileItem>(fs::path(native));
}

Text FileItem::Name() const {
    // The root's filename is empty, so its name is given as "/".
    if (mPath == mPath.root_path()) return Text("/");
    return Text(mPath.filename().native());
}

std::shared_ptr<FileItem> FileItem::Parent() const {
    if (mPath == mPath.root_path()) return nullptr;
    // The path is already normalised, so parent_path removes exactly one component.
    return std::make_shared<FileItem>(mPath.parent_path());
}

std::shared_ptr<FileItem> FileItem::Child(const Text& name) const {
    const std::string n = name.ToUTF8();
    // A name must be a single component; empty names, ".", "..", and names containing a slash or a
    // zero byte give nullptr.
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos || n.find('\0') != std::string::npos)
        return nullptr;
    fs::path target = mPath / n;
    // Follow a chain of links and bookmark files, as many links as the
    // system itself would.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        // symlink_status does not follow links, so each step of the chain is seen. A relative link
        // target is resolved against the folder that holds the link.
        if (fs::is_symlink(status)) {
            fs::path link = fs::read_symlink(target, ec);
            if (ec) break;
            target = Normal(link.is_absolute() ? link : target.parent_path() / link);
        } else if (fs::is_regular_file(status) && IsBookmarkFile(target)) {
            auto found = BookmarkTarget(target);
            // When a link cannot be read or a bookmark cannot be resolved, the loop stops and the
            // result is the last path reached, which may itself be the link or the bookmark file.
            if (!found) break;
            target = Normal(*found);
        } else {
            break;
        }
    }
    // The returned item names the resolved target, so its Name() can differ from `name`.
    return std::make_shared<FileItem>(target);
}

bool FileItem::IsAlias() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(mPath, ec);
    // On error, symlink_status reports a status that is neither a link nor a regular file, so a
    // missing item gives false.
    return fs::is_symlink(status) || (fs::is_regular_file(status) && IsBookmarkFile(mPath));
}

bool FileItem::Exists() const {
    std::error_code ec;
    // Because links are not followed, a dangling link counts as existing.
    return fs::exists(fs::symlink_status(mPath, ec));
}

bool FileItem::IsFolder() const {
    std::error_code ec;
    // A link that points to a folder is not itself a folder here.
    return fs::is_directory(fs::symlink_status(mPath, ec));
}

Text FileItem::URLPath() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : mPath.native()) {
        if (Unreserved(c) || c == '/') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kDigits[c >> 4]);
            url.push_back(kDigits[c & 0x0F]);
        }
    }
    if (IsFolder() && url.back() != '/') url.push_back('/');
    return Text(std::move(url));
}

Text FileItem::ReadAll() const {
    const int fd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once, because the calls that build the message could change it; the
        // same value goes into the exception.
        const int err = errno;
        throw IOException("Cannot open \"" + mPath.native() + "\": " + std::strerror(err), err);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        // Reads 64 KiB chunks until end of file, retrying after EINTR. Any other error closes the
        // descriptor before throwing, so it is not leaked.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        throw IOException("Cannot read \"" + mPath.native() + "\": " + std::strerror(err), err);
    }
    ::close(fd);
    // The file's bytes are returned unchanged, as text with no encoding.
    return Text::FromBytes(std::move(bytes));
}

}  // namespace fw
