#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// A regular expression's search pattern is not valid; the message says why.
class RegExException : public RuntimeException {
public:
    RegExException() = default;
    explicit RegExException(std::string message, std::int64_t errorNumber = 0);
    ~RegExException() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace fw
