#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/AvailabilityCheck.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/ClassLevelState.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/system/CFBundle.h"

namespace {

using CoreFoundation::AvailabilityCheck;
using CoreFoundation::CFType;
using CoreFoundation::ClassCache;
using CoreFoundation::ClassLevelState;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::StringWrapper;

using StringPtr = std::shared_ptr<StringWrapper>;

// A class-level cache of an exported constant, as the value classes keep
// theirs: a shared wrapper of the string stored at the name.
int gConstantFetches = 0;

StringPtr StreamDataWrittenKey() {
    static ClassCache<StringPtr> cache;
    return cache.Get([] {
        ++gConstantFetches;
        return CFType::New<StringWrapper>(CoreFoundation::CFConstant("kCFStreamPropertyDataWritten"),
                                          HasOwnership(true));
    });
}

// A cache of a wrapper over an object made for it, which a reset lets go.
StringPtr MadeString() {
    static ClassCache<StringPtr> cache;
    return cache.Get([] {
        return CFType::New<StringWrapper>(::CFStringCreateWithCString(nullptr, "cached", kCFStringEncodingUTF8),
                                          HasOwnership(true));
    });
}

// A cache whose fetch resolves a function by name.
int gHashFetches = 0;

std::uint64_t HashOfEmptyString() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] {
        ++gHashFetches;
        return CoreFoundation::Resolve<CoreFoundation::ByName::CFHash>()(CFSTR(""));
    });
}

// An availability answer kept for the run, like the layer's own two.
AvailabilityCheck& RetainAvailability() {
    static AvailabilityCheck check("CFRetain");
    return check;
}

class ClassLevelStateTest : public CFObjectsTest {
protected:
    void SetUp() override {
        CFObjectsTest::SetUp();
        gConstantFetches = 0;
        gHashFetches = 0;
    }
};

TEST_F(ClassLevelStateTest, MissingAndFoundConstantInOneRun) {
    fw::FunctionLoader::Hide("kCFStreamPropertyDataWritten");
    EXPECT_EQ(::CFStringGetLength(static_cast<CFStringRef>(StreamDataWrittenKey()->Handle())), 0)
        << "a hidden constant reads as the empty string";
    fw::FunctionLoader::UnhideAll();
    EXPECT_EQ(::CFStringGetLength(static_cast<CFStringRef>(StreamDataWrittenKey()->Handle())), 0)
        << "kept for the run";
    EXPECT_EQ(gConstantFetches, 1);

    ClassLevelState::ResetAllForTests();
    EXPECT_EQ(StreamDataWrittenKey()->Handle(), ::kCFStreamPropertyDataWritten);
    EXPECT_EQ(StreamDataWrittenKey(), StreamDataWrittenKey()) << "one shared wrapper";
    EXPECT_EQ(gConstantFetches, 2);
}

TEST_F(ClassLevelStateTest, ResetLetsACachedWrapperGo) {
    const CFIndex strings = ::TVCFLiveObjectCount(::CFStringGetTypeID());
    const CFStringRef first = static_cast<CFStringRef>(MadeString()->Handle());
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), strings + 1);
    EXPECT_EQ(MadeString()->Handle(), first);

    ClassLevelState::ResetAllForTests();
    EXPECT_EQ(::TVCFLiveObjectCount(::CFStringGetTypeID()), strings) << "its retain was given back";
    EXPECT_EQ(cftest::Utf8(static_cast<CFStringRef>(MadeString()->Handle())), "cached") << "fetched again";
}

TEST_F(ClassLevelStateTest, FailedFetchIsNotTriedAgainUntilAReset) {
    fw::FunctionLoader::Hide("CFHash");
    EXPECT_THROW(HashOfEmptyString(), fw::FunctionNotFoundException);
    fw::FunctionLoader::UnhideAll();
    EXPECT_EQ(HashOfEmptyString(), 0u) << "the cache stays empty for the run";
    EXPECT_EQ(gHashFetches, 1);

    ClassLevelState::ResetAllForTests();
    EXPECT_EQ(HashOfEmptyString(), ::CFHash(CFSTR("")));
    EXPECT_EQ(gHashFetches, 2);
}

TEST_F(ClassLevelStateTest, AvailabilityIsAskedAgainAfterAReset) {
    struct Step {
        const char* name;
        bool hidden;
        bool resetFirst;
        bool answer;
        std::int64_t queries;  // existence queries so far
    };
    const std::vector<Step> steps = {
        {"hidden: missing", true, false, false, 1},
        {"shown again: the kept answer", false, false, false, 1},
        {"after a reset: found", false, true, true, 2},
        {"hidden again: the kept answer", true, false, true, 2},
        {"after another reset: missing", true, true, false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        fw::FunctionLoader::UnhideAll();
        if (step.hidden) fw::FunctionLoader::Hide("CFRetain");
        if (step.resetFirst) {
            ClassLevelState::ResetAllForTests();
            EXPECT_TRUE(RetainAvailability().NeedsCheck());
            EXPECT_FALSE(RetainAvailability().IsAvailableFlag());
        }
        EXPECT_EQ(RetainAvailability().IsAvailable(), step.answer);
        EXPECT_EQ(fw::FunctionLoader::ExistsCount(), step.queries);
    }
}

TEST_F(ClassLevelStateTest, TheLayersOwnStateIsReset) {
    for (AvailabilityCheck* check : {&CoreFoundation::PropertyListWriteAvailability(),
                                     &CoreFoundation::BookmarkDataFromFileAvailability()}) {
        SCOPED_TRACE(check->Function());
        fw::FunctionLoader::ResetCounts();
        check->IsAvailable();
        EXPECT_FALSE(check->NeedsCheck());
        ClassLevelState::ResetAllForTests();
        EXPECT_TRUE(check->NeedsCheck());
        check->IsAvailable();
        EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 2);
    }

    (void)CoreFoundation::CFBundle::ClassID();
    ClassLevelState::ResetAllForTests();
    ::TVCFResetCallCounts();
    EXPECT_EQ(CoreFoundation::CFBundle::ClassID(), ::CFBundleGetTypeID());
    EXPECT_EQ(::TVCFCallCount("CFBundleGetTypeID"), 2) << "the cache asked once, the test once";
}

TEST_F(ClassLevelStateTest, AStateThatGoesAwayLeavesTheList) {
    {
        AvailabilityCheck passing("CFRetain");
        passing.IsAvailable();
    }
    ClassLevelState::ResetAllForTests();  // must not touch the check that went
    SUCCEED();
}

}  // namespace
