// The bytes a property-list writer makes, gathered in a buffer and handed
// on to their destination in large pieces: as the buffer fills, or, for a
// writer that may still fail halfway, all at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tv::plists {

class PListOutput {
public:
    // Takes the bytes handed on: true when all of them were taken.
    using Sink = bool (*)(void* context, const uint8_t* bytes, size_t count);

    // Handed to the sink whenever the buffer fills, and by finish().
    PListOutput(Sink sink, void* context) noexcept;
    PListOutput(const PListOutput&) = delete;
    PListOutput& operator=(const PListOutput&) = delete;

    // From now on (before anything is put) the bytes are kept until
    // finish() hands them on, or discard() drops them.
    void hold() noexcept { holding_ = true; }
    // Drops every byte kept; nothing of them reaches the sink.
    void discard() noexcept;

    // Each may throw std::bad_alloc. After a sink refused bytes, nothing
    // more is handed on.
    void put(char c) { *extend(1) = c; }
    void put(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
    }
    // Room for `count` more bytes, not yet set, which the caller fills
    // before the next call.
    char* extend(size_t count) {
        if (capacity_ - used_ < count) makeRoom(count);
        char* room = buffer_.get() + used_;
        used_ += count;
        return room;
    }

    // Gives back the last `count` bytes of the room extend() made.
    void shrink(size_t count) noexcept { used_ -= count; }

    // Hands on what is left; true when every byte was taken.
    bool finish();
    // The bytes put so far.
    uint64_t count() const noexcept { return handedOn_ + used_; }

private:
    static constexpr size_t kPiece = 64 * 1024;

    struct Piece {
        std::unique_ptr<char[]> bytes;
        size_t count;
    };

    // Hands on (or keeps) the buffer, then gives it room for at least
    // `count` bytes.
    void makeRoom(size_t count);
    void handOn(const char* bytes, size_t count);

    Sink sink_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    size_t capacity_ = 0;
    uint64_t handedOn_ = 0;  // to the sink, or kept
    bool holding_ = false;
    std::vector<Piece> held_;
    bool failed_ = false;
};

}  // namespace tv::plists
