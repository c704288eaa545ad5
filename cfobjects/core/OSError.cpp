/*
 * Gives OSError its kind name; its constructors come from fw::RuntimeException.
 */
#include "cfobjects/core/OSError.h"

namespace CoreFoundation {

OSError::~OSError() = default;

const char* OSError::KindName() const noexcept {
    return "OSError";
}

}  // namespace CoreFoundation
