#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Variant.h"

namespace fw {
class Dictionary;
}

namespace CoreFoundation {

/// The platform's booleans. The platform has exactly two, the constants
/// "kCFBooleanFalse" and "kCFBooleanTrue" of the Core Foundation bundle; the
/// class makes one wrapper of each on first use and hands out those two for
/// the rest of the run (Get, GetTrue, GetFalse).
///
/// The type-checking construction accepts only boolean references.
class CFBoolean : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;
    using CFType::Operator_Compare;
    using CFType::Operator_Convert;

    /// The boolean type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A Boolean variant holding BooleanValue.
    fw::Variant Event_VariantValue() const override;

    /// The conversion from a Boolean (through its virtual slot).
    [[deprecated("CFBoolean.Get")]] virtual void Constructor(bool value);
    /// 0 when BooleanValue equals `value`; False orders before True.
    virtual std::int64_t Operator_Compare(bool value) const;
    /// 1 for nil, whatever this wrapper holds; otherwise the comparison with
    /// the other's BooleanValue.
    virtual std::int64_t Operator_Compare(const std::shared_ptr<CFBoolean>& other) const;
    /// BooleanValue.
    virtual bool Operator_ConvertBoolean() const;
    /// Wraps the constant that the shared wrapper of `value` holds, taking a
    /// retain of its own: a wrapper distinct from the shared one.
    virtual void Operator_Convert(bool value);

    /// The platform's value; False for a wrapper that holds no reference.
    bool BooleanValue() const;

    /// The platform's type identifier of booleans, asked once per run.
    static std::uint64_t ClassID();
    /// The shared wrapper of the value: the same object at every call. The
    /// caller takes no ownership of its platform reference. A wrapper whose
    /// constant is not exported holds no reference. fw::NilObjectException
    /// when the shared wrappers could not be made (no Core Foundation bundle,
    /// or a constant that is no boolean: then the first call raised why).
    static std::shared_ptr<CFBoolean> Get(bool value);
    /// The shared wrapper of the value of a platform boolean. The reference
    /// is only read: not kept, retained or released.
    static std::shared_ptr<CFBoolean> Get(CFTypeRef boolean);
    static std::shared_ptr<CFBoolean> GetFalse();
    static std::shared_ptr<CFBoolean> GetTrue();

    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, as a CFBoolean: nil when the file holds no
    /// list; fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFBoolean> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFBoolean> CreateFromPListString(const fw::Text& text);

private:
    /// The two shared wrappers, keyed by their Boolean values.
    static std::shared_ptr<fw::Dictionary> MakeCache();
};

}  // namespace CoreFoundation
