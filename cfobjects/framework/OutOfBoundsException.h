#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// An index or offset lies outside the entries or bytes of a value.
class OutOfBoundsException : public RuntimeException {
public:
    OutOfBoundsException() = default;
    explicit OutOfBoundsException(std::string message, std::int64_t errorNumber = 0);
    ~OutOfBoundsException() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace fw
