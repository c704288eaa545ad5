// Arrays: values held through the callbacks each array was made with,
// indexes checked, immutable arrays left as they are.
#include "CFTestSupport.h"

#include <climits>

#include <functional>
#include <string>
#include <vector>

namespace {

using ArrayTest = CFTest;

// Callbacks that count what the array asks of them; the values are plain
// pointers into `kValues`.
constexpr CFArrayCallBacks kCountingCallBacks = {0, CountingCallBacks::retain, CountingCallBacks::release, nullptr,
                                                  CountingCallBacks::equal};
// The first and last entries hold equal values at different addresses, so value-based equality and
// address identity give different answers.
const int kValues[] = {10, 20, 30, 10};

// Builds an immutable array owned by the caller. The vector is taken by value, so its storage
// stays valid for the whole create call. Object callbacks are the default.
CFOwned<CFArrayRef> arrayOf(std::vector<CFTypeRef> values, const CFArrayCallBacks* callBacks = &kCFTypeArrayCallBacks) {
    return CFOwned<CFArrayRef>(CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()), callBacks));
}

// The two type IDs are fixed numbers, and their descriptions give the class names. The single live
// array count shows that an empty array is still one live object of the array type.
TEST_F(ArrayTest, TypesAreKnownByName) {
    EXPECT_EQ(CFArrayGetTypeID(), 13u);
    EXPECT_EQ(CFDictionaryGetTypeID(), 14u);
    for (auto [id, name] : {std::pair{CFArrayGetTypeID(), "CFArray"}, std::pair{CFDictionaryGetTypeID(), "CFDictionary"}}) {
        CFOwned<CFStringRef> description(CFCopyTypeIDDescription(id));
        EXPECT_EQ(utf8Of(description.get()), name);
    }
    CFOwned<CFArrayRef> array = arrayOf({});
    EXPECT_EQ(CFGetTypeID(array.get()), CFArrayGetTypeID());
    EXPECT_EQ(TVCFLiveObjectCount(CFArrayGetTypeID()), 1);
}

// a is stored twice, so its count goes 1 → 3; b goes 1 → 2. The copy retains each stored value
// again, so a reaches 5. Leaving the scope releases both arrays, and each count returns to 1.
TEST_F(ArrayTest, ObjectCallbacksRetainWhatIsStoredAndReleaseItWithTheArray) {
    CFOwned<CFStringRef> a = makeString("a"), b = makeString("b");
    {
        CFOwned<CFArrayRef> array = arrayOf({a.get(), b.get(), a.get()});
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(CFArrayGetCount(array.get()), 3);
        EXPECT_EQ(CFGetRetainCount(a.get()), 3);
        EXPECT_EQ(CFGetRetainCount(b.get()), 2);
        EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), b.get());
        EXPECT_EQ(CFGetRetainCount(b.get()), 2) << "reading a value hands out no retain";

        CFOwned<CFArrayRef> copy(CFArrayCreateCopy(nullptr, array.get()));
        EXPECT_NE(copy.get(), array.get());
        EXPECT_EQ(CFGetRetainCount(a.get()), 5) << "a copy holds the values through the same callbacks";
    }
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
    EXPECT_EQ(CFGetRetainCount(b.get()), 1);
}

// After the maker's release, the array holds the string's only retain. Resetting the array must
// free it, so the live string count drops from 1 to 0.
TEST_F(ArrayTest, ValuesOutliveWhoeverMadeThem) {
    CFTypeRef made = CFStringCreateWithCString(nullptr, "kept by the array", kCFStringEncodingUTF8);
    CFOwned<CFArrayRef> array = arrayOf({made});
    CFRelease(made);
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array.get(), 0))), "kept by the array");
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), 1);
    array.reset();
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), 0);
}

