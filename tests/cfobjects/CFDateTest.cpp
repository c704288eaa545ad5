/*
 * Tests the date wrapper against two time scales. The platform's absolute time counts seconds from
 * 2001-01-01 GMT. The framework's date value counts wall-clock seconds from 1904 and carries a GMT
 * offset in hours. DateCases pairs calendar dates with their expected absolute times and feeds
 * both the conversion test and the symbol-hiding test. LocalZone fixes the process time zone so
 * that date values made from absolute times get a known offset, and it must outlive every
 * conversion it governs. Other tests cover comparison, subtraction, wrappers holding no reference
 * and construction from the current time.
 */
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/Date.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/values/CFDate.h"

namespace {

using CoreFoundation::CFDate;
using CoreFoundation::CFType;
using cftest::CFObjectsTest;

// Seconds from 1904-01-01 to 2001-01-01, both GMT.
constexpr double kInterval1904 = 3061152000.0;

// Sets the local time zone (a POSIX TZ rule, which needs no time-zone
// database) for the life of the guard.
class LocalZone {
public:
    // Keeps the previous TZ value, if any, before overwriting it; tzset makes the C library reread
    // TZ so local-time conversions see the new rule at once.
    explicit LocalZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) mOld = old;
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    // Restores TZ as it was found: set again when it had a value, removed when it was absent, so
    // later tests see the same zone as before this guard.
    ~LocalZone() {
        if (mOld)
            ::setenv("TZ", mOld->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Copying is refused so that only one guard restores the saved zone.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    // Empty when TZ was unset at construction; this decides between setenv and unsetenv on
    // destruction.
    std::optional<std::string> mOld;
};

// Central European time: GMT+1 in winter, GMT+2 from the last Sunday of
// March to the last Sunday of October.
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class CFDateTest : public CFObjectsTest {};

// Builds a shared date value from wall-clock fields and the offset in hours at which they are
// read; Calendar(2001, 1, 1, 2, 0, 0, 2) names the same instant as midnight GMT on that day.
std::shared_ptr<fw::Date> Calendar(int year, int month, int day, int hour, int minute, double second,
                                   double gmtOffset) {
    return std::make_shared<fw::Date>(fw::Date::FromCalendar(year, month, day, hour, minute, second, gmtOffset));
}

// The moment of a date value, as seconds from 1904-01-01 GMT.
double GMTSeconds(const fw::Date& date) {
    // TotalSeconds counts wall-clock seconds, so the offset is taken back out: for 02:00 on
    // 2001-01-01 at GMT+2 that is kInterval1904 + 7200 - 2 * 3600 = kInterval1904.
    return date.TotalSeconds() - date.GMTOffset() * 3600.0;
}

// One conversion case: a label for the trace, the date value, and the absolute time expected for
// its instant.
struct DateCase {
    const char* name;
    std::shared_ptr<fw::Date> date;
    double absoluteTime;
};

// The cases at GMT+2, GMT-5 and GMT+5.5 name the same instants as the two epochs and so expect the
// same absolute times; the 1850 case checks that times before 1904 convert too.
std::vector<DateCase> DateCases() {
    return {
        {"the platform's epoch", Calendar(2001, 1, 1, 0, 0, 0, 0), 0},
        {"the framework's epoch", Calendar(1904, 1, 1, 0, 0, 0, 0), -kInterval1904},
        {"1970", Calendar(1970, 1, 1, 0, 0, 0, 0), -978307200},
        {"the platform's epoch at GMT+2", Calendar(2001, 1, 1, 2, 0, 0, 2), 0},
        {"the platform's epoch at GMT-5", Calendar(2000, 12, 31, 19, 0, 0, -5), 0},
        {"the framework's epoch at GMT+5.5", Calendar(1904, 1, 1, 5, 30, 0, 5.5), -kInterval1904},
        {"a summer afternoon at GMT+2", Calendar(2021, 7, 15, 14, 0, 0.25, 2), 648043200.25},
        {"before 1904", Calendar(1850, 3, 1, 0, 0, 0, 0), -4760035200},
    };
}

TEST_F(CFDateTest, DateValueConvertsToTheAbsoluteTimeOfItsInstantAndIsLeftUnchanged) {
    for (const DateCase& c : DateCases()) {
        SCOPED_TRACE(c.name);
        // Fields are read before wrapping so the test can show that the wrapper leaves the
        // caller's date value unchanged.
        const double totalSeconds = c.date->TotalSeconds();
        const double offset = c.date->GMTOffset();

        const auto date = CFType::New<CFDate>(c.date);
        EXPECT_EQ(date->AbsoluteTime(), c.absoluteTime);
        EXPECT_EQ(c.date->TotalSeconds(), totalSeconds);
        EXPECT_EQ(c.date->GMTOffset(), offset);

        // The conversion operator on an allocated wrapper must reach the same absolute time as the
        // constructor.
        auto converted = CFType::Allocate<CFDate>();
        converted->Operator_Convert(c.date);
        EXPECT_EQ(converted->AbsoluteTime(), c.absoluteTime);

        // Converting back gives a new date value for the same instant, which may carry a different
        // offset from the source's, so instants are compared through GMTSeconds.
        const std::shared_ptr<fw::Date> back = date->DateValue();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(GMTSeconds(*back), GMTSeconds(*c.date)) << "the same instant";
        EXPECT_NE(back, c.date);
    }
}

TEST_F(CFDateTest, DateValueIsShownAtTheLocalOffsetOfItsOwnInstant) {
    // The guard must live through the loop, since each date value takes the local offset of its
    // own instant: +1 in January, +2 in July under this rule.
    const LocalZone zone(kCentralEurope);
    struct Case {
        const char* name;
        double absoluteTime;
        double offset;
        int year, month, day, hour;
    };
    const std::vector<Case> cases = {
        {"the platform's epoch, winter", 0, 1, 2001, 1, 1, 1},
        {"2021-01-15 12:00 GMT, winter", 632404800, 1, 2021, 1, 15, 13},
        {"2021-07-15 12:00 GMT, summer", 648043200, 2, 2021, 7, 15, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked through three routes to a date value, which must agree.
        const auto date = CFType::New<CFDate>(c.absoluteTime);
        for (const std::shared_ptr<fw::Date>& value : {date->DateValue(), date->Operator_ConvertDate(),
                                                      date->VariantValue().DateValue()}) {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GMTOffset(), c.offset);
            EXPECT_EQ(value->Year(), c.year);
            EXPECT_EQ(value->Month(), c.month);
            EXPECT_EQ(value->Day(), c.day);
            EXPECT_EQ(value->Hour(), c.hour);
            EXPECT_EQ(value->Minute(), 0);
            // Whatever the offset, the instant is unchanged: 648043200 shown as 14:00 at GMT+2
            // still gives 648043200 + kInterval1904.
            EXPECT_EQ(GMTSeconds(*value), c.absoluteTime + kInterval1904);
        }
    }
}

TEST_F(CFDateTest, CompareAndSubtractFollowTheAbsoluteTimes) {
    struct Case {
        double a, b;
        std::int64_t order;
        double difference;
    };
    const std::vector<Case> cases = {
        {10, 20, -1, -10},
        {20, 10, 1, 10},
        {20, 20, 0, 0},
        {20, 5, 1, 15},
        {5, 20, -1, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        const auto a = CFType::New<CFDate>(c.a);
        const auto b = CFType::New<CFDate>(c.b);
        // Compare gives the sign of a - b as -1, 0 or 1, and Subtract gives a - b in seconds; 20
        // against 5 gives 1 and 15.
        EXPECT_EQ(a->Operator_Compare(b), c.order);
        EXPECT_EQ(a->Operator_Subtract(b), c.difference);
    }
}

TEST_F(CFDateTest, NilAndWrappersWithoutAReference) {
    const auto date = CFType::New<CFDate>(20.0);
    auto empty = CFType::Allocate<CFDate>();
    // A nil date value given to the conversion operator leaves the wrapper without a reference.
    empty->Operator_Convert(std::shared_ptr<fw::Date>());

    EXPECT_FALSE(empty->HoldsReference());
    EXPECT_EQ(empty->Operator_Compare(nullptr), 0);
    EXPECT_EQ(empty->DateValue(), nullptr);
    EXPECT_TRUE(empty->VariantValue().IsNil());
    EXPECT_EQ(empty->AbsoluteTime(), 0);
    EXPECT_EQ(empty->Operator_Subtract(date), 0);
    EXPECT_EQ(date->Operator_Subtract(empty), 0);
    EXPECT_EQ(Calls({"CFDateGetAbsoluteTime", "CFDateGetTimeIntervalSinceDate"}), 0)
        << "the platform is given no null reference";

    // Against nil and wrappers without a reference: the base's comparison.
    EXPECT_EQ(date->Operator_Compare(nullptr), 1);
    // A null wrapper ranks below a wrapper holding a date, and equal to one holding nothing.
    EXPECT_EQ(date->Operator_Compare(std::shared_ptr<CFDate>()), 1);
    EXPECT_EQ(empty->Operator_Compare(std::shared_ptr<CFDate>()), 0);
    EXPECT_NE(date->Operator_Compare(empty), 0);
    // The base comparison between a date and an empty wrapper is antisymmetric.
    EXPECT_EQ(date->Operator_Compare(empty), -empty->Operator_Compare(date));
    EXPECT_EQ(Calls({"CFDateCompare"}), 0);

    // Subtracting nil raises even from a wrapper that holds nothing, whereas an empty wrapper as
    // either operand gives 0.
    EXPECT_THROW(date->Operator_Subtract(nullptr), fw::NilObjectException);
    EXPECT_THROW(empty->Operator_Subtract(nullptr), fw::NilObjectException);
}

TEST_F(CFDateTest, ConstructorsWithoutATimeTakeTheCurrentTime) {
    // The date value's clock counts microseconds, and seconds from 1904 in
    // a double keep about half a microsecond: allow a little either side.
    constexpr double kSlack = 2e-6;
    // The bracket taken around both constructions bounds the time each one must report.
    const double before = CFDate::CurrentAbsoluteTime();
    const auto fromNil = CFType::New<CFDate>(std::shared_ptr<fw::Date>());
    const auto withoutArguments = CFType::New<CFDate>();
    const double after = CFDate::CurrentAbsoluteTime();
    for (const auto& date : {fromNil, withoutArguments}) {
        ASSERT_TRUE(date->HoldsReference());
        EXPECT_GE(date->AbsoluteTime(), before - kSlack);
        EXPECT_LE(date->AbsoluteTime(), after + kSlack);
    }
    // Only the argument-less constructor is held to the bracket exactly; the one given a nil date
    // value is allowed kSlack either side.
    EXPECT_GE(withoutArguments->AbsoluteTime(), before);
    EXPECT_LE(withoutArguments->AbsoluteTime(), after);
}

TEST_F(CFDateTest, IntervalSince1904IsReadOnceAndKnownWhenItsSymbolIsHidden) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "symbol hidden" : "symbol exported");
        // Resets class-level caches so the 1904 interval is looked up afresh in each pass.
        CoreFoundation::ClassLevelState::ResetAllForTests();
        if (hidden) fw::FunctionLoader::Hide("kCFAbsoluteTimeIntervalSince1904");
        ::TVCFResetCallCounts();
        // With the symbol hidden every case must still convert both ways, so the interval has a
        // value known without the platform.
        for (const DateCase& c : DateCases()) {
            SCOPED_TRACE(c.name);
            const auto date = CFType::New<CFDate>(c.date);
            EXPECT_EQ(date->AbsoluteTime(), c.absoluteTime);
            EXPECT_EQ(GMTSeconds(*date->DateValue()), GMTSeconds(*c.date));
        }
        EXPECT_EQ(Calls({"CFBundleGetDataPointerForName"}), 1) << "asked once per run";
        // Unhiding restores the symbol for the next pass and for later tests.
        fw::FunctionLoader::UnhideAll();
    }
}

}  // namespace
