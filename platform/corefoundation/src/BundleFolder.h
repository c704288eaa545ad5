// Bundle folders on disk: their layout, the parts they hold, the Info.plist
// read from them, and the bundle folders among the children of a folder.
// CFBundle.h describes the layouts.
#pragma once

#include "Runtime.h"

#include <CoreFoundation/CFDictionary.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::bundles {

// The largest Info.plist that is read, in bytes.
constexpr size_t kMaxInfoPlistSize = size_t(1) << 20;

// What a bundle knows of its folder, fixed when the bundle is made.
struct Folder {
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string path;                  // the real path of the bundle's folder
    std::string contents;              // where the parts lie: path/Contents, or path itself
    CFDictionaryRef info = nullptr;    // the information dictionary, owned; never NULL once made
    CFStringRef identifier = nullptr;  // its CFBundleIdentifier string, or NULL
};

// The real path of an existing folder (symbolic links resolved); nullopt for
// a missing path or anything but a folder. Throws std::bad_alloc.
std::optional<std::string> realFolderPath(const std::string& path);

// The folder at a real path, with its Info.plist read (an empty information
// dictionary for anything but a regular file of at most kMaxInfoPlistSize
// bytes holding a property list whose root is a dictionary). Throws
// std::bad_alloc.
std::unique_ptr<Folder> readFolder(std::string realPath);

// The path of a part folder ("Resources", "Frameworks", "SharedSupport"),
// or nullopt when there is no such folder. Throws std::bad_alloc.
std::optional<std::string> partFolder(const Folder& folder, std::string_view name);

// The CFBundleExecutable entry when it is a string naming one path
// component: not empty, neither "." nor "..", no '/' and no NUL. Throws
// std::bad_alloc.
std::optional<std::string> executableName(const Folder& folder);

// Where the executable that a name gives lies: MacOS in the contents.
std::string executablePath(const Folder& folder, std::string_view name);

// The paths of the bundle folders among a folder's children (see
// CFBundleCreateBundlesFromDirectory), in the byte order of their names,
// keeping only names that end in `suffix` when it is not empty; nullopt
// when the folder cannot be read. Throws std::bad_alloc.
std::optional<std::vector<std::string>> childBundleFolders(const std::string& folder, std::string_view suffix);

// Whether something exists at the path (a symbolic link is followed).
bool exists(const std::string& path) noexcept;

}  // namespace tv::bundles
