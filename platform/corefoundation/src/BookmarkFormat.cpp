// Bookmark data: writing and checked reading of the format.
#include "BookmarkFormat.h"

#include "ResourceProperties.h"
#include "StringImpl.h"

#include <CoreFoundation/CFURL.h>

#include <cstring>

namespace tv::bookmarks {

namespace {

// The mark that CFURL.h publishes, so that others can tell bookmark files.
constexpr bool markAgrees() {
    // Compares, at compile time, the mark CFURL.h publishes with kMagic followed by kVersion's low
    // byte and then its high byte, the order put16 writes.
    constexpr char mark[] = kTVBookmarkMark;
    for (size_t i = 0; i < sizeof kMagic; ++i) {
        if (static_cast<unsigned char>(mark[i]) != kMagic[i]) return false;
    }
    return mark[4] == (kVersion & 0xFF) && mark[5] == (kVersion >> 8);
}
static_assert(kTVBookmarkMarkLength == kMarkSize && markAgrees());

// Low byte first: put16 of 0x0102 appends 0x02 then 0x01. put32 and put64 keep that order, which
// Reader::little reads back.
void put16(std::string& out, uint16_t value) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void put64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Reads the data front to back; every read checks what is left.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    // When fewer than count bytes are left, the read fails and the position does not move.
    bool bytes(void* out, size_t count) {
        if (count > left_) return false;
        if (count) std::memcpy(out, data_, count);
        data_ += count;
        left_ -= count;
        return true;
    }

    bool u8(uint8_t& value) { return bytes(&value, 1); }

    template <class T>
    bool little(T& value) {
        uint8_t raw[sizeof(T)];
        if (!bytes(raw, sizeof raw)) return false;
        value = 0;
        for (size_t i = 0; i < sizeof raw; ++i) value |= static_cast<T>(raw[i]) << (8 * i);
        return true;
    }

    // A length-prefixed text: UTF-8 without a NUL.
    bool text(std::string& value) {
        uint32_t length = 0;
        // The length is checked against the bytes left before any copy, so a length running past
        // the end fails instead of reading beyond the data.
        if (!little(length) || length > left_) return false;
        value.assign(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        left_ -= length;
        // Invalid UTF-8 is rejected through utf16 failing. The text is consumed even when
        // rejected, but decode then gives up.
        return value.find('\0') == std::string::npos && utf16(value).has_value();
    }

    bool atEnd() const { return left_ == 0; }

private:
    const uint8_t* data_;
    size_t left_;
};

}  // namespace

std::optional<std::string> encode(const Bookmark& bookmark) {
    // The fixed head is 24 bytes: magic 4, version 2, kind 1, zero byte 1, device 8 and inode 8.
    // Each text and the key count take 4 more. Path "/a" with no relative path and no keys gives
    // 24+4+2+4+0+4 = 38.
    size_t size = 24 + 4 + bookmark.path.size() + 4 + bookmark.relativePath.size() + 4;
    for (const std::string& key : bookmark.keys) size += 4 + key.size();
    // With the whole at most kMaxSize, every length below fits in the uint32_t it is cast to.
    if (size > kMaxSize) return std::nullopt;
    std::string out;
    out.reserve(size);
    out.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    put16(out, kVersion);
    out.push_back(static_cast<char>(bookmark.kind));
    out.push_back('\0');
    put64(out, bookmark.device);
    put64(out, bookmark.inode);
    put32(out, static_cast<uint32_t>(bookmark.path.size()));
    out += bookmark.path;
    put32(out, static_cast<uint32_t>(bookmark.relativePath.size()));
    out += bookmark.relativePath;
    put32(out, static_cast<uint32_t>(bookmark.keys.size()));
    for (const std::string& key : bookmark.keys) {
        put32(out, static_cast<uint32_t>(key.size()));
        out += key;
    }
    return out;
}

std::optional<Bookmark> decode(const uint8_t* data, size_t size) {
    // hasMark checks size >= kMarkSize first, so size - kMarkSize below cannot wrap.
    if (!data || size > kMaxSize || !hasMark(data, size)) return std::nullopt;
    Reader in(data + kMarkSize, size - kMarkSize);
    Bookmark bookmark;
    uint8_t kind = 0, zero = 0;
    // Only kinds 0 to 2 are taken, and the byte after the kind must be zero, as encode writes it.
    if (!in.u8(kind) || kind > static_cast<uint8_t>(Kind::Other) || !in.u8(zero) || zero != 0) return std::nullopt;
    bookmark.kind = static_cast<Kind>(kind);
    if (!in.little(bookmark.device) || !in.little(bookmark.inode)) return std::nullopt;
    if (!in.text(bookmark.path) || !bookmark.path.starts_with('/')) return std::nullopt;
    if (!in.text(bookmark.relativePath) || bookmark.relativePath.starts_with('/')) return std::nullopt;
    uint32_t count = 0;
    if (!in.little(count)) return std::nullopt;
    // count comes from the data. Each key needs at least its 4-byte length, so a count that is too
    // large fails once the data runs out.
    for (uint32_t i = 0; i < count; ++i) {
        std::string key;
        if (!in.text(key) || !resources::isKeyName(key)) return std::nullopt;
        bookmark.keys.push_back(std::move(key));
    }
    // Bytes left after the last key make the data invalid.
    if (!in.atEnd()) return std::nullopt;
    return bookmark;
}

bool hasMark(const uint8_t* data, size_t size) noexcept {
    return size >= kMarkSize && std::memcmp(data, kMagic, sizeof kMagic) == 0 && data[4] == (kVersion & 0xFF) &&
           data[5] == (kVersion >> 8);
}

}  // namespace tv::bookmarks