// Both a NULL callbacks pointer and callbacks with every function NULL store raw pointers. Nothing
// is retained or released, and equality is pointer identity, so two arrays of different equal-text
// strings differ. A copy and a mutable array holding the same pointer compare equal.
TEST_F(ArrayTest, NullCallbacksKeepPlainPointers) {
    CFOwned<CFStringRef> a = makeString("same"), b = makeString("same");
    const CFArrayCallBacks emptyFields = {0, nullptr, nullptr, nullptr, nullptr};
    for (const CFArrayCallBacks* callBacks : {static_cast<const CFArrayCallBacks*>(nullptr), &emptyFields}) {
        SCOPED_TRACE(callBacks ? "callbacks without functions" : "NULL callbacks");
        CFOwned<CFArrayRef> first = arrayOf({a.get()}, callBacks);
        CFOwned<CFArrayRef> second = arrayOf({b.get()}, callBacks);
        CFOwned<CFArrayRef> copy(CFArrayCreateCopy(nullptr, first.get()));
        CFOwned<CFMutableArrayRef> mutableArray(CFArrayCreateMutable(nullptr, 0, callBacks));
        CFArrayAppendValue(mutableArray.get(), a.get());
        EXPECT_EQ(CFGetRetainCount(a.get()), 1) << "nothing is retained";
        EXPECT_FALSE(CFEqual(first.get(), second.get())) << "distinct pointers differ, however equal";
        EXPECT_TRUE(CFEqual(first.get(), copy.get()));
        EXPECT_TRUE(CFEqual(first.get(), mutableArray.get()));
    }
    EXPECT_EQ(CFGetRetainCount(a.get()), 1) << "nothing is released either";

    // Pointers that are no objects at all are stored and handed back as is.
    const void* pointers[] = {&kValues[0], &kValues[1]};
    // The values are ints, not objects, so description must not treat them as objects. The test
    // checks only that the count appears.
    CFOwned<CFArrayRef> pointerArray(CFArrayCreate(nullptr, pointers, 2, nullptr));
    EXPECT_EQ(CFArrayGetValueAtIndex(pointerArray.get(), 1), &kValues[1]);
    CFOwned<CFStringRef> description(CFCopyDescription(pointerArray.get()));
    EXPECT_NE(utf8Of(description.get()).find("count = 2"), std::string::npos);
}

// The caller's structure is wiped right after creation, yet later operations still count, so each
// array copied it. Retains: 2 at creation, 1 for the append and 2 for the copy make 5. The second
// 2-value array brings 7, and the replacing set brings 8. Only the replaced value is released
// before teardown, and teardown must balance releases against retains.
TEST_F(ArrayTest, CallbacksAreCopiedAtCreationAndKeptByCopies) {
    CountingCallBacks::reset();
    CFArrayCallBacks callBacks = kCountingCallBacks;
    const void* values[] = {&kValues[0], &kValues[1]};
    CFOwned<CFArrayRef> array(CFArrayCreate(nullptr, values, 2, &callBacks));
    CFOwned<CFMutableArrayRef> mutableArray(CFArrayCreateMutable(nullptr, 4, &callBacks));
    callBacks = {0, nullptr, nullptr, nullptr, nullptr};  // the arrays keep their own copies
    EXPECT_EQ(CountingCallBacks::retains, 2);

    CFArrayAppendValue(mutableArray.get(), &kValues[2]);
    CFOwned<CFArrayRef> copy(CFArrayCreateCopy(nullptr, array.get()));
    EXPECT_EQ(CountingCallBacks::retains, 5);

    // Equality through the callbacks: 10 at a different address equals 10.
    const void* sameValues[] = {&kValues[3], &kValues[1]};
    CFOwned<CFArrayRef> equalValues(CFArrayCreate(nullptr, sameValues, 2, &kCountingCallBacks));
    // The counting equal callback compares the pointed-to ints, so the 10 at index 3 matches the
    // 10 at index 0. Equal arrays must also hash alike.
    EXPECT_TRUE(CFEqual(array.get(), equalValues.get()));
    EXPECT_TRUE(CFEqual(copy.get(), array.get()));
    EXPECT_EQ(CFHash(array.get()), CFHash(equalValues.get()));

    CFArraySetValueAtIndex(mutableArray.get(), 0, &kValues[1]);
    EXPECT_EQ(CountingCallBacks::retains, 8);
    EXPECT_EQ(CountingCallBacks::releases, 1) << "the replaced value is released";

    array.reset();
    copy.reset();
    mutableArray.reset();
    equalValues.reset();
    EXPECT_EQ(CountingCallBacks::releases, CountingCallBacks::retains) << "every value given back";
}

