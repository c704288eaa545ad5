/*
 * A RuntimeException kind raised by CheckedCast and similar casts; the message and error number
 * are passed unchanged, and KindName reports the kind.
 */
#include "cfobjects/framework/IllegalCastException.h"

#include <utility>

namespace fw {

IllegalCastException::IllegalCastException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

IllegalCastException::~IllegalCastException() = default;

const char* IllegalCastException::KindName() const noexcept { return "IllegalCastException"; }

}  // namespace fw
