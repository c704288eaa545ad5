#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// A nil object was used where an object is required.
class NilObjectException : public RuntimeException {
public:
    NilObjectException() = default;
    explicit NilObjectException(std::string message, std::int64_t errorNumber = 0);
    ~NilObjectException() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace fw
