// The bytes a property-list writer makes.
#include "PListOutput.h"

#include <algorithm>

namespace tv::plists {

PListOutput::PListOutput(Sink sink, void* context) noexcept : sink_(sink), context_(context) {}

void PListOutput::makeRoom(size_t count) {
    if (used_ > 0) {
        if (holding_) {
            // Room first, so that the buffer is moved only once it can be kept.
            if (held_.size() == held_.capacity()) held_.reserve(std::max<size_t>(16, 2 * held_.size()));
            held_.push_back(Piece{std::move(buffer_), used_});
            capacity_ = 0;
        } else {
            handOn(buffer_.get(), used_);
        }
        handedOn_ += used_;
        used_ = 0;
    }
    if (capacity_ < count) {
        const size_t capacity = std::max(count, kPiece);
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
        capacity_ = capacity;
    }
}

void PListOutput::handOn(const char* bytes, size_t count) {
    if (!failed_) failed_ = !sink_(context_, reinterpret_cast<const uint8_t*>(bytes), count);
}

void PListOutput::discard() noexcept {
    if (!holding_) return;
    held_.clear();
    handedOn_ = 0;  // nothing was handed on while holding
    used_ = 0;
}

bool PListOutput::finish() {
    for (const Piece& piece : held_) handOn(piece.bytes.get(), piece.count);
    held_.clear();
    if (used_ > 0) handOn(buffer_.get(), used_);
    handedOn_ += used_;
    used_ = 0;
    return !failed_;
}

}  // namespace tv::plists
