#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Variant.h"

namespace CoreFoundation {

/// The platform's null singleton, which collections hold where a value is
/// absent. Its variant is nil.
///
/// Made without arguments (New<CFNull>()) it wraps the singleton exported as
/// "kCFNull" by the Carbon bundle; when there is no such constant it holds
/// no reference. The type-checking construction accepts only the null.
class CFNull : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;

    // Replaces CFType's.

    /// The null singleton, whatever reference the wrapper holds.
    void* Reference() const override;

    /// The null type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// Nil.
    fw::Variant Event_VariantValue() const override;

    /// Wraps the null singleton, taking a retain of its own; holds nothing
    /// when the singleton cannot be read.
    virtual void Constructor();

    /// The platform's type identifier of the null, asked once per run.
    static std::uint64_t ClassID();

private:
    /// The null singleton, read once per run (nil included).
    static CFTypeRef CFNullRef();
    /// The null singleton exported as "kCFNull" by the Carbon bundle; nil
    /// when it is not exported or is no null. Not retained.
    /// fw::NilObjectException when the platform knows no Carbon bundle.
    static CFTypeRef NewCFNullRef();
};

}  // namespace CoreFoundation
