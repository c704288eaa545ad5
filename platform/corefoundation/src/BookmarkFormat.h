// Bookmark data: the byte format that CFURL.h documents, written and read
// back. Reading takes the bytes as outside input: every length is checked
// against the data and the size cap, and every text must be UTF-8 without
// a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::bookmarks {

inline constexpr unsigned char kMagic[4] = {'T', 'V', 'B', 'M'};
inline constexpr uint16_t kVersion = 1;
// No bookmark is larger.
inline constexpr size_t kMaxSize = 256 * 1024;
// The magic number and the version: what marks a bookmark file.
inline constexpr size_t kMarkSize = 6;

enum class Kind : uint8_t { File = 0, Folder = 1, Other = 2 };

struct Bookmark {
    std::string path;          // absolute
    std::string relativePath;  // relative to the item given at creation; empty for none
    uint64_t device = 0;
    uint64_t inode = 0;
    Kind kind = Kind::File;
    std::vector<std::string> keys;  // names of resource keys (resources::isKeyName)
};

// The bytes of a bookmark; nullopt when it would pass the size cap. Throws
// std::bad_alloc.
std::optional<std::string> encode(const Bookmark& bookmark);

// The bookmark the bytes hold, or nullopt when they hold none. Throws
// std::bad_alloc.
std::optional<Bookmark> decode(const uint8_t* data, size_t size);

// Whether the bytes begin with the magic number and the version.
bool hasMark(const uint8_t* data, size_t size) noexcept;

}  // namespace tv::bookmarks
