// Data: creation copies, reading, the editing functions and the rule that
// only mutable data changes.
#include "CFTestSupport.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using DataTest = CFTest;

// Views the text's storage as bytes; the pointer is valid only while the string lives and is
// unchanged.
const UInt8* bytesOf(const std::string& text) {
    return reinterpret_cast<const UInt8*>(text.data());
}

CFOwned<CFDataRef> makeData(const std::string& bytes) {
    return CFOwned<CFDataRef>(CFDataCreate(nullptr, bytesOf(bytes), static_cast<CFIndex>(bytes.size())));
}

// Starts empty and appends, so the initial bytes count against `capacity`. Capacity 0 leaves
// growth unbounded, as the edit tests below rely on.
CFOwned<CFMutableDataRef> makeMutable(const std::string& bytes, CFIndex capacity = 0) {
    CFOwned<CFMutableDataRef> data(CFDataCreateMutable(nullptr, capacity));
    CFDataAppendBytes(data.get(), bytesOf(bytes), static_cast<CFIndex>(bytes.size()));
    return data;
}

// The data's bytes, read through CFDataGetBytes.
std::string contents(CFDataRef data) {
    // Sizes the buffer from the length, then copies the whole range; empty data yields an empty
    // string.
    std::string bytes(static_cast<size_t>(CFDataGetLength(data)), '\0');
    CFDataGetBytes(data, CFRangeMake(0, CFDataGetLength(data)), reinterpret_cast<UInt8*>(bytes.data()));
    return bytes;
}

TEST_F(DataTest, CreationCopiesTheBytes) {
    std::string source = "abc";
    CFOwned<CFDataRef> data = makeData(source);
    ASSERT_NE(data, nullptr);
    // Changing the source after creation must not reach the data, which keeps bytes of its own at
    // another address.
    source[0] = 'X';
    EXPECT_EQ(contents(data.get()), "abc");
    EXPECT_NE(CFDataGetBytePtr(data.get()), bytesOf(source));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())), 3), "abc");
}

TEST_F(DataTest, CreationArguments) {
    struct Case {
        const char* name;
        const UInt8* bytes;
        CFIndex length;
        CFAllocatorRef allocator;
        bool made;
    };
    const UInt8 three[] = {1, 2, 3};
    const std::vector<Case> cases = {
        {"bytes", three, 3, nullptr, true},
        {"no bytes, length 0", nullptr, 0, nullptr, true},
        {"some bytes, length 0", three, 0, nullptr, true},
        {"no bytes, positive length", nullptr, 3, nullptr, false},
        {"negative length", three, -1, nullptr, false},
        {"null allocator", three, 3, kCFAllocatorNull, false},
    };
    // Each case either makes nothing, or makes data whose length equals the requested one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFDataRef> data(CFDataCreate(c.allocator, c.bytes, c.length));
        EXPECT_EQ(data != nullptr, c.made);
        if (!data) continue;
        EXPECT_EQ(CFDataGetLength(data.get()), c.length);
        // Even zero-length data must hand out a non-null byte pointer.
        EXPECT_NE(CFDataGetBytePtr(data.get()), nullptr) << "an address also for empty data";
    }
    // A negative capacity and the null allocator refuse mutable data as well.
    EXPECT_EQ(CFDataCreateMutable(nullptr, -1), nullptr);
    EXPECT_EQ(CFDataCreateMutable(kCFAllocatorNull, 0), nullptr);
}

TEST_F(DataTest, BothKindsShareOneTypeNamedCFData) {
    CFOwned<CFDataRef> data = makeData("a");
    CFOwned<CFMutableDataRef> mutableData(CFDataCreateMutable(nullptr, 0));
    EXPECT_EQ(CFGetTypeID(data.get()), CFDataGetTypeID());
    EXPECT_EQ(CFGetTypeID(mutableData.get()), CFDataGetTypeID());
    CFOwned<CFStringRef> name(CFCopyTypeIDDescription(CFDataGetTypeID()));
    EXPECT_EQ(utf8Of(name.get()), "CFData");
    EXPECT_STREQ(TVCFEditRefusal(data.get()), "immutable");
    EXPECT_EQ(TVCFEditRefusal(mutableData.get()), nullptr);
}

