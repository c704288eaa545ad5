#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// A platform bundle, and the lookup of the symbols it exports by name.
///
/// Made without arguments (New<CFBundle>()) it wraps the main bundle. Its
/// type-checking construction accepts only bundle references.
class CFBundle : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;

    /// The bundle type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;

    /// Wraps the main bundle, taking a retain of its own.
    virtual void Constructor();

    /// The address at which the named exported data symbol is stored (not
    /// its value), or nil when the bundle exports none of that name or the
    /// wrapper holds no bundle. Nothing is retained.
    virtual void* DataPointerNotRetained(const fw::Text& symbolName) const;

    /// The entry address of the named exported function, or nil.
    virtual void* FunctionPointerForName(const fw::Text& symbolName) const;

    /// The platform string stored at the named symbol, retained once for the
    /// caller, who releases it once. Never nil: a missing symbol, a nil value
    /// or a value that is not a platform string (another object, or data that
    /// is no object reference at all, such as a number) gives the constant
    /// empty string (which is harmless to release).
    virtual CFStringRef StringPointerRetained(const fw::Text& symbolName) const;

    /// The platform's type identifier of bundles, asked once per run.
    static std::uint64_t ClassID();

    /// A new wrapper of the bundle with that identifier, holding its own
    /// retain; nil when the platform knows no such bundle.
    static std::shared_ptr<CFBundle> NewCFBundleFromID(const fw::Text& identifier);

protected:
    /// Nil for a nil reference; otherwise a new wrapper made by the
    /// type-checking construction (which raises fw::TypeMismatchException
    /// for a reference that is not a bundle).
    static std::shared_ptr<CFBundle> NewCFBundle(CFTypeRef ref, HasOwnership hasOwnership);
};

}  // namespace CoreFoundation
