// The bytes a property-list writer makes.
#include "PListOutput.h"

namespace tv::plists {

PListOutput::PListOutput(std::string& target) noexcept : buffer_(&target), start_(target.size()) {}

PListOutput::PListOutput(Sink sink, void* context) noexcept : sink_(sink), context_(context), buffer_(&own_) {}

void PListOutput::flush() {
    if (!sink_ || buffer_->empty()) return;
    if (!failed_) {
        failed_ = !sink_(context_, reinterpret_cast<const uint8_t*>(buffer_->data()), buffer_->size());
    }
    handedOn_ += buffer_->size();
    buffer_->clear();
}

bool PListOutput::finish() {
    flush();
    return !failed_;
}

}  // namespace tv::plists
