/*
 * Tests fw::Date, which counts seconds from the start of 1904 in the date's own GMT offset, given
 * in hours and possibly fractional. The cases cover calendar fields and their carry-over, offset
 * changes that keep the moment, independent copies, and the current time. Cases that read the
 * local zone run inside a FixedTimeZone, which sets TZ for its scope and restores it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cfobjects/framework/Date.h"

using fw::Date;

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

void ExpectFields(const Date& d, const Fields& f) {
    EXPECT_EQ(d.Year(), f.year);
    EXPECT_EQ(d.Month(), f.month);
    EXPECT_EQ(d.Day(), f.day);
    EXPECT_EQ(d.Hour(), f.hour);
    EXPECT_EQ(d.Minute(), f.minute);
    EXPECT_EQ(d.Second(), f.second);
}

// Runs a test with the local time zone fixed, and puts the old one back.
class FixedTimeZone {
public:
    explicit FixedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) mOld = old;
        setenv("TZ", tz, 1);
        // tzset makes the C library reread TZ; the destructor calls it again after restoring.
        tzset();
    }
    ~FixedTimeZone() {
        // An old TZ that was set but empty is unset rather than restored.
        if (mOld.empty())
            unsetenv("TZ");
        else
            setenv("TZ", mOld.c_str(), 1);
        tzset();
    }

private:
    std::string mOld;
};

}  // namespace

TEST(DateCalendar, SecondsCountFrom1904) {
    struct Case {
        const char* name;
        double totalSeconds;
        Fields fields;
    };
    // The day counts give the months: 59 days after 1 January is 29 February in a leap year, with
    // 31 + 28 days before it. 1460 days before 1904 is 1900-01-01 because 1900 to 1903 had 4 × 365
    // days. 45296 seconds are 12:34:56.
    const std::vector<Case> cases = {
        {"the origin", 0, {1904, 1, 1, 0, 0, 0}},
        {"one second before", -1, {1903, 12, 31, 23, 59, 59}},
        {"a fraction before", -0.25, {1903, 12, 31, 23, 59, 59}},
        {"a day before", -86400, {1903, 12, 31, 0, 0, 0}},
        {"1904 is a leap year", 59 * 86400.0, {1904, 2, 29, 0, 0, 0}},
        {"a leap year later", 366 * 86400.0, {1905, 1, 1, 0, 0, 0}},
        {"1900 was no leap year", -(1460 * 86400.0) + 59 * 86400.0, {1900, 3, 1, 0, 0, 0}},
        {"the Unix epoch", Date::kSecondsFrom1904To1970, {1970, 1, 1, 0, 0, 0}},
        {"the platform's epoch", 3061152000.0, {2001, 1, 1, 0, 0, 0}},
        {"an ordinary moment", 3061152000.0 + 45296.5, {2001, 1, 1, 12, 34, 56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Date d(c.totalSeconds, 0);
        EXPECT_DOUBLE_EQ(d.TotalSeconds(), c.totalSeconds);
        ExpectFields(d, c.fields);
        const auto& f = c.fields;
        // FromCalendar takes whole seconds, so it gives the floor: -0.25 comes back as -1, the
        // last second of 1903.
        EXPECT_DOUBLE_EQ(Date::FromCalendar(f.year, f.month, f.day, f.hour, f.minute, f.second, 0).TotalSeconds(),
                         std::floor(c.totalSeconds));
    }
}

// Out-of-range fields roll into the next larger one: month 13 is January of the next year, month 0
// December of the year before, day 0 the last day of the previous month (28 February in 2001), and
// hour 25 is 01:00 the next day.
TEST(DateCalendar, FieldsCarryOver) {
    ExpectFields(Date::FromCalendar(2000, 13, 1, 0, 0, 0, 0), {2001, 1, 1, 0, 0, 0});
    ExpectFields(Date::FromCalendar(2000, 0, 1, 0, 0, 0, 0), {1999, 12, 1, 0, 0, 0});
    ExpectFields(Date::FromCalendar(2001, 3, 0, 0, 0, 0, 0), {2001, 2, 28, 0, 0, 0});
    ExpectFields(Date::FromCalendar(1904, 1, 1, 25, 0, 0, 0), {1904, 1, 2, 1, 0, 0});
}

TEST(DateZones, SettingTheOffsetKeepsTheMoment) {
    // 2001-01-01 00:00:00 GMT, seen from other zones.
    struct Case {
        double offset;
        Fields fields;
    };
    const std::vector<Case> cases = {
        {-12, {2000, 12, 31, 12, 0, 0}}, {-5.5, {2000, 12, 31, 18, 30, 0}}, {0, {2001, 1, 1, 0, 0, 0}},
        {1, {2001, 1, 1, 1, 0, 0}},      {5.75, {2001, 1, 1, 5, 45, 0}},    {14, {2001, 1, 1, 14, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Date d(3061152000.0, 0);
        d.SetGMTOffset(c.offset);
        EXPECT_EQ(d.GMTOffset(), c.offset);
        // TotalSeconds moves by offset × 3600; for example, -5.5 gives 19800 seconds less, which
        // is 18:30 on the day before.
        EXPECT_DOUBLE_EQ(d.TotalSeconds(), 3061152000.0 + c.offset * 3600);
        ExpectFields(d, c.fields);
        d.SetGMTOffset(0);
        EXPECT_DOUBLE_EQ(d.TotalSeconds(), 3061152000.0);
    }
}

TEST(DateZones, TheOriginInAnotherZone) {
    // Midnight at the start of 1904 two hours east of Greenwich is 22:00 of
    // the day before at Greenwich.
    Date d = Date::FromCalendar(1904, 1, 1, 0, 0, 0, 2);
    EXPECT_DOUBLE_EQ(d.TotalSeconds(), 0);
    d.SetGMTOffset(0);
    EXPECT_DOUBLE_EQ(d.TotalSeconds(), -7200);
    ExpectFields(d, {1903, 12, 31, 22, 0, 0});
    // Setting the total seconds counts them in the date's own zone.
    d.SetGMTOffset(-3);
    d.SetTotalSeconds(0);
    ExpectFields(d, {1904, 1, 1, 0, 0, 0});
    d.SetGMTOffset(0);
    // Midnight three hours west of Greenwich is 03:00 at Greenwich.
    ExpectFields(d, {1904, 1, 1, 3, 0, 0});
}

TEST(DateCopies, ACopyIsIndependent) {
    const Date original(1000.0, 1);
    Date copy = original;
    copy.SetGMTOffset(-4);
    copy.SetTotalSeconds(5);
    EXPECT_EQ(original.GMTOffset(), 1);
    EXPECT_DOUBLE_EQ(original.TotalSeconds(), 1000.0);
}

TEST(DateNow, TheCurrentMomentInTheLocalZone) {
    FixedTimeZone zone("XYZ-3");  // three hours east of Greenwich, no summer time
    using namespace std::chrono;
    auto since1904 = [] {
        return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count() +
               Date::kSecondsFrom1904To1970;
    };
    const double before = since1904();
    const Date now;
    const double after = since1904();
    // In a POSIX TZ string the sign is reversed, so XYZ-3 gives an offset of +3.
    EXPECT_EQ(now.GMTOffset(), 3);
    Date gmt = now;
    gmt.SetGMTOffset(0);
    // The GMT total must fall between the readings taken before and after, with 1 ms of slack.
    EXPECT_GE(gmt.TotalSeconds(), before - 1e-3);
    EXPECT_LE(gmt.TotalSeconds(), after + 1e-3);
    EXPECT_DOUBLE_EQ(now.TotalSeconds(), gmt.TotalSeconds() + 3 * 3600);
}

TEST(DateNow, LocalOffsetFollowsSummerTime) {
    // Standard time is +1, and summer time is +2 from the last Sunday of March to the last Sunday
    // of October, so mid-January and mid-July fall on either side.
    FixedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(Date::LocalGMTOffsetAt(Date::FromCalendar(2021, 1, 15, 12, 0, 0, 0).TotalSeconds()), 1);
    EXPECT_EQ(Date::LocalGMTOffsetAt(Date::FromCalendar(2021, 7, 15, 12, 0, 0, 0).TotalSeconds()), 2);
}
