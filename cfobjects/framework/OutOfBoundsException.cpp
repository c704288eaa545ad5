/*
 * A RuntimeException kind for an index or offset outside a value; the message and error number go
 * unchanged to the base class.
 */
#include "cfobjects/framework/OutOfBoundsException.h"

#include <utility>

namespace fw {

OutOfBoundsException::OutOfBoundsException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

OutOfBoundsException::~OutOfBoundsException() = default;

const char* OutOfBoundsException::KindName() const noexcept { return "OutOfBoundsException"; }

}  // namespace fw
