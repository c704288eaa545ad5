// The file-system resource properties of an item, read from the system: what
// CFURLCopyResourcePropertyForKey answers, before it becomes objects.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv::resources {

// The keys CFURL.h lists, in its order.
enum class Key {
    AttributeModificationDate,
    ContentAccessDate,
    ContentModificationDate,
    CreationDate,
    FileSize,
    HasHiddenExtension,
    IsAliasFile,
    IsDirectory,
    IsExecutable,
    IsHidden,
    IsMountTrigger,
    IsPackage,
    IsReadable,
    IsRegularFile,
    IsSymbolicLink,
    IsSystemImmutable,
    IsUserImmutable,
    IsVolume,
    IsWritable,
    LabelNumber,
    LinkCount,
    LocalizedLabel,
    LocalizedName,
    LocalizedTypeDescription,
    Name,
    ParentDirectoryURL,
    TotalFileAllocatedSize,
    TypeIdentifier,
    VolumeURL,
};

// The key a key string names; nullopt for a string no key has.
std::optional<Key> keyOf(CFStringRef key);
// Whether the text is the name (the string's text) of a key.
bool isKeyName(std::string_view name);

// One property's value. Text is UTF-8 bytes as the file system has them;
// a folder is given by its absolute path.
struct Value {
    enum class Kind { None, Boolean, Integer, Date, Text, Folder } kind = Kind::None;
    bool boolean = false;
    int64_t integer = 0;
    double date = 0;  // absolute time: seconds from 2001-01-01 GMT
    std::string text;
};

// One property of the item at an absolute path (the item itself: a final
// symbolic link is not followed). 0, or the system's error number when the
// item cannot be examined. Throws std::bad_alloc.
int read(const std::string& path, Key key, Value& value);

// Whether the item is an alias file: a symbolic link, or a regular file that
// begins with the bookmark format's magic number and version.
bool isAliasFile(const std::string& path);

}  // namespace tv::resources
