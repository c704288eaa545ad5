/*
 * A RuntimeException kind for a nil object used where an object is needed; the message and error
 * number go unchanged to the base.
 */
#include "cfobjects/framework/NilObjectException.h"

#include <utility>

namespace fw {

NilObjectException::NilObjectException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

NilObjectException::~NilObjectException() = default;

const char* NilObjectException::KindName() const noexcept { return "NilObjectException"; }

}  // namespace fw
