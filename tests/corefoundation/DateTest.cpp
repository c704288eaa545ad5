// Dates: made from an absolute time, compared, subtracted, equal and hashed
// by their time, described, and the current time from the system clock.
#include "CFTestSupport.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using DateTest = CFTest;

CFOwned<CFDateRef> dateAt(CFAbsoluteTime time) {
    return CFOwned<CFDateRef>(CFDateCreate(nullptr, time));
}

TEST_F(DateTest, DateKeepsItsAbsoluteTimeAndIsAnImmutableObjectOfItsType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The times include the 1904 reference point as a negative time, fractions on both sides of
    // zero, and a huge value. Each must come back exactly.
    for (double time : {0.0, -kCFAbsoluteTimeIntervalSince1904, 1.5e9 + 0.25, -0.5, 1e300}) {
        SCOPED_TRACE(time);
        // Counting live dates before and after shows each creation adds one object of this type.
        const CFIndex before = TVCFLiveObjectCount(CFDateGetTypeID());
        CFOwned<CFDateRef> date = dateAt(time);
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(CFGetTypeID(date.get()), CFDateGetTypeID());
        EXPECT_EQ(CFDateGetAbsoluteTime(date.get()), time);
        EXPECT_EQ(CFGetRetainCount(date.get()), 1);
        EXPECT_STREQ(TVCFEditRefusal(date.get()), "immutable");
        EXPECT_EQ(TVCFLiveObjectCount(CFDateGetTypeID()), before + 1);
    }
    // NaN is unequal to itself, so it is checked with isnan rather than by equality.
    CFOwned<CFDateRef> notANumber = dateAt(nan);
    EXPECT_TRUE(std::isnan(CFDateGetAbsoluteTime(notANumber.get())));

    CFOwned<CFStringRef> name(CFCopyTypeIDDescription(CFDateGetTypeID()));
    EXPECT_EQ(utf8Of(name.get()), "CFDate");
    EXPECT_EQ(CFDateCreate(kCFAllocatorNull, 1), nullptr) << "the null allocator makes nothing";
}

TEST_F(DateTest, NullAndObjectsOfAnotherTypeReadAsZero) {
    CFOwned<CFDateRef> date = dateAt(20);
    // A number reinterpreted as a date checks that the getters look at the object's type.
    const auto number = reinterpret_cast<CFDateRef>(kCFNumberNaN);
    EXPECT_EQ(CFDateGetAbsoluteTime(nullptr), 0);
    EXPECT_EQ(CFDateGetAbsoluteTime(number), 0);
    EXPECT_EQ(CFDateGetTimeIntervalSinceDate(date.get(), nullptr), 0);
    EXPECT_EQ(CFDateGetTimeIntervalSinceDate(nullptr, date.get()), 0);
    EXPECT_EQ(CFDateGetTimeIntervalSinceDate(date.get(), number), 0);
    // Null orders before any date, and two nulls are equal.
    EXPECT_EQ(CFDateCompare(nullptr, date.get(), nullptr), kCFCompareLessThan);
    EXPECT_EQ(CFDateCompare(date.get(), nullptr, nullptr), kCFCompareGreaterThan);
    EXPECT_EQ(CFDateCompare(nullptr, nullptr, nullptr), kCFCompareEqualTo);
}

TEST_F(DateTest, CompareAndIntervalFollowTheAbsoluteTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        CFComparisonResult order;
        double interval;  // a - b; NaN where it has none
    };
    // NaN is ordered equal to NaN and below every other time here, even -1e300, while its interval
    // stays NaN; 0.0 and -0.0 are equal with interval 0.
    const std::vector<Case> cases = {
        {10, 20, kCFCompareLessThan, -10},
        {20, 5, kCFCompareGreaterThan, 15},
        {7.25, 7.25, kCFCompareEqualTo, 0},
        {-kCFAbsoluteTimeIntervalSince1904, 0, kCFCompareLessThan, -kCFAbsoluteTimeIntervalSince1904},
        {0.0, -0.0, kCFCompareEqualTo, 0},
        {nan, nan, kCFCompareEqualTo, nan},
        {nan, -1e300, kCFCompareLessThan, nan},
    };
    int marker = 0;  // any context is ignored
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        CFOwned<CFDateRef> a = dateAt(c.a), b = dateAt(c.b);
        EXPECT_EQ(CFDateCompare(a.get(), b.get(), nullptr), c.order);
        // Swapping the arguments must negate the result, and passing a context must not change it.
        EXPECT_EQ(CFDateCompare(b.get(), a.get(), &marker), -c.order);
        const double interval = CFDateGetTimeIntervalSinceDate(a.get(), b.get());
        if (std::isnan(c.interval)) {
            EXPECT_TRUE(std::isnan(interval));
        } else {
            EXPECT_EQ(interval, c.interval);
        }
        const bool equal = c.order == kCFCompareEqualTo;
        // Equality follows the comparison, so the two NaN dates are equal and must hash alike.
        EXPECT_EQ(static_cast<bool>(CFEqual(a.get(), b.get())), equal);
        if (equal) {
            EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
        }
    }
    CFOwned<CFDateRef> date = dateAt(1);
    // The number holds 10 from the first case; its value does not matter, since a number must not
    // equal a date.
    CFOwned<CFNumberRef> one(CFNumberCreate(nullptr, kCFNumberDoubleType, &cases[0].a));
    EXPECT_FALSE(CFEqual(date.get(), one.get())) << "a date equals no number";
}

TEST_F(DateTest, DescriptionNamesTheTypeTheTimeAndItsCalendarDate) {
    struct Case {
        double time;
        std::vector<std::string> contains;
    };
    // Each piece need only appear somewhere in the description. 86399 seconds after the 1904
    // reference is that day's last second.
    const std::vector<Case> cases = {
        {0, {"<CFDate ", "time = 0", "2001-01-01 00:00:00 GMT"}},
        {-kCFAbsoluteTimeIntervalSince1904 + 86399, {"1904-01-01 23:59:59 GMT"}},
        {1e300, {"time = 1.0000000000000001e+300}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        CFOwned<CFDateRef> date = dateAt(c.time);
        CFOwned<CFStringRef> description(CFCopyDescription(date.get()));
        const std::string text = utf8Of(description.get());
        for (const std::string& part : c.contains) EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

TEST_F(DateTest, CurrentTimeIsTheSystemClockFromTheEpochOf2001WithAFraction) {
    using namespace std::chrono;
    // Seconds since 1970 as a double; subtracting kCFAbsoluteTimeIntervalSince1970 moves them to
    // the 2001 epoch.
    const auto unixNow = [] { return duration<double>(system_clock::now().time_since_epoch()).count(); };
    const double before = unixNow() - kCFAbsoluteTimeIntervalSince1970;
    const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    const double after = unixNow() - kCFAbsoluteTimeIntervalSince1970;
    // The clocks are read at different precisions: allow a microsecond.
    EXPECT_GE(now, before - 1e-6);
    EXPECT_LE(now, after + 1e-6);
    // Sub-second: a run of readings is not all whole seconds.
    bool fraction = false;
    // Stops at the first reading with a fraction, after at most 100 readings.
    for (int i = 0; i < 100 && !fraction; ++i) {
        const double t = CFAbsoluteTimeGetCurrent();
        fraction = t != std::floor(t);
    }
    EXPECT_TRUE(fraction);
}

}  // namespace
