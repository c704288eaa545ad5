#pragma once

#include <filesystem>
#include <memory>

#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Text.h"

namespace fw {

/// The framework's file item: a file or folder named by an absolute path,
/// which need not exist. Aliases are symbolic links and bookmark files
/// (regular files holding the platform's bookmark data, which begin with
/// its bookmark mark). Path texts are UTF-8 on this platform.
class FileItem : public Object {
public:
    /// How FromPath reads its text.
    static constexpr int kPathModeURL = 2;     // a "file:" URL
    static constexpr int kPathModeNative = 3;  // a file-system path

    /// The item at the path, made absolute (against the current folder) and
    /// with "." and ".." steps resolved as written.
    explicit FileItem(const std::filesystem::path& path);
    ~FileItem() override;

    /// The item a path text names in the given mode, or nil when the text
    /// names no file: in URL mode anything but a "file:" URL of the local
    /// host (file:///path or file://localhost/path), a malformed or NUL
    /// escape, or a relative path. A '?' or '#' that is not escaped ends the
    /// path. Unknown modes give nil.
    static std::shared_ptr<FileItem> FromPath(const Text& path, int mode);

    const std::filesystem::path& NativePath() const noexcept { return mPath; }
    /// The last path component (UTF-8); "/" for the root folder.
    Text Name() const;
    /// The folder that holds the item; nil for the root folder.
    std::shared_ptr<FileItem> Parent() const;
    /// The item called `name` in this folder, following an alias (a chain of
    /// symbolic links and bookmark files) to its target. A bookmark file
    /// whose target cannot be found is where the chain stops. Nil for a name
    /// that is empty, ".", "..", or holds '/' or a NUL.
    std::shared_ptr<FileItem> Child(const Text& name) const;

    /// Whether the item is an alias: a symbolic link (whether or not its
    /// target exists), or a regular file that begins with the bookmark mark.
    bool IsAlias() const;
    bool Exists() const;
    /// Whether the item is a folder (not following an alias).
    bool IsFolder() const;

    /// The item as a "file://" URL: every byte of the path except letters,
    /// digits, '-', '.', '_', '~' and the '/' separators percent-encoded
    /// (upper-case hexadecimal); a folder ends in "/".
    Text URLPath() const;

    /// The file's bytes, whole, as text without an encoding. IOException
    /// (with the system's error number) when it cannot be read.
    Text ReadAll() const;

private:
    std::filesystem::path mPath;
};

}  // namespace fw
