/*
 * Builds MacOSError from a number, a message or both; the one-argument forms delegate to the
 * two-argument one, which stores the message as UTF-8.
 */
#include "cfobjects/core/MacOSError.h"

namespace CoreFoundation {

MacOSError::MacOSError(std::int64_t errorNumber) : MacOSError(errorNumber, fw::Text()) {}

MacOSError::MacOSError(std::int64_t errorNumber, const fw::Text& message) {
    SetErrorNumber(errorNumber);
    SetMessage(message.ToUTF8());
}

MacOSError::MacOSError(const fw::Text& message) : MacOSError(0, message) {}

MacOSError::~MacOSError() = default;

const char* MacOSError::KindName() const noexcept {
    return "MacOSError";
}

}  // namespace CoreFoundation
