#pragma once

#include <cstdint>

#include "cfobjects/core/OSError.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// An error of the operating system: its error number and a message. A
/// platform error object becomes one through
/// CFError::Operator_ConvertMacOSError; raising it is the caller's business.
class MacOSError : public OSError {
public:
    /// The number, with an empty message.
    explicit MacOSError(std::int64_t errorNumber);
    /// The number and the message.
    MacOSError(std::int64_t errorNumber, const fw::Text& message);
    /// The message, with number 0.
    explicit MacOSError(const fw::Text& message);
    ~MacOSError() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace CoreFoundation
