/*
 * Builds the exception by passing its message and error number to RuntimeException, and reports
 * its kind name as TypeMismatchException.
 */
#include "cfobjects/framework/TypeMismatchException.h"

#include <utility>

namespace fw {

TypeMismatchException::TypeMismatchException(std::string message, std::int64_t errorNumber)
    : RuntimeException(std::move(message), errorNumber) {}

TypeMismatchException::~TypeMismatchException() = default;

const char* TypeMismatchException::KindName() const noexcept { return "TypeMismatchException"; }

}  // namespace fw
