// The bytes a property-list writer makes.
#include "PListOutput.h"

#include <algorithm>

namespace tv::plists {

PListOutput::PListOutput(Sink sink, void* context) noexcept : sink_(sink), context_(context) {}

void PListOutput::makeRoom(size_t count) {
    flush();
    if (capacity_ < count) {
        const size_t capacity = std::max(count, kPiece);
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
        capacity_ = capacity;
    }
}

void PListOutput::flush() {
    if (used_ == 0) return;
    if (!failed_) {
        failed_ = !sink_(context_, reinterpret_cast<const uint8_t*>(buffer_.get()), used_);
    }
    handedOn_ += used_;
    used_ = 0;
}

bool PListOutput::finish() {
    flush();
    return !failed_;
}

}  // namespace tv::plists
