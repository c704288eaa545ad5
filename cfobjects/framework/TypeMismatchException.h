#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// A value of one kind was given or found where another kind is required.
class TypeMismatchException : public RuntimeException {
public:
    TypeMismatchException() = default;
    explicit TypeMismatchException(std::string message, std::int64_t errorNumber = 0);
    ~TypeMismatchException() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace fw
