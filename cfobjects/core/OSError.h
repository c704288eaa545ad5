#pragma once

#include "cfobjects/framework/RuntimeException.h"

namespace CoreFoundation {

/// The common base of operating-system errors: an error number and a
/// message, as the framework's runtime error carries them.
class OSError : public fw::RuntimeException {
public:
    using RuntimeException::RuntimeException;
    ~OSError() override;

protected:
    const char* KindName() const noexcept override;
};

}  // namespace CoreFoundation
