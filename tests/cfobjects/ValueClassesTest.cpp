// What numbers, the null, booleans and dates share: the type identifier each
// asks of the platform once per run, and a type-checking construction that
// takes references of that type only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFNumber.h"

namespace {

using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;

class ValueClassesTest : public CFObjectsTest {};

// One value class under test. It names the class's ClassID accessor, the platform function
// expected to answer it (by name for call counting and as a pointer for the value), and a wrapper
// built the type-checking way.
struct ClassCase {
    const char* name;
    std::uint64_t (*classID)();
    const char* platformTypeIDFunction;
    CFTypeID (*platformTypeID)();
    // Wraps the reference through the class's type-checking construction
    // (HasOwnership false) and answers the wrapper's TypeID.
    std::function<std::uint64_t(CFTypeRef)> wrap;
};

// Builds the wrapper without ownership, so the test's reference keeps its own retain count, and
// returns only the wrapper's TypeID.
template <class T>
std::function<std::uint64_t(CFTypeRef)> Wrapping() {
    return [](CFTypeRef ref) { return CFType::New<T>(ref, HasOwnership(false))->TypeID(); };
}

// Built fresh on each call; the four value classes are tested identically from this table.
std::vector<ClassCase> ClassCases() {
    return {
        {"CFNumber", CoreFoundation::CFNumber::ClassID, "CFNumberGetTypeID", ::CFNumberGetTypeID,
         Wrapping<CoreFoundation::CFNumber>()},
        {"CFNull", CoreFoundation::CFNull::ClassID, "CFNullGetTypeID", ::CFNullGetTypeID,
         Wrapping<CoreFoundation::CFNull>()},
        {"CFBoolean", CoreFoundation::CFBoolean::ClassID, "CFBooleanGetTypeID", ::CFBooleanGetTypeID,
         Wrapping<CoreFoundation::CFBoolean>()},
        {"CFDate", CoreFoundation::CFDate::ClassID, "CFDateGetTypeID", ::CFDateGetTypeID,
         Wrapping<CoreFoundation::CFDate>()},
    };
}

// After a reset, two ClassID calls must agree and cause only one platform type-ID call, and the
// cached value must equal the platform's own answer.
TEST_F(ValueClassesTest, ClassIDIsThePlatformsAskedOncePerRun) {
    for (const ClassCase& c : ClassCases()) {
        SCOPED_TRACE(c.name);
        ::TVCFResetCallCounts();
        const std::uint64_t id = c.classID();
        EXPECT_EQ(c.classID(), id);
        EXPECT_EQ(Calls({c.platformTypeIDFunction}), 1);
        EXPECT_EQ(id, c.platformTypeID());
    }
}

// Every class is offered a sample of each of the four types. Only the matching type is accepted,
// and its wrapper reports the platform type ID. Each other type throws with a message naming the
// sample's type and the expected class. The sample's retain count must be unchanged either way.
TEST_F(ValueClassesTest, TypeCheckingConstructionTakesOnlyTheClassesType) {
    const CFDateRef date = ::CFDateCreate(nullptr, 0);
    cftest::OwnedNumber number(1);
    const std::vector<CFTypeRef> samples = {number.get(), ::kCFNull, ::kCFBooleanTrue, date};
    for (const ClassCase& c : ClassCases()) {
        SCOPED_TRACE(c.name);
        for (CFTypeRef sample : samples) {
            const std::string sampleType = cftest::PlatformTypeName(::CFGetTypeID(sample));
            SCOPED_TRACE(sampleType);
            const CFIndex before = cftest::RetainCount(sample);
            if (::CFGetTypeID(sample) == c.platformTypeID()) {
                EXPECT_EQ(c.wrap(sample), c.platformTypeID());
            } else {
                try {
                    c.wrap(sample);
                    ADD_FAILURE() << "accepted";
                } catch (const fw::TypeMismatchException& e) {
                    const std::string message = e.Message();
                    EXPECT_NE(message.find(" has ID " + sampleType + " but " + c.name + " was expected."),
                              std::string::npos)
                        << message;
                }
            }
            EXPECT_EQ(cftest::RetainCount(sample), before);
        }
        // A nil reference is not type-checked: wrapping succeeds and the wrapper answers TypeID 0.
        EXPECT_EQ(c.wrap(nullptr), 0u) << "nil passes unchecked";
    }
    ::CFRelease(date);
}

}  // namespace
