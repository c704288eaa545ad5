#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace fw {

/// A file could not be read or written; the error number is the system's (errno).
class IOException : public RuntimeException {
public:
    IOException() = default;
    explicit IOException(std::string message, std::int64_t errorNumber = 0);
    ~IOException() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace fw
