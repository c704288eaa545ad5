#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Date.h"
#include "cfobjects/framework/Variant.h"

namespace CoreFoundation {

/// A platform date: one instant, held as an absolute time (seconds from
/// 2001-01-01 00:00:00 GMT, negative before it). Converts both ways between
/// absolute times and the framework's date values.
///
/// New<CFDate>() is the current time, New<CFDate>(seconds) that absolute
/// time, New<CFDate>(date) the date value's instant (nil: the current time).
/// The type-checking construction accepts only date references.
class CFDate : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;
    using CFType::Operator_Compare;
    using CFType::Operator_Convert;

    /// The date type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A variant holding the date value (Operator_ConvertDate); nil without
    /// a reference.
    fw::Variant Event_VariantValue() const override;

    /// The absolute time; 0 for a wrapper that holds no reference.
    virtual double AbsoluteTime() const;
    /// The current absolute time.
    virtual void Constructor();
    /// The instant of the date value (nil: the current date and time). The
    /// date value is not changed.
    virtual void Constructor(const std::shared_ptr<fw::Date>& date);
    /// That absolute time.
    virtual void Constructor(double absoluteTime);
    /// -1, 0 or 1 as this date is earlier, equal or later. When either side
    /// is nil or holds no reference, CFType's comparison (against nil: 1
    /// while this wrapper holds a reference, else 0).
    virtual std::int64_t Operator_Compare(const std::shared_ptr<CFDate>& other) const;
    /// A new date value of the instant, in the local time zone with the GMT
    /// offset the zone has at that instant; nil without a reference.
    virtual std::shared_ptr<fw::Date> Operator_ConvertDate() const;
    /// Nil: a wrapper that holds no reference; otherwise the date value
    /// constructor (through its virtual slot).
    virtual void Operator_Convert(const std::shared_ptr<fw::Date>& date);
    /// The seconds from the other date to this one (positive when this date
    /// is later); 0 when either holds no reference. fw::NilObjectException
    /// for a nil other.
    virtual double Operator_Subtract(const std::shared_ptr<CFDate>& other) const;

    /// Operator_ConvertDate.
    std::shared_ptr<fw::Date> DateValue() const;

    /// The platform's type identifier of dates, asked once per run.
    static std::uint64_t ClassID();
    /// The platform's current absolute time.
    static double CurrentAbsoluteTime();

    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, as a CFDate: nil when the file holds no list;
    /// fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFDate> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFDate> CreateFromPListString(const fw::Text& text);

private:
    /// Seconds from 1904-01-01 00:00:00 GMT to 2001-01-01 00:00:00 GMT, read
    /// once per run from the Carbon bundle's "kCFAbsoluteTimeIntervalSince1904";
    /// the known interval when it cannot be read. fw::NilObjectException
    /// when the platform knows no Carbon bundle at the first use.
    static double AbsoluteTimeIntervalSince1904();
};

}  // namespace CoreFoundation
