/*
 * A RuntimeException kind for file read and write failures; the message and the system's error
 * number are passed unchanged to the base.
 */
#include "cfobjects/framework/IOException.h"

#include <utility>

namespace fw {

IOException::IOException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

IOException::~IOException() = default;

const char* IOException::KindName() const noexcept { return "IOException"; }

}  // namespace fw
