// Resource properties from statx(2) of the item itself.
#include "ResourceProperties.h"

#include "BookmarkFormat.h"
#include "StringImpl.h"

#include <CoreFoundation/CFURL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv::resources {

namespace {

// The key strings, in the order of Key.
const CFStringRef* const kKeys[] = {
    &kCFURLAttributeModificationDateKey, &kCFURLContentAccessDateKey, &kCFURLContentModificationDateKey,
    &kCFURLCreationDateKey,              &kCFURLFileSizeKey,          &kCFURLHasHiddenExtensionKey,
    &kCFURLIsAliasFileKey,               &kCFURLIsDirectoryKey,       &kCFURLIsExecutableKey,
    &kCFURLIsHiddenKey,                  &kCFURLIsMountTriggerKey,    &kCFURLIsPackageKey,
    &kCFURLIsReadableKey,                &kCFURLIsRegularFileKey,     &kCFURLIsSymbolicLinkKey,
    &kCFURLIsSystemImmutableKey,         &kCFURLIsUserImmutableKey,   &kCFURLIsVolumeKey,
    &kCFURLIsWritableKey,                &kCFURLLabelNumberKey,       &kCFURLLinkCountKey,
    &kCFURLLocalizedLabelKey,            &kCFURLLocalizedNameKey,     &kCFURLLocalizedTypeDescriptionKey,
    &kCFURLNameKey,                      &kCFURLParentDirectoryURLKey, &kCFURLTotalFileAllocatedSizeKey,
    &kCFURLTypeIdentifierKey,            &kCFURLVolumeURLKey,
};
// Keeps the key table as long as Key: a Key without its string here fails to compile.
static_assert(std::size(kKeys) == static_cast<size_t>(Key::VolumeURL) + 1);

constexpr double kSecondsFrom1970To2001 = 978307200.0;

Value boolean(bool b) {
    Value v;
    v.kind = Value::Kind::Boolean;
    v.boolean = b;
    return v;
}

Value integer(int64_t i) {
    Value v;
    v.kind = Value::Kind::Integer;
    v.integer = i;
    return v;
}

Value date(const struct statx_timestamp& t) {
    Value v;
    v.kind = Value::Kind::Date;
    // Seconds and nanoseconds since 1970, shifted to 2001: tv_sec 978307201 with tv_nsec 500000000
    // gives 1.5.
    v.date = static_cast<double>(t.tv_sec) - kSecondsFrom1970To2001 + static_cast<double>(t.tv_nsec) * 1e-9;
    return v;
}

Value text(std::string bytes) {
    Value v;
    v.kind = Value::Kind::Text;
    v.text = std::move(bytes);
    return v;
}

Value folder(std::string path) {
    Value v;
    v.kind = Value::Kind::Folder;
    v.text = std::move(path);
    return v;
}

int examine(const std::string& path, struct statx& sx) {
    // Looks at a symbolic link itself, not its target, and returns errno on failure, 0 on success.
    // The birth time is asked for but may not be given: read() checks stx_mask.
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    return 0;
}

bool hasAttribute(const struct statx& sx, uint64_t attribute) {
    // An attribute counts only when the file system reports it (the mask) and it is set.
    return (sx.stx_attributes_mask & attribute) && (sx.stx_attributes & attribute);
}

// The folder that holds an item of an absolute path; nullopt for the root.
std::optional<std::string> parentOf(const std::string& path) {
    // Expects an absolute path: "/a/b" gives "/a", and "/a" gives "/", since its slash is at index
    // 0.
    if (path == "/") return std::nullopt;
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    if (path == "/") return path;
    // The part after the last slash: "/a/b.txt" gives "b.txt"; the root keeps "/".
    return path.substr(path.rfind('/') + 1);
}

bool isMountRoot(const std::string& path, const struct statx& sx) {
    if (path == "/") return true;
    // When the kernel reports the mount-root attribute, it decides alone.
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return sx.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    struct statx parent;
    // Otherwise the item is a mount root when its device differs from its parent folder's; a
    // parent that cannot be examined gives false.
    if (examine(*parentOf(path), parent) != 0) return false;
    return parent.stx_dev_major != sx.stx_dev_major || parent.stx_dev_minor != sx.stx_dev_minor;
}

// The mount root that holds the item.
std::string volumeOf(std::string path, struct statx sx) {
    // Walks up one folder at a time, examining each, until a mount root: for "/mnt/usb/docs" on a
    // device mounted at "/mnt/usb", two steps. A folder that cannot be examined gives "/".
    while (!isMountRoot(path, sx)) {
        path = *parentOf(path);
        if (examine(path, sx) != 0) return "/";
    }
    return path;
}

bool mayAccess(const std::string& path, int mode) {
    // Asks with the effective user and group IDs, and of a symbolic link itself.
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists(const std::string& path) {
    struct stat st;
    // stat() follows links, so a symbolic link to an Info.plist counts.
    return stat(path.c_str(), &st) == 0;
}

// The bundle layouts: Contents/Info.plist, or Info.plist at the top.
bool isPackage(const std::string& path, const struct statx& sx) {
    if (!S_ISDIR(sx.stx_mode)) return false;
    // For the root the prefix is empty, so the paths read "/Contents/Info.plist", not
    // "//Contents/Info.plist".
    const std::string prefix = path == "/" ? "" : path;
    return exists(prefix + "/Contents/Info.plist") || exists(prefix + "/Info.plist");
}

bool startsWithBookmarkMark(const std::string& path) {
    // O_NOFOLLOW keeps a symbolic link from being opened; any failure to open reads as no mark.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    uint8_t mark[bookmarks::kMarkSize];
    size_t got = 0;
    // Reads until the mark's size is filled, retrying on EINTR and stopping at end of file or any
    // other error.
    while (got < sizeof mark) {
        const ssize_t n = ::read(fd, mark + got, sizeof mark - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fd);
    // hasMark() is told how many bytes were read, so a file shorter than the mark passes fewer.
    return bookmarks::hasMark(mark, got);
}

bool isAlias(const std::string& path, const struct statx& sx) {
    // Every symbolic link counts as an alias; a regular file only with the bookmark mark.
    if (S_ISLNK(sx.stx_mode)) return true;
    return S_ISREG(sx.stx_mode) && startsWithBookmarkMark(path);
}

}  // namespace

std::optional<Key> keyOf(CFStringRef key) {
    // A key with no readable text is no known key.
    const auto name = stringText(key, "CFURLCopyResourcePropertyForKey");
    if (!name) return std::nullopt;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        // Compared by text, not by pointer, so an equal string made elsewhere finds its key.
        if (stringText(*kKeys[i], "CFURLCopyResourcePropertyForKey") == name) return static_cast<Key>(i);
    }
    return std::nullopt;
}

bool isKeyName(std::string_view name) {
    // Each byte of the name is compared with one UTF-16 unit, so only an ASCII name can match a
    // key's text.
    const auto same = [](char a, char16_t b) { return static_cast<unsigned char>(a) == b; };
    for (const CFStringRef* key : kKeys) {
        const auto text = stringText(*key, "CFURLCreateBookmarkData");
        if (text && text->size() == name.size() && std::equal(name.begin(), name.end(), text->begin(), same))
            return true;
    }
    return false;
}

int read(const std::string& path, Key key, Value& value) {
    struct statx sx;
    // A failing examination returns its errno and leaves `value` as it was.
    if (const int error = examine(path, sx)) return error;
    const bool regular = S_ISREG(sx.stx_mode);
    switch (key) {
        case Key::AttributeModificationDate: value = date(sx.stx_ctime); break;
        case Key::ContentAccessDate: value = date(sx.stx_atime); break;
        case Key::ContentModificationDate: value = date(sx.stx_mtime); break;
        case Key::CreationDate:
            // Without a birth time from the file system, the value is left empty.
            value = (sx.stx_mask & STATX_BTIME) ? date(sx.stx_btime) : Value();
            break;
        case Key::FileSize: value = regular ? integer(static_cast<int64_t>(sx.stx_size)) : Value(); break;
        case Key::TotalFileAllocatedSize:
            // stx_blocks counts 512-byte units: 8 blocks give 4096 bytes.
            value = regular ? integer(static_cast<int64_t>(sx.stx_blocks) * 512) : Value();
            break;
        case Key::HasHiddenExtension: value = boolean(false); break;
        case Key::IsAliasFile: value = boolean(isAlias(path, sx)); break;
        case Key::IsDirectory: value = boolean(S_ISDIR(sx.stx_mode)); break;
        case Key::IsRegularFile: value = boolean(regular); break;
        case Key::IsSymbolicLink: value = boolean(S_ISLNK(sx.stx_mode)); break;
        case Key::IsExecutable: value = boolean(mayAccess(path, X_OK)); break;
        case Key::IsReadable: value = boolean(mayAccess(path, R_OK)); break;
        case Key::IsWritable: value = boolean(mayAccess(path, W_OK)); break;
        // Names beginning with '.' are hidden; "/" never is.
        case Key::IsHidden: value = boolean(nameOf(path).starts_with('.')); break;
        case Key::IsMountTrigger: value = boolean(hasAttribute(sx, STATX_ATTR_AUTOMOUNT)); break;
        case Key::IsSystemImmutable: value = boolean(hasAttribute(sx, STATX_ATTR_IMMUTABLE)); break;
        case Key::IsUserImmutable: value = boolean(false); break;
        case Key::IsPackage: value = boolean(isPackage(path, sx)); break;
        case Key::IsVolume: value = boolean(isMountRoot(path, sx)); break;
        case Key::LabelNumber: value = integer(0); break;
        case Key::LinkCount: value = integer(sx.stx_nlink); break;
        case Key::LocalizedName:
        case Key::Name: value = text(nameOf(path)); break;
        case Key::ParentDirectoryURL: {
            auto parent = parentOf(path);
            // The root has no parent folder, so the value stays empty.
            value = parent ? folder(std::move(*parent)) : Value();
            break;
        }
        case Key::VolumeURL: value = folder(volumeOf(path, sx)); break;
        case Key::LocalizedLabel:
        case Key::LocalizedTypeDescription:
        case Key::TypeIdentifier: value = Value(); break;
    }
    // Success even when the value is empty: the item was examined, the property just has no value.
    return 0;
}

bool isAliasFile(const std::string& path) {
    struct statx sx;
    // An item that cannot be examined is no alias file.
    return examine(path, sx) == 0 && isAlias(path, sx);
}

}  // namespace tv::resources
