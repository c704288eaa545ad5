// Property lists nested as deep as the readers and writers accept, read and
// written on a thread with a small stack, as worker threads have: every
// level fits, and one level more is refused as on any thread.
#include "PropertyListSupport.h"
#include "SmallStackThread.h"

#include <string>

namespace {

using namespace plisttest;

constexpr int kDeepest = 512;

// 256 KB, a common stack size of worker threads. The sanitizer build's
// frames are several times larger: it is given more, still far less than
// a main thread's.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSmallStack = 1024 * 1024;
#else
constexpr size_t kSmallStack = 256 * 1024;
#endif

// What each level is: arrays, dictionaries (the value of key "k"), or the
// two in turn, an array outermost.
enum class Nesting { Arrays, Dictionaries, Mixed };

bool isArray(Nesting nesting, int level) {
    return nesting == Nesting::Arrays || (nesting == Nesting::Mixed && level % 2 == 0);
}

// A value `depth` levels deep around the string "leaf"; level 0 is the
// outermost.
CFOwned<CFTypeRef> nested(Nesting nesting, int depth) {
    CFOwned<CFTypeRef> value(CFRetain(CFSTR("leaf")));
    for (int level = depth - 1; level >= 0; --level) {
        if (isArray(nesting, level)) {
            value.reset(array({value.get()}).release());
        } else {
            value.reset(dictionary({{CFSTR("k"), value.get()}}).release());
        }
    }
    return value;
}

// The same value as a list written by hand (so that a list deeper than
// the writers write can be read).
std::string handWritten(Nesting nesting, int depth, CFPropertyListFormat format) {
    if (format == kCFPropertyListXMLFormat_v1_0) {
        std::string body;
        for (int level = 0; level < depth; ++level) body += isArray(nesting, level) ? "<array>" : "<dict><key>k</key>";
        body += "<string>leaf</string>";
        for (int level = depth - 1; level >= 0; --level) body += isArray(nesting, level) ? "</array>" : "</dict>";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
    }
    // Objects 0 .. depth-1 are the levels, each referring to the next;
    // then the leaf and the key.
    const uint64_t leaf = static_cast<uint64_t>(depth), key = leaf + 1;
    std::vector<std::string> objects;
    for (int level = 0; level < depth; ++level) {
        const uint64_t next = static_cast<uint64_t>(level + 1);
        objects.push_back(isArray(nesting, level) ? "\xA1" + bigEndian(next, 2)
                                                  : "\xD1" + bigEndian(key, 2) + bigEndian(next, 2));
    }
    objects.push_back("\x54leaf");
    objects.push_back("\x51k");
    return binaryList(objects, 2);
}

struct DepthCase {
    const char* name;
    Nesting nesting;
    CFPropertyListFormat format;
};

class PropertyListDepthTest : public CFTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(PropertyListDepthTest, TheDeepestListIsReadAndWrittenOnASmallStack) {
    const DepthCase& c = GetParam();
    const CFOwned<CFTypeRef> deepest = nested(c.nesting, kDeepest);
    const std::string handMade = handWritten(c.nesting, kDeepest, c.format);
    std::string written, writeError, readError, handError;
    CFOwned<CFPropertyListRef> readBack, readHandMade;
    ASSERT_TRUE(runOnThread(kSmallStack, [&] {
        written = writeList(deepest.get(), c.format, &writeError);
        readBack = readList(written, 0, &readError);
        readHandMade = readList(handMade, 0, &handError);
    })) << "no thread with that stack";
    ASSERT_FALSE(written.empty()) << writeError;
    ASSERT_NE(readBack, nullptr) << readError;
    EXPECT_TRUE(CFEqual(readBack.get(), deepest.get()));
    ASSERT_NE(readHandMade, nullptr) << handError;
    EXPECT_TRUE(CFEqual(readHandMade.get(), deepest.get()));
}

TEST_P(PropertyListDepthTest, OneLevelMoreIsRefusedOnASmallStack) {
    const DepthCase& c = GetParam();
    const CFOwned<CFTypeRef> tooDeep = nested(c.nesting, kDeepest + 1);
    const std::string handMade = handWritten(c.nesting, kDeepest + 1, c.format);
    std::string written, writeError, readError;
    CFOwned<CFPropertyListRef> read;
    ASSERT_TRUE(runOnThread(kSmallStack, [&] {
        written = writeList(tooDeep.get(), c.format, &writeError);
        read = readList(handMade, 0, &readError);
    })) << "no thread with that stack";
    EXPECT_TRUE(written.empty());
    EXPECT_NE(writeError.find("containers are nested more than 512 deep"), std::string::npos) << writeError;
    EXPECT_EQ(read, nullptr);
    EXPECT_NE(readError.find("containers are nested more than 512 deep"), std::string::npos) << readError;
}

INSTANTIATE_TEST_SUITE_P(
    Nestings, PropertyListDepthTest,
    ::testing::Values(DepthCase{"binary_arrays", Nesting::Arrays, kCFPropertyListBinaryFormat_v1_0},
                      DepthCase{"binary_dictionaries", Nesting::Dictionaries, kCFPropertyListBinaryFormat_v1_0},
                      DepthCase{"binary_mixed", Nesting::Mixed, kCFPropertyListBinaryFormat_v1_0},
                      DepthCase{"xml_arrays", Nesting::Arrays, kCFPropertyListXMLFormat_v1_0},
                      DepthCase{"xml_dictionaries", Nesting::Dictionaries, kCFPropertyListXMLFormat_v1_0},
                      DepthCase{"xml_mixed", Nesting::Mixed, kCFPropertyListXMLFormat_v1_0}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

}  // namespace
