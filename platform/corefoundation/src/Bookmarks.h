// Bookmarks of files: made for an item, resolved back to a path, read out of
// alias files and written to bookmark files. Errors are the system's error
// numbers (0: none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv::bookmarks {

// The bookmark bytes of the item at an absolute path. A symbolic link is
// followed to its final target (a loop is ELOOP, a dangling link ENOENT).
// The path relative to `relativeTo` is kept too when one is given. Key names
// that are not resource keys are dropped.
int create(const std::string& path, const std::optional<std::string>& relativeTo,
           const std::vector<std::string>& keys, std::string& bytes);

// Where a bookmark's item is now.
struct Resolved {
    std::string path;
    bool isDirectory = false;
    // The bookmark should be made again: its path holds another item, or
    // the item was found only through its relative path.
    bool stale = false;
};

// The item the bookmark bytes name: at its path while that holds the same
// device and inode, else through the relative path against `relativeTo`,
// else whatever its path holds now. EINVAL for bytes that are no bookmark,
// ENOENT when nothing is found.
int resolve(const uint8_t* data, size_t size, const std::optional<std::string>& relativeTo, Resolved& resolved);

// The bookmark bytes an alias file holds: a bookmark file's contents, or a
// symbolic link's bookmark (of its final target). EINVAL for a file that is
// no alias file.
int readAliasFile(const std::string& path, std::string& bytes);

// Writes bookmark bytes to a bookmark file at the path, through a temporary
// file and a rename, so that a failure leaves what was there. EINVAL for
// bytes that are no bookmark.
int writeBookmarkFile(const uint8_t* data, size_t size, const std::string& path);

}  // namespace tv::bookmarks
