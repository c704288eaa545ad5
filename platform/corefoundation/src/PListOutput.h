// The bytes a property-list writer makes, gathered in a buffer and handed
// on to their destination (a stream, or text kept in memory) in large
// pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tv::plists {

class PListOutput {
public:
    // Takes the bytes handed on: true when all of them were taken.
    using Sink = bool (*)(void* context, const uint8_t* bytes, size_t count);

    // Everything kept in `target` (appended), handed on only by finish().
    explicit PListOutput(std::string& target) noexcept;
    // Handed to the sink whenever the buffer fills, and by finish().
    PListOutput(Sink sink, void* context) noexcept;
    PListOutput(const PListOutput&) = delete;
    PListOutput& operator=(const PListOutput&) = delete;

    // Each may throw std::bad_alloc. After a sink refused bytes, nothing
    // more is handed on.
    void put(char c) {
        if (buffer_->size() >= kPiece) flush();
        buffer_->push_back(c);
    }
    void put(std::string_view bytes) {
        if (buffer_->size() + bytes.size() > kPiece) flush();
        buffer_->append(bytes);
    }
    void put(const uint8_t* bytes, size_t count) { put(std::string_view(reinterpret_cast<const char*>(bytes), count)); }
    // Room for `count` more bytes, which the caller fills before the next
    // call.
    char* extend(size_t count) {
        if (buffer_->size() + count > kPiece) flush();
        const size_t at = buffer_->size();
        buffer_->resize(at + count);
        return buffer_->data() + at;
    }

    // Gives back the last `count` bytes of the room extend() made.
    void shrink(size_t count) noexcept { buffer_->resize(buffer_->size() - count); }

    // Hands on what is left; true when every byte was taken.
    bool finish();
    bool failed() const noexcept { return failed_; }
    // The bytes put so far.
    uint64_t count() const noexcept { return handedOn_ + buffer_->size() - start_; }

private:
    static constexpr size_t kPiece = 64 * 1024;
    void flush();

    Sink sink_ = nullptr;
    void* context_ = nullptr;
    std::string own_;
    std::string* buffer_;
    uint64_t handedOn_ = 0;
    size_t start_ = 0;  // the target's size at the start
    bool failed_ = false;
};

}  // namespace tv::plists