// The first array is made in one call and the second by appending, so equality cannot depend on
// how an array was built. Equality is checked in both directions, and hashes are compared only
// when the arrays are equal.
TEST_F(ArrayTest, EqualityAndHashFollowTheValues) {
    struct Case {
        const char* name;
        std::vector<const char*> a;
        std::vector<const char*> b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"both empty", {}, {}, true},
        {"equal strings in order", {"x", "y"}, {"x", "y"}, true},
        {"other order", {"x", "y"}, {"y", "x"}, false},
        {"one more", {"x"}, {"x", "x"}, false},
        {"different value", {"x", "y"}, {"x", "z"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns every string for the case; the arrays store the raw references taken from these
        // owners.
        std::vector<CFOwned<CFStringRef>> strings;
        std::vector<CFTypeRef> a, b;
        for (const char* text : c.a) a.push_back(strings.emplace_back(makeString(text)).get());
        for (const char* text : c.b) b.push_back(strings.emplace_back(makeString(text)).get());
        CFOwned<CFArrayRef> first = arrayOf(a);
        CFOwned<CFMutableArrayRef> second(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (CFTypeRef value : b) CFArrayAppendValue(second.get(), value);
        EXPECT_EQ(static_cast<bool>(CFEqual(first.get(), second.get())), c.equal);
        EXPECT_EQ(static_cast<bool>(CFEqual(second.get(), first.get())), c.equal);
        if (c.equal) {
            EXPECT_EQ(CFHash(first.get()), CFHash(second.get()));
        }
    }
    // Nested arrays compare by their values too.
    CFOwned<CFStringRef> s = makeString("inner");
    // Two distinct inner arrays with the same value make the outer arrays equal. An array never
    // equals a string.
    CFOwned<CFArrayRef> inner1 = arrayOf({s.get()}), inner2 = arrayOf({s.get()});
    CFOwned<CFArrayRef> outer1 = arrayOf({inner1.get()}), outer2 = arrayOf({inner2.get()});
    EXPECT_TRUE(CFEqual(outer1.get(), outer2.get()));
    EXPECT_FALSE(CFEqual(outer1.get(), s.get()));
}

// Reading accepts 0 to count-1. So -1, the count itself (2) and a huge index all give nil.
TEST_F(ArrayTest, IndexesAndRangesOutsideTheArrayAreRefused) {
    CFOwned<CFStringRef> a = makeString("a"), b = makeString("b"), c = makeString("c");
    CFOwned<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(array.get(), a.get());
    CFArrayAppendValue(array.get(), b.get());

    for (CFIndex index : {CFIndex(-1), CFIndex(2), CFIndex(1) << 40}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), index), nullptr);
    }
    // Setting allows index == count as an append, so 3 is the first refused index. A refused set
    // leaves the count at 2 and takes no retain on c.
    for (CFIndex index : {CFIndex(-1), CFIndex(3), CFIndex(1) << 40}) {
        SCOPED_TRACE(index);
        CFArraySetValueAtIndex(array.get(), index, c.get());
        EXPECT_EQ(CFArrayGetCount(array.get()), 2);
        EXPECT_EQ(CFGetRetainCount(c.get()), 1);
    }

    // Each range has a negative field, ends past the count of 2, or starts past it ({3, 0}). The
    // last one overflows when location and length are added. The buffer is pre-filled with a
    // sentinel so any write shows up.
    const CFRange refused[] = {{-1, 1}, {0, 3}, {2, 1}, {1, -1}, {3, 0}, {1, LONG_MAX}};
    for (const CFRange& range : refused) {
        SCOPED_TRACE(std::to_string(range.location) + ", " + std::to_string(range.length));
        const void* buffer[4] = {&kValues[0], &kValues[0], &kValues[0], &kValues[0]};
        CFArrayGetValues(array.get(), range, buffer);
        for (const void* value : buffer) EXPECT_EQ(value, &kValues[0]) << "written outside the range";
    }
    // The third slot keeps its sentinel, so the copy stops exactly at the range's end.
    const void* buffer[3] = {nullptr, nullptr, &kValues[0]};
    CFArrayGetValues(array.get(), CFRangeMake(0, 2), buffer);
    EXPECT_EQ(buffer[0], a.get());
    EXPECT_EQ(buffer[1], b.get());
    EXPECT_EQ(buffer[2], &kValues[0]);
    CFArrayGetValues(array.get(), CFRangeMake(2, 0), buffer);  // an empty range at the end is fine

    // Not an array, or none at all.
    EXPECT_EQ(CFArrayGetCount(nullptr), 0);
    EXPECT_EQ(CFArrayGetCount(reinterpret_cast<CFArrayRef>(a.get())), 0);
    EXPECT_EQ(CFArrayGetValueAtIndex(nullptr, 0), nullptr);
    CFArrayAppendValue(reinterpret_cast<CFMutableArrayRef>(const_cast<__CFString*>(a.get())), b.get());
    EXPECT_EQ(CFGetRetainCount(b.get()), 2);
}

TEST_F(ArrayTest, SettingReplacesOrAppendsAtTheEnd) {
    CFOwned<CFStringRef> a = makeString("a"), b = makeString("b"), c = makeString("c");
    CFOwned<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // Index 0 equals the empty array's count, so this set appends, and index 1 then appends again.
    CFArraySetValueAtIndex(array.get(), 0, a.get());  // the index equal to the count appends
    CFArraySetValueAtIndex(array.get(), 1, b.get());
    ASSERT_EQ(CFArrayGetCount(array.get()), 2);

    CFArraySetValueAtIndex(array.get(), 0, c.get());
    EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 0), c.get());
    EXPECT_EQ(CFGetRetainCount(a.get()), 1) << "the replaced value lost the array's retain";
    EXPECT_EQ(CFGetRetainCount(c.get()), 2);

    // Replacing a value by itself keeps it alive, even when the array held
    // its only retain.
    CFTypeRef only = CFStringCreateWithCString(nullptr, "only", kCFStringEncodingUTF8);
    CFArraySetValueAtIndex(array.get(), 1, only);
    CFRelease(only);
    CFArraySetValueAtIndex(array.get(), 1, only);
    EXPECT_EQ(CFGetRetainCount(only), 1);
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array.get(), 1))), "only");
}

