#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// A dictionary was asked for the value of a key it does not hold.
class KeyNotFoundException : public RuntimeException {
public:
    KeyNotFoundException() = default;
    explicit KeyNotFoundException(std::string message, std::int64_t errorNumber = 0);
    ~KeyNotFoundException() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace fw
