/*
 * Implements the exception for an invalid search pattern; RuntimeException keeps the message and
 * number, and this class only supplies its kind name.
 */
#include "cfobjects/framework/RegExException.h"

#include <utility>

namespace fw {

RegExException::RegExException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

RegExException::~RegExException() = default;

const char* RegExException::KindName() const noexcept { return "RegExException"; }

}  // namespace fw