// Arrays from CFArrayCreate and CFArrayCreateCopy are reported as immutable, while the mutable
// source has no refusal. Appends and sets forced onto them through a cast change nothing and take
// no retain on b.
TEST_F(ArrayTest, ImmutableArraysAreLeftAsTheyAre) {
    CFOwned<CFStringRef> a = makeString("a"), b = makeString("b");
    CFOwned<CFArrayRef> made = arrayOf({a.get()});
    CFOwned<CFMutableArrayRef> source(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(source.get(), a.get());
    CFOwned<CFArrayRef> copy(CFArrayCreateCopy(nullptr, source.get()));
    EXPECT_EQ(TVCFEditRefusal(source.get()), nullptr);

    for (const auto& [name, array] : {std::pair{"CFArrayCreate", made.get()}, std::pair{"CFArrayCreateCopy", copy.get()}}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(TVCFEditRefusal(array), "immutable");
        auto* edited = const_cast<CFMutableArrayRef>(array);
        CFArrayAppendValue(edited, b.get());
        CFArraySetValueAtIndex(edited, 0, b.get());
        CFArraySetValueAtIndex(edited, 1, b.get());
        EXPECT_EQ(CFArrayGetCount(array), 1);
        EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), a.get());
        EXPECT_EQ(CFGetRetainCount(b.get()), 1);
    }
    // The copy does not follow its source.
    CFArrayAppendValue(source.get(), b.get());
    EXPECT_EQ(CFArrayGetCount(copy.get()), 1);
}

// Each bad argument must make creation return nil without retaining the valid value a.
TEST_F(ArrayTest, CreationRefusesImpossibleArguments) {
    CFOwned<CFStringRef> a = makeString("a");
    const void* values[] = {a.get()};
    struct Case {
        const char* name;
        std::function<CFTypeRef()> make;
    };
    const std::vector<Case> cases = {
        {"negative count", [&] { return CFArrayCreate(nullptr, values, -1, &kCFTypeArrayCallBacks); }},
        {"no values but a count", [] { return CFArrayCreate(nullptr, nullptr, 1, &kCFTypeArrayCallBacks); }},
        {"null allocator", [&] { return CFArrayCreate(kCFAllocatorNull, values, 1, &kCFTypeArrayCallBacks); }},
        {"negative capacity", [] { return CFArrayCreateMutable(nullptr, -1, &kCFTypeArrayCallBacks); }},
        {"mutable, null allocator", [] { return CFArrayCreateMutable(kCFAllocatorNull, 0, &kCFTypeArrayCallBacks); }},
        {"copy of nothing", [] { return CFArrayCreateCopy(nullptr, nullptr); }},
        {"copy of a string", [&] { return CFArrayCreateCopy(nullptr, reinterpret_cast<CFArrayRef>(a.get())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(), nullptr);
    }
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);

    // Capacity is only a hint: a mutable array grows past it.
    CFOwned<CFMutableArrayRef> small(CFArrayCreateMutable(nullptr, 1, &kCFTypeArrayCallBacks));
    for (int i = 0; i < 3; ++i) CFArrayAppendValue(small.get(), a.get());
    EXPECT_EQ(CFArrayGetCount(small.get()), 3);
    CFOwned<CFMutableArrayRef> huge(CFArrayCreateMutable(nullptr, CFIndex(1) << 60, &kCFTypeArrayCallBacks));
    EXPECT_NE(huge, nullptr) << "a large hint reserves no memory it cannot get";
}

// The description names the class, its mutability and count, and prints each entry with its index.
// Nested objects are described through their own descriptions, so the inner array and its boolean
// both appear.
TEST_F(ArrayTest, DescriptionListsTheValuesThroughTheirCallbacks) {
    CFOwned<CFStringRef> s = makeString("described");
    CFOwned<CFArrayRef> inner = arrayOf({kCFBooleanTrue});
    CFOwned<CFArrayRef> array = arrayOf({s.get(), inner.get()});
    CFOwned<CFStringRef> description(CFCopyDescription(array.get()));
    const std::string text = utf8Of(description.get());
    for (const char* part : {"CFArray", "immutable", "count = 2", "0 : <CFString", "described", "1 : <CFArray", "true"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " not in " << text;
    }
}

}  // namespace
