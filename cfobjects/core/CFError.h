#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "cfobjects/core/CFType.h"
#include "cfobjects/core/MacOSError.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// A platform error object: a domain, a code and a description, and its
/// conversion to a MacOSError that a caller can raise.
///
/// An error reference from a Create or Copy function, or from an error out
/// parameter (which belongs to the caller), is wrapped with
/// HasOwnership(true). A wrapper that holds no reference answers 0 and
/// empty texts without calling the platform.
class CFError : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;

    /// The error type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;

    /// A MacOSError with the code as its number and as its message the
    /// domain and the description, each trimmed of white space, joined by
    /// ": " when both are present (either alone when the other is empty).
    virtual MacOSError Operator_ConvertMacOSError() const;

    /// The error's code.
    std::int64_t Code() const;
    /// The platform's description of the error; the empty text when it
    /// gives none. Hides the debug description of the base: this is the
    /// description meant for the user.
    fw::Text Description() const;
    /// The error's domain.
    fw::Text Domain() const;

    /// The platform's type identifier of errors, asked once per run.
    static std::uint64_t ClassID();
    /// Raises the MacOSError of the platform error object `error` after
    /// releasing it: the caller hands over its retain. Nil does nothing.
    static void RaiseExceptionAndRelease(void* error);
};

}  // namespace CoreFoundation
