// Releasing values nested far deeper than any reader accepts: the last
// release frees every level without a call per level, on the main thread and
// on a thread with a small stack, and the callbacks of the collections are
// called in a sensible order.
#include "CFTestSupport.h"
#include "SmallStackThread.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// What each level of a nested value is (URLs: each relative to the one
// below it).
enum class Nesting { Arrays, Dictionaries, ArraysAndDictionaries, ErrorsAndArrays, URLs };

// One level of a nested value, holding the one below it as its only value.
CFTypeRef wrap(Nesting nesting, size_t level, CFTypeRef inner) {
    if (nesting == Nesting::URLs) return CFURLCreateWithString(nullptr, CFSTR("a/"), static_cast<CFURLRef>(inner));
    const bool array = nesting == Nesting::Arrays ||
                       ((nesting == Nesting::ArraysAndDictionaries || nesting == Nesting::ErrorsAndArrays) &&
                        level % 2 == 0);
    if (array) {
        CFMutableArrayRef outer = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        CFArrayAppendValue(outer, inner);
        return outer;
    }
    if (nesting == Nesting::ErrorsAndArrays) {
        const void* key = CFSTR("inner");
        return CFErrorCreateWithUserInfoKeysAndValues(nullptr, kCFErrorDomainPOSIX, 1, &key, &inner, 1);
    }
    CFMutableDictionaryRef outer =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(outer, CFSTR("inner"), inner);
    return outer;
}

// A value `depth` levels deep around one number (or absolute URL), owned by
// the caller.
CFTypeRef makeNested(Nesting nesting, size_t depth) {
    const int number = 7;
    CFTypeRef value = nullptr;
    if (nesting == Nesting::URLs) {
        value = CFURLCreateWithString(nullptr, CFSTR("http://example.com/"), nullptr);
    } else {
        value = CFNumberCreate(nullptr, kCFNumberIntType, &number);
    }
    for (size_t level = 0; level < depth && value; ++level) {
        CFTypeRef outer = wrap(nesting, level, value);
        CFRelease(value);
        value = outer;
    }
    return value;
}

struct DeepCase {
    const char* name;
    Nesting nesting;
    size_t depth;
    // 0: the test's own (main) thread.
    size_t stackBytes;
};

// The deepest values are made smaller in the sanitizer build, whose larger
// frames and slower calls would make them take long for nothing: a release
// with a call per level overflows the stack there well before these depths.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMainThreadDepth = 300'000;
#else
constexpr size_t kMainThreadDepth = 1'000'000;
#endif
constexpr size_t kSmallStackDepth = 100'000;
constexpr size_t kSmallStack = 256 * 1024;

class DeepReleaseTest : public CFTest, public ::testing::WithParamInterface<DeepCase> {};

TEST_P(DeepReleaseTest, LastReleaseFreesEveryLevel) {
    const DeepCase& c = GetParam();
    const CFIndex before = TVCFLiveObjectCount(0);
    CFIndex made = 0;
    CFIndex left = 0;
    const auto makeAndRelease = [&] {
        CFTypeRef value = makeNested(c.nesting, c.depth);
        if (!value) return;
        made = TVCFLiveObjectCount(0) - before;
        CFRelease(value);
        left = TVCFLiveObjectCount(0) - before;
    };
    if (c.stackBytes == 0) {
        makeAndRelease();
    } else {
        ASSERT_TRUE(runOnThread(c.stackBytes, makeAndRelease)) << "no thread with that stack";
    }
    // A URL keeps its text as a string object of its own.
    const CFIndex perLevel = c.nesting == Nesting::URLs ? 2 : 1;
    EXPECT_EQ(made, perLevel * (static_cast<CFIndex>(c.depth) + 1)) << "objects of each level and the leaf";
    EXPECT_EQ(left, 0) << "objects left after the last release";
}

INSTANTIATE_TEST_SUITE_P(
    Nestings, DeepReleaseTest,
    ::testing::Values(DeepCase{"arrays_main_thread", Nesting::Arrays, kMainThreadDepth, 0},
                      DeepCase{"dictionaries_main_thread", Nesting::Dictionaries, kMainThreadDepth, 0},
                      DeepCase{"mixed_main_thread", Nesting::ArraysAndDictionaries, kMainThreadDepth, 0},
                      DeepCase{"arrays_small_stack", Nesting::Arrays, kSmallStackDepth, kSmallStack},
                      DeepCase{"dictionaries_small_stack", Nesting::Dictionaries, kSmallStackDepth, kSmallStack},
                      DeepCase{"mixed_small_stack", Nesting::ArraysAndDictionaries, kSmallStackDepth, kSmallStack},
                      DeepCase{"errors_small_stack", Nesting::ErrorsAndArrays, kSmallStackDepth, kSmallStack},
                      DeepCase{"urls_small_stack", Nesting::URLs, kSmallStackDepth, kSmallStack}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// Collection callbacks that write down each release, as "<name>:<value>",
// and release the value as an object.
struct ReleaseLog {
    static inline std::vector<std::string>* lines = nullptr;
    static inline const std::vector<std::pair<CFTypeRef, std::string>>* names = nullptr;

    static std::string nameOf(const void* value) {
        for (const auto& [object, name] : *names) {
            if (object == value) return name;
        }
        return "?";
    }
    static void release(CFAllocatorRef, const void* value) {
        lines->push_back(nameOf(value));
        CFRelease(value);
    }
};

using DeepReleaseOrderTest = CFTest;

TEST_F(DeepReleaseOrderTest, CollectionsReleaseTheirValuesInOrderBeforeTheValuesReleaseTheirs) {
    CFArrayCallBacks callBacks = kCFTypeArrayCallBacks;
    callBacks.release = ReleaseLog::release;
    std::vector<std::string> lines;
    std::vector<std::pair<CFTypeRef, std::string>> names;
    ReleaseLog::lines = &lines;
    ReleaseLog::names = &names;

    // outer = [a = [a0, a1], b = [b0], c = "c"], each array with the logging
    // callbacks and holding the only retain of its values.
    const auto array = [&](std::vector<CFTypeRef> values) {
        CFArrayRef made =
            CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), &callBacks);
        for (CFTypeRef value : values) CFRelease(value);
        return made;
    };
    const auto string = [&](const char* name) {
        CFStringRef s = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
        names.emplace_back(s, name);
        return s;
    };
    CFArrayRef a = array({string("a0"), string("a1")});
    names.emplace_back(a, "a");
    CFArrayRef b = array({string("b0")});
    names.emplace_back(b, "b");
    CFArrayRef outer = array({a, b, string("c")});
    CFRelease(outer);

    const std::vector<std::string> expected = {"a", "b", "c", "a0", "a1", "b0"};
    EXPECT_EQ(lines, expected);
    ReleaseLog::lines = nullptr;
    ReleaseLog::names = nullptr;
}

TEST_F(DeepReleaseOrderTest, ReleaseOfAFreedValueInsideAFinalizeStopsNamingTheFunction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An array whose release callback releases each value twice: the second
    // release comes while the array is being finalized, after the first
    // freed the value.
    static constexpr auto twice = [](CFAllocatorRef, const void* value) {
        CFRelease(value);
        CFRelease(value);
    };
    EXPECT_DEATH(
        {
            CFArrayCallBacks callBacks = kCFTypeArrayCallBacks;
            callBacks.release = twice;
            CFStringRef s = CFStringCreateWithCString(nullptr, "released twice", kCFStringEncodingUTF8);
            CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(&s), 1, &callBacks);
            CFRelease(s);
            CFRelease(array);
        },
        "CFRelease called with .* not a live object");
}

}  // namespace
