#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// A platform UUID: a new unique one, or one rebuilt from its sixteen bytes
/// (CFUUIDBytes, byte 0 first) or from its text. Its variant is its text.
///
/// Text the platform cannot read as a UUID leaves the wrapper without a
/// reference, without an error; such a wrapper gives the empty text and
/// sixteen zero bytes without calling the platform.
class CFUUID : public CFType {
public:
    using CFType::CFType;
    using CFType::Constructor;
    using CFType::Operator_Convert;

    /// The UUID type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// The text of StringValue().
    fw::Variant Event_VariantValue() const override;

    /// A new unique UUID.
    virtual void Constructor();
    /// The UUID with exactly these bytes.
    virtual void Constructor(CFUUIDBytes bytes);
    /// The UUID the text spells (8-4-4-4-12 hexadecimal digits, either
    /// case); no reference when the platform cannot read it.
    virtual void Constructor(const fw::Text& text);
    /// The sixteen bytes; all zero without a reference.
    virtual CFUUIDBytes GetBytes() const;
    /// Conversion to text: StringValue().
    virtual fw::Text Operator_ConvertText() const;
    /// Conversion from text, on a new wrapper (Allocate<CFUUID>()): built
    /// as by the constructor from text.
    virtual void Operator_Convert(const fw::Text& text);
    /// The platform's text of the UUID; empty without a reference.
    virtual fw::Text StringValue() const;

    /// The platform's type identifier of UUIDs, asked once per run.
    static std::uint64_t ClassID();
};

}  // namespace CoreFoundation
