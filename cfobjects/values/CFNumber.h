#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/Variant.h"

namespace CoreFoundation {

/// A platform number, made from a numeric variant and read back as a double,
/// a 64-bit integer, an integer or a variant of the matching kind.
///
/// New<CFNumber>(variant) makes a number from a 32-bit integer, a 64-bit
/// integer or a double variant; a variant of any other kind gives a wrapper
/// that holds no reference. The type-checking construction accepts only
/// number references.
class CFNumber : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;
    using CFType::Operator_Compare;
    using CFType::Operator_Convert;

    /// The number type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// Value.
    fw::Variant Event_VariantValue() const override;

    /// A new platform number holding the variant's value without loss: a
    /// 32-bit integer as kCFNumberSInt32Type, a 64-bit integer as
    /// kCFNumberSInt64Type, a double as kCFNumberFloat64Type. Any other kind
    /// leaves the wrapper without a reference.
    virtual void Constructor(const fw::Variant& value);
    /// -1, 0 or 1 by value, across integer and floating numbers. When either
    /// side is nil or holds no reference, CFType's comparison (against nil:
    /// 1 while this wrapper holds a reference, else 0).
    virtual std::int64_t Operator_Compare(const std::shared_ptr<CFNumber>& other) const;
    /// VariantValue, which answers Value.
    virtual fw::Variant Operator_ConvertVariant() const;
    /// Runs the variant constructor (through its virtual slot).
    virtual void Operator_Convert(const fw::Variant& value);

    /// The number as a double (kCFNumberDoubleType, converted by the
    /// platform whether exact or not); 0 without a reference.
    double DoubleValue() const;
    /// The number as a signed 64-bit integer (the platform's conversion);
    /// 0 without a reference.
    std::int64_t Int64Value() const;
    /// The number as a signed 32-bit integer (the platform's conversion),
    /// widened; 0 without a reference.
    std::int64_t IntegerValue() const;
    /// Whether the platform stores the number as a floating type.
    bool IsFloat() const;
    /// The number type in which the platform stores the number; 0 without a
    /// reference.
    std::int64_t Type() const;
    /// The number as a variant of the kind of its stored type: a 32-bit
    /// integer for integers of up to 32 bits, a 64-bit integer for 64-bit
    /// ones, a double for floating numbers. Nil without a reference, or when
    /// the platform cannot give the value exactly in that kind.
    fw::Variant Value() const;

    /// The platform's type identifier of numbers, asked once per run.
    static std::uint64_t ClassID();
    /// The shared wrappers of the platform's special numbers, read once per
    /// run; nil for the run when the constant is not exported.
    static std::shared_ptr<CFNumber> NaN();
    static std::shared_ptr<CFNumber> NegativeInfinity();
    static std::shared_ptr<CFNumber> PositiveInfinity();

    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, as a CFNumber: nil when the file holds no list;
    /// fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFNumber> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFNumber> CreateFromPListString(const fw::Text& text);

private:
    /// A new wrapper over the number exported under that name by the Carbon
    /// bundle; nil when there is no such number. fw::NilObjectException when
    /// the platform knows no Carbon bundle.
    static std::shared_ptr<CFNumber> SpecialValue(const fw::Text& name);
};

}  // namespace CoreFoundation