TEST_F(DataTest, GetBytesCopiesARangeWithinTheDataAndNothingElse) {
    CFOwned<CFDataRef> data = makeData("abcdef");
    struct Case {
        CFIndex location, length;
        const char* expected;  // what lands in a buffer of dots
    };
    // A range copies only if it lies wholly inside the 6 bytes. {5, 2} ends at 7, and {1, max}
    // overflows its end, so both leave every dot. Empty ranges, even at 6, copy nothing. Negative
    // parts also copy nothing.
    const std::vector<Case> cases = {
        {0, 6, "abcdef"}, {2, 3, "cde..."}, {6, 0, "......"}, {0, 0, "......"},
        {5, 2, "......"}, {-1, 2, "......"}, {1, -1, "......"}, {7, 0, "......"},
        {1, std::numeric_limits<CFIndex>::max(), "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.location << ", " << c.length);
        std::string buffer(6, '.');
        CFDataGetBytes(data.get(), CFRangeMake(c.location, c.length), reinterpret_cast<UInt8*>(buffer.data()));
        EXPECT_EQ(buffer, c.expected);
    }
    CFDataGetBytes(data.get(), CFRangeMake(0, 6), nullptr);  // no buffer: nothing happens
}

struct EditCase {
    const char* name;
    std::function<void(CFMutableDataRef)> edit;
    std::string expected;  // from "abc"
};

std::vector<EditCase> editCases() {
    // Aliases CFRangeMake so the lambdas can capture it by copy with [=].
    const auto range = CFRangeMake;
    return {
        {"append", [](CFMutableDataRef d) { CFDataAppendBytes(d, bytesOf("de"), 2); }, "abcde"},
        {"append nothing", [](CFMutableDataRef d) { CFDataAppendBytes(d, bytesOf("de"), 0); }, "abc"},
        {"append zero bytes", [](CFMutableDataRef d) { CFDataAppendBytes(d, bytesOf(std::string(2, '\0')), 2); },
         std::string("abc\0\0", 5)},
        {"append from nowhere", [](CFMutableDataRef d) { CFDataAppendBytes(d, nullptr, 2); }, "abc"},
        {"append a negative count", [](CFMutableDataRef d) { CFDataAppendBytes(d, bytesOf("de"), -1); }, "abc"},
        {"delete the middle", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(1, 1)); }, "ac"},
        {"delete all", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(0, 3)); }, ""},
        {"delete nothing", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(1, 0)); }, "abc"},
        {"delete past the end", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(2, 2)); }, "abc"},
        {"delete before the start", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(-1, 2)); }, "abc"},
        {"delete a negative length", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(2, -1)); }, "abc"},
        {"delete at the end", [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(3, 0)); }, "abc"},
        {"delete with an overflowing end",
         [=](CFMutableDataRef d) { CFDataDeleteBytes(d, range(1, std::numeric_limits<CFIndex>::max())); }, "abc"},
        {"replace growing", [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(0, 1), bytesOf("XY"), 2); },
         "XYbc"},
        {"replace shrinking", [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(0, 2), bytesOf("X"), 1); },
         "Xc"},
        {"replace same size", [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(1, 2), bytesOf("XY"), 2); },
         "aXY"},
        {"replace nothing (an insertion)",
         [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(3, 0), bytesOf("XY"), 2); }, "abcXY"},
        {"replace by no bytes", [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(0, 2), nullptr, 0); }, "c"},
        {"replace from nowhere", [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(0, 2), nullptr, 1); },
         "abc"},
        {"replace a negative count",
         [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(0, 1), bytesOf("X"), -1); }, "abc"},
        {"replace past the end", [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(2, 2), bytesOf("X"), 1); },
         "abc"},
        {"replace before the start",
         [=](CFMutableDataRef d) { CFDataReplaceBytes(d, range(-1, 1), bytesOf("X"), 1); }, "abc"},
    };
}

// Each edit starts from fresh "abc" data, so no case sees another's result.
TEST_F(DataTest, EditsOfMutableData) {
    for (const EditCase& c : editCases()) {
        SCOPED_TRACE(c.name);
        CFOwned<CFMutableDataRef> data = makeMutable("abc");
        c.edit(data.get());
        EXPECT_EQ(contents(data.get()), c.expected);
    }
}

// Every edit, the refused ones included, must leave immutable data and a string unchanged and must
// survive a null target.
TEST_F(DataTest, EditsOfAnythingButMutableDataChangeNothing) {
    CFOwned<CFDataRef> data = makeData("abc");
    CFOwned<CFStringRef> string = makeString("abc");
    for (const EditCase& c : editCases()) {
        SCOPED_TRACE(c.name);
        c.edit(const_cast<CFMutableDataRef>(data.get()));
        EXPECT_EQ(contents(data.get()), "abc");
        // CFStringRef and CFMutableDataRef are unrelated pointer types, so the string goes through
        // a const void* to reach the edit.
        c.edit(static_cast<CFMutableDataRef>(const_cast<void*>(static_cast<const void*>(string.get()))));
        c.edit(nullptr);
    }
    EXPECT_EQ(utf8Of(string.get()), "abc");
}

