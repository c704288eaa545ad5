#pragma once

#include "cfobjects/framework/Object.h"

namespace fw {

/// The framework's date value: one moment, shown in the time zone of its GMT
/// offset (in hours, e.g. 2.0 or -5.5).
///
/// TotalSeconds counts the seconds from 1904-01-01 00:00:00 in the zone of
/// the GMT offset to the moment, as the calendar fields show it there; it is
/// negative before that date. Setting the GMT offset keeps the moment: the
/// total seconds and the calendar fields follow the new zone. Calendar fields
/// follow the proleptic Gregorian calendar.
///
/// Date values are copied explicitly (copy constructor); a variant holds
/// one through std::shared_ptr (kind 7).
class Date : public Object {
public:
    /// The current moment, in the local time zone.
    Date();
    /// The moment `totalSeconds` after 1904-01-01 00:00:00 in the zone of
    /// `gmtOffsetHours`.
    Date(double totalSeconds, double gmtOffsetHours);
    /// The moment the calendar fields give in the zone of `gmtOffsetHours`.
    /// Fields out of their range carry over (month 13 is January of the next
    /// year).
    static Date FromCalendar(int year, int month, int day, int hour, int minute, double second,
                             double gmtOffsetHours);
    Date(const Date&) = default;
    Date& operator=(const Date&) = default;
    ~Date() override;

    double TotalSeconds() const noexcept { return mGMTSeconds + mGMTOffset * 3600.0; }
    /// Sets the moment: `seconds` counted in the zone of the GMT offset.
    void SetTotalSeconds(double seconds) noexcept { mGMTSeconds = seconds - mGMTOffset * 3600.0; }

    double GMTOffset() const noexcept { return mGMTOffset; }
    /// Moves the date to another zone; the moment stays.
    void SetGMTOffset(double hours) noexcept { mGMTOffset = hours; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    /// The local time zone's GMT offset in hours at the moment that is
    /// `gmtSeconds` after 1904-01-01 00:00:00 GMT.
    static double LocalGMTOffsetAt(double gmtSeconds);

    /// Seconds from 1904-01-01 00:00:00 GMT to 1970-01-01 00:00:00 GMT.
    static constexpr double kSecondsFrom1904To1970 = 2082844800.0;

private:
    struct Fields {
        long long days;  // days from 1904-01-01
        int year, month, day, hour, minute, second;
    };
    Fields Split() const;

    double mGMTSeconds = 0;  // seconds from 1904-01-01 00:00:00 GMT
    double mGMTOffset = 0;   // hours
};

}  // namespace fw
