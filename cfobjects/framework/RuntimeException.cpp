/*
 * Stores the message and error number; what() falls back to the virtual KindName when the message
 * is empty, so subclasses such as RegExException report their own kind.
 */
#include "cfobjects/framework/RuntimeException.h"

#include <utility>

namespace fw {

RuntimeException::RuntimeException(std::string message, std::int64_t errorNumber)
    : mMessage(std::move(message)), mErrorNumber(errorNumber) {}

RuntimeException::~RuntimeException() = default;

const char* RuntimeException::what() const noexcept {
    // The returned pointer stays valid only until SetMessage changes or the exception is
    // destroyed.
    return mMessage.empty() ? KindName() : mMessage.c_str();
}

const char* RuntimeException::KindName() const noexcept { return "RuntimeException"; }

}  // namespace fw