TEST_F(DataTest, NewBytesMayComeFromTheDataItself) {
    // Enough bytes that appending them to themselves moves the storage.
    std::string expected = "0123456789abcdef";
    CFOwned<CFMutableDataRef> data = makeMutable(expected);
    // Six doublings of 16 bytes give 1024. Each append reads from the very storage it grows, and
    // `expected` doubles in step.
    for (int i = 0; i < 6; ++i) {
        CFDataAppendBytes(data.get(), CFDataGetBytePtr(data.get()), CFDataGetLength(data.get()));
        expected += expected;
    }
    EXPECT_EQ(contents(data.get()), expected);

    CFOwned<CFMutableDataRef> small = makeMutable("abcdef");
    const UInt8* own = CFDataGetBytePtr(small.get());
    // Removing 'a' from "abcdef" leaves "bcdef", and the four source bytes "cdef" go in front,
    // giving "cdefbcdef". The source must be read before the storage shifts.
    CFDataReplaceBytes(small.get(), CFRangeMake(0, 1), own + 2, 4);  // grows
    EXPECT_EQ(contents(small.get()), "cdefbcdef");
    // The pointer is fetched again because growing may have moved the storage.
    own = CFDataGetBytePtr(small.get());
    // Range 3..9 of "cdefbcdef" gives way to its own first two bytes "cd", giving "cdecd".
    CFDataReplaceBytes(small.get(), CFRangeMake(3, 6), own, 2);  // shrinks
    EXPECT_EQ(contents(small.get()), "cdecd");
}

TEST_F(DataTest, CapacityLimitsGrowth) {
    // With capacity 4, "abc" plus "de" would be 5 bytes, so the whole append is refused rather
    // than cut. Replacing one byte with three also reaches 5, while appending "d" reaches exactly
    // 4.
    CFOwned<CFMutableDataRef> data = makeMutable("abc", 4);
    CFDataAppendBytes(data.get(), bytesOf("de"), 2);
    EXPECT_EQ(contents(data.get()), "abc") << "past the capacity";
    CFDataReplaceBytes(data.get(), CFRangeMake(0, 1), bytesOf("XYZ"), 3);
    EXPECT_EQ(contents(data.get()), "abc") << "past the capacity";
    CFDataAppendBytes(data.get(), bytesOf("d"), 1);
    EXPECT_EQ(contents(data.get()), "abcd");

    CFOwned<CFDataRef> source = makeData("abc");
    // A mutable copy needs a capacity of 0 or at least the source's length (3 here), and a
    // non-null source.
    EXPECT_EQ(CFDataCreateMutableCopy(nullptr, 2, source.get()), nullptr) << "smaller than the source";
    EXPECT_EQ(CFDataCreateMutableCopy(nullptr, -1, source.get()), nullptr);
    EXPECT_EQ(CFDataCreateMutableCopy(nullptr, 0, nullptr), nullptr);
    CFOwned<CFMutableDataRef> exact(CFDataCreateMutableCopy(nullptr, 3, source.get()));
    ASSERT_NE(exact, nullptr);
    // A copy made at exactly the source's length is already full, so even one more byte is
    // refused.
    CFDataAppendBytes(exact.get(), bytesOf("d"), 1);
    EXPECT_EQ(contents(exact.get()), "abc");
}

TEST_F(DataTest, MutableCopiesAreIndependentBothWays) {
    CFOwned<CFMutableDataRef> original = makeMutable("abc");
    CFOwned<CFMutableDataRef> copy(CFDataCreateMutableCopy(nullptr, 0, original.get()));
    ASSERT_NE(copy, nullptr);
    // The copy starts equal to the original; the edits below then go separately to each side.
    EXPECT_TRUE(CFEqual(copy.get(), original.get()));
    CFDataAppendBytes(copy.get(), bytesOf("d"), 1);
    CFDataDeleteBytes(original.get(), CFRangeMake(0, 1));
    EXPECT_EQ(contents(copy.get()), "abcd");
    EXPECT_EQ(contents(original.get()), "bc");

    // A mutable copy of immutable data can grow while the source keeps its bytes.
    CFOwned<CFDataRef> immutable = makeData("xyz");
    CFOwned<CFMutableDataRef> fromImmutable(CFDataCreateMutableCopy(nullptr, 0, immutable.get()));
    CFDataAppendBytes(fromImmutable.get(), bytesOf("!"), 1);
    EXPECT_EQ(contents(immutable.get()), "xyz");
    EXPECT_EQ(contents(fromImmutable.get()), "xyz!");
}

}  // namespace
