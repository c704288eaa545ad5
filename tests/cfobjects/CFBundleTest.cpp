#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"

namespace {

using CoreFoundation::CFBundle;
using CoreFoundation::CFType;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::OwnedString;
using cftest::RetainCount;

// Reaches the class's internal factory.
struct BundleFactory : CFBundle {
    using CFBundle::NewCFBundle;
};

class CFBundleTest : public CFObjectsTest {};

TEST_F(CFBundleTest, FromIdentifierWrapsOnlyKnownBundles) {
    struct Case {
        const char* identifier;
        bool known;
    };
    const std::vector<Case> cases = {
        {"", false},
        {"com.example.nothing", false},
        {"com.apple.CoreFoundation", true},
        {"com.apple.Carbon", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto bundle = CFBundle::NewCFBundleFromID(c.identifier);
        ASSERT_EQ(bundle != nullptr, c.known);
        if (!c.known) continue;
        const CFBundleRef platform = cftest::SystemBundle(c.identifier);
        EXPECT_EQ(bundle->Handle(), platform);
        EXPECT_EQ(bundle->TypeID(), ::CFBundleGetTypeID());
        const CFIndex held = RetainCount(platform);
        bundle.reset();
        EXPECT_EQ(RetainCount(platform), held - 1) << "the wrapper gives its own retain back";
    }
}

TEST_F(CFBundleTest, InternalFactoryGivesNilForNilAndChecksTheType) {
    for (bool owns : {false, true}) {
        EXPECT_EQ(BundleFactory::NewCFBundle(nullptr, HasOwnership(owns)), nullptr);
    }
    OwnedString text("not a bundle");
    EXPECT_THROW(BundleFactory::NewCFBundle(text.get(), HasOwnership(false)), fw::TypeMismatchException);
    EXPECT_EQ(RetainCount(text.get()), 1);
}

TEST_F(CFBundleTest, ConstructionWithoutArgumentsWrapsTheMainBundle) {
    const CFBundleRef main = ::CFBundleGetMainBundle();
    const CFIndex before = RetainCount(main);
    {
        auto bundle = CFType::New<CFBundle>();
        EXPECT_EQ(bundle->Handle(), main);
        EXPECT_EQ(RetainCount(main), before + 1);
    }
    EXPECT_EQ(RetainCount(main), before);
}

TEST_F(CFBundleTest, SymbolLookupsOnTheSystemBundles) {
    for (const char* identifier : {"com.apple.CoreFoundation", "com.apple.Carbon"}) {
        SCOPED_TRACE(identifier);
        auto bundle = CFBundle::NewCFBundleFromID(identifier);
        ASSERT_NE(bundle, nullptr);

        void* address = bundle->DataPointerNotRetained("kCFAllocatorNull");
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(*static_cast<const CFAllocatorRef*>(address), ::kCFAllocatorNull);
        EXPECT_EQ(bundle->DataPointerNotRetained("kCFNoSuchConstant"), nullptr);

        EXPECT_NE(bundle->FunctionPointerForName("CFRetain"), nullptr);
        EXPECT_EQ(bundle->FunctionPointerForName("CFNoSuchFunction"), nullptr);
    }
}

TEST_F(CFBundleTest, StringPointerRetainedHandsOutOnlyStrings) {
    struct Case {
        const char* symbol;
        CFStringRef expected;  // nil: the empty string, nothing retained
    };
    const std::vector<Case> cases = {
        {"kCFStreamPropertyDataWritten", ::kCFStreamPropertyDataWritten},
        {"kCFBooleanTrue", nullptr},         // an object, but not a string
        {"kCFNull", nullptr},                // likewise
        {"kCFTypeArrayCallBacks", nullptr},  // a structure whose first field is zero
        {"kCFTypeDictionaryKeyCallBacks", nullptr},
        // Numbers, whose bits are no object address: never followed.
        {"kCFAbsoluteTimeIntervalSince1904", nullptr},
        {"kCFAbsoluteTimeIntervalSince1970", nullptr},
        {"kCFNoSuchConstant", nullptr},
        {"", nullptr},
    };
    for (const char* identifier : {"com.apple.CoreFoundation", "com.apple.Carbon"}) {
        auto bundle = CFBundle::NewCFBundleFromID(identifier);
        ASSERT_NE(bundle, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.symbol << " in " << identifier);
            ::TVCFResetCallCounts();
            CFStringRef value = bundle->StringPointerRetained(c.symbol);
            ASSERT_NE(value, nullptr);
            if (c.expected) {
                EXPECT_EQ(value, c.expected);
                EXPECT_EQ(::TVCFCallCount("CFRetain"), 1);
            } else {
                EXPECT_EQ(::CFGetTypeID(value), ::CFStringGetTypeID());
                EXPECT_EQ(::CFStringGetLength(value), 0);
                EXPECT_EQ(::TVCFCallCount("CFRetain"), 0);
            }
            ::CFRelease(value);
        }
    }
    EXPECT_EQ(::kCFAbsoluteTimeIntervalSince1904, 3061152000.0) << "the number itself is untouched";
}

TEST_F(CFBundleTest, LookupsOnAWrapperWithoutReferenceAnswerWithoutThePlatform) {
    auto empty = CFType::New<CFBundle>(CFTypeRef(nullptr), HasOwnership(false));
    ::TVCFResetCallCounts();
    EXPECT_EQ(empty->DataPointerNotRetained("kCFAllocatorNull"), nullptr);
    EXPECT_EQ(empty->FunctionPointerForName("CFRetain"), nullptr);
    CFStringRef value = empty->StringPointerRetained("kCFStreamPropertyDataWritten");
    EXPECT_EQ(Calls({"CFBundleGetDataPointerForName", "CFBundleGetFunctionPointerForName", "CFRetain",
                     "CFGetTypeID", "CFStringCreateWithBytes"}),
              0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(::CFStringGetLength(value), 0);
    ::CFRelease(value);
}

TEST_F(CFBundleTest, ClassIDIsAskedOncePerRun) {
    const std::uint64_t first = CFBundle::ClassID();
    ::TVCFResetCallCounts();
    EXPECT_EQ(CFBundle::ClassID(), first);
    EXPECT_EQ(CFBundle::NewCFBundleFromID("com.apple.Carbon")->TypeID(), first);
    EXPECT_EQ(::TVCFCallCount("CFBundleGetTypeID"), 0);
}

TEST_F(CFBundleTest, WrappersOfOneBundleAreIndependent) {
    auto first = CFBundle::NewCFBundleFromID("com.apple.CoreFoundation");
    auto second = CFBundle::NewCFBundleFromID("com.apple.CoreFoundation");
    ASSERT_TRUE(first && second);
    const CFIndex both = second->RefCount();
    first.reset();
    EXPECT_EQ(second->RefCount(), both - 1);
    EXPECT_NE(second->DataPointerNotRetained("kCFAllocatorNull"), nullptr);
}

}  // namespace
