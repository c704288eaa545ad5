/*
 * A RuntimeException kind for a key that a dictionary does not hold; the message and error number
 * go unchanged to the base class.
 */
#include "cfobjects/framework/KeyNotFoundException.h"

#include <utility>

namespace fw {

KeyNotFoundException::KeyNotFoundException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

KeyNotFoundException::~KeyNotFoundException() = default;

const char* KeyNotFoundException::KindName() const noexcept { return "KeyNotFoundException"; }

}  // namespace fw
