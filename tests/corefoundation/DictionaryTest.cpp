// Dictionaries: pairs held through the callbacks each dictionary was made
// with, keys found by hash and equality, a fixed enumeration order,
// immutable dictionaries left as they are.
#include "CFTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using DictionaryTest = CFTest;

// Callbacks that count what the dictionary asks of them; keys and values are
// plain pointers into `kInts`.
constexpr CFDictionaryKeyCallBacks kCountingKeys = {
    0, CountingCallBacks::retain, CountingCallBacks::release, nullptr, CountingCallBacks::equal, CountingCallBacks::hash};
constexpr CFDictionaryValueCallBacks kCountingValues = {
    0, CountingCallBacks::retain, CountingCallBacks::release, nullptr, CountingCallBacks::equal};
// kInts[0] and kInts[3] both hold 10 at different addresses, so tests can tell equality through
// the callbacks apart from pointer identity.
const int kInts[] = {10, 20, 30, 10, 40};

// The vectors are taken by value and the count comes from keys.size() alone, so values must be at
// least as long as keys. Empty vectors give a count of 0 and may pass null arrays. The CFType
// callbacks are the default, so object keys and values are retained.
CFOwned<CFDictionaryRef> dictionaryOf(std::vector<CFTypeRef> keys, std::vector<CFTypeRef> values,
                                      const CFDictionaryKeyCallBacks* keyCallBacks = &kCFTypeDictionaryKeyCallBacks,
                                      const CFDictionaryValueCallBacks* valueCallBacks = &kCFTypeDictionaryValueCallBacks) {
    // CFOwned takes the create result as its own reference, so the caller never releases the
    // dictionary by hand.
    return CFOwned<CFDictionaryRef>(CFDictionaryCreate(nullptr, keys.data(), values.data(),
                                                       static_cast<CFIndex>(keys.size()), keyCallBacks, valueCallBacks));
}

// A capacity of 0 sets no size limit, so every mutable dictionary made here can grow freely.
CFOwned<CFMutableDictionaryRef> emptyMutable(const CFDictionaryKeyCallBacks* keyCallBacks = &kCFTypeDictionaryKeyCallBacks,
                                             const CFDictionaryValueCallBacks* valueCallBacks = &kCFTypeDictionaryValueCallBacks) {
    return CFOwned<CFMutableDictionaryRef>(CFDictionaryCreateMutable(nullptr, 0, keyCallBacks, valueCallBacks));
}

// The keys in enumeration order, as UTF-8.
std::vector<std::string> keyTexts(CFDictionaryRef dictionary) {
    // The buffer is sized from the current count, so one CFDictionaryGetKeysAndValues call fills
    // it exactly. The dictionary must not change between the two calls.
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dictionary)));
    // Passing nullptr for the values asks for the keys only.
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    std::vector<std::string> texts;
    // The cast assumes every key is a CFString, so this helper is only used on string-keyed
    // dictionaries.
    for (const void* key : keys) texts.push_back(utf8Of(static_cast<CFStringRef>(key)));
    return texts;
}

// Collapses "absent" and "present with a null value" into nullptr. Every test here stores non-null
// values, so nullptr means absent.
const void* valueOf(CFDictionaryRef dictionary, const void* key) {
    const void* value = nullptr;
    // value starts null, so a miss returns nullptr even though CFDictionaryGetValueIfPresent does
    // not write the out value on a miss (see CreationRefusesImpossibleArguments).
    return CFDictionaryGetValueIfPresent(dictionary, key, &value) ? value : nullptr;
}

// Even a dictionary made from two empty vectors is a real object of the dictionary type, not a
// null result.
TEST_F(DictionaryTest, TypeIsKnownByName) {
    CFOwned<CFDictionaryRef> dictionary = dictionaryOf({}, {});
    EXPECT_EQ(CFGetTypeID(dictionary.get()), CFDictionaryGetTypeID());
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 0);
    // Exactly one dictionary is live here, the empty one just made, so creation counts itself once
    // in the per-type live count.
    EXPECT_EQ(TVCFLiveObjectCount(CFDictionaryGetTypeID()), 1);
}

// Retain counts start at 1 for each string, held by its CFOwned.
TEST_F(DictionaryTest, ObjectCallbacksRetainKeysAndValuesAndReleaseThemWithTheDictionary) {
    CFOwned<CFStringRef> k1 = makeString("k1"), k2 = makeString("k2"), v = makeString("v");
    {
        CFOwned<CFDictionaryRef> dictionary = dictionaryOf({k1.get(), k2.get()}, {v.get(), v.get()});
        ASSERT_NE(dictionary, nullptr);
        EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 2);
        // k1 is held by its owner and the dictionary: 1 + 1 = 2.
        EXPECT_EQ(CFGetRetainCount(k1.get()), 2);
        // v is the value of both pairs, so the dictionary retains it twice: 1 + 2 = 3.
        EXPECT_EQ(CFGetRetainCount(v.get()), 3);
        EXPECT_EQ(valueOf(dictionary.get(), k2.get()), v.get());
        EXPECT_EQ(CFGetRetainCount(v.get()), 3) << "reading a value hands out no retain";

        CFOwned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, dictionary.get()));
        CFOwned<CFMutableDictionaryRef> mutableCopy(CFDictionaryCreateMutableCopy(nullptr, 0, dictionary.get()));
        // Each copy adds one retain to k1, so 2 + 2 = 4.
        EXPECT_EQ(CFGetRetainCount(k1.get()), 4) << "copies hold the pairs through the same callbacks";
        // Each copy adds two retains to v, one per pair, so 3 + 2 + 2 = 7.
        EXPECT_EQ(CFGetRetainCount(v.get()), 7);

        CFDictionaryRemoveValue(mutableCopy.get(), k1.get());
        EXPECT_EQ(CFGetRetainCount(k1.get()), 3) << "a removed key is released";
        EXPECT_EQ(CFGetRetainCount(v.get()), 6) << "and so is its value";
        // After the clear, k2 drops from 4 to 3: it is still held by its owner, the dictionary and
        // the immutable copy. v drops to 5.
        CFDictionaryRemoveAllValues(mutableCopy.get());
        EXPECT_EQ(CFDictionaryGetCount(mutableCopy.get()), 0);
        EXPECT_EQ(CFGetRetainCount(k2.get()), 3);
    }
    // All three dictionaries end with the scope, and each gives back its retains, so every count
    // returns to the owner's single reference.
    EXPECT_EQ(CFGetRetainCount(k1.get()), 1);
    EXPECT_EQ(CFGetRetainCount(k2.get()), 1);
    EXPECT_EQ(CFGetRetainCount(v.get()), 1);
}

// The key and value are made with a raw create and released right after insertion, so the
// dictionary holds the only reference to each.
TEST_F(DictionaryTest, PairsOutliveWhoeverMadeThem) {
    CFTypeRef key = CFStringCreateWithCString(nullptr, "key", kCFStringEncodingUTF8);
    CFTypeRef value = CFStringCreateWithCString(nullptr, "value", kCFStringEncodingUTF8);
    CFOwned<CFDictionaryRef> dictionary = dictionaryOf({key}, {value});
    CFRelease(key);
    CFRelease(value);
    // A separate but equal string is used for the lookup, so the stored key is found by value.
    CFOwned<CFStringRef> probe = makeString("key");
    EXPECT_EQ(utf8Of(static_cast<CFStringRef>(valueOf(dictionary.get(), probe.get()))), "value");
    // Three strings are live: the key and value kept only by the dictionary, and the probe.
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), 3);
    dictionary.reset();
    // Destroying the dictionary frees the key and value, leaving only the probe.
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), 1);
}

TEST_F(DictionaryTest, KeysAreEqualByValueNotByIdentity) {
    CFOwned<CFStringRef> key = makeString("name"), sameKey = makeString("name"), otherCase = makeString("Name");
    CFOwned<CFStringRef> first = makeString("first"), second = makeString("second");
    CFOwned<CFMutableDictionaryRef> dictionary = emptyMutable();
    CFDictionarySetValue(dictionary.get(), key.get(), first.get());
    // sameKey equals key, so this call replaces the value of the existing pair rather than adding
    // a second pair.
    CFDictionarySetValue(dictionary.get(), sameKey.get(), second.get());
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 1);
    EXPECT_EQ(valueOf(dictionary.get(), key.get()), second.get());
    EXPECT_EQ(CFGetRetainCount(first.get()), 1) << "the replaced value lost the dictionary's retain";
    EXPECT_EQ(CFGetRetainCount(key.get()), 2) << "the key first stored stays";
    // sameKey was only used to find the pair and was not retained.
    EXPECT_EQ(CFGetRetainCount(sameKey.get()), 1);

    EXPECT_TRUE(CFDictionaryContainsKey(dictionary.get(), sameKey.get()));
    EXPECT_FALSE(CFDictionaryContainsKey(dictionary.get(), otherCase.get())) << "strings compare with case";
    // "Name" differs from "name" under the string equality, so it becomes a second key.
    CFDictionarySetValue(dictionary.get(), otherCase.get(), first.get());
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 2);

    // Numbers of different types but equal value are one key.
    SInt32 small = 7;
    // A 32-bit integer 7 and a double 7.0 are made to test equality across number types.
    double wide = 7.0;
    CFOwned<CFNumberRef> n1(CFNumberCreate(nullptr, kCFNumberSInt32Type, &small));
    CFOwned<CFNumberRef> n2(CFNumberCreate(nullptr, kCFNumberDoubleType, &wide));
    // The hashes are asserted first, so a failed lookup below points at equality rather than at
    // the hash.
    ASSERT_EQ(CFHash(n1.get()), CFHash(n2.get()));
    // Adding the number makes three pairs: "name", "Name" and 7.
    CFDictionarySetValue(dictionary.get(), n1.get(), first.get());
    EXPECT_TRUE(CFDictionaryContainsKey(dictionary.get(), n2.get()));

    // Removal also finds the pair through an equal key, not the stored pointer. That releases the
    // stored key, so key drops back to its owner's single reference.
    CFDictionaryRemoveValue(dictionary.get(), sameKey.get());
    EXPECT_FALSE(CFDictionaryContainsKey(dictionary.get(), key.get()));
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
    // The two pairs left are "Name" and the number 7.
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 2);
}

// Null callbacks and callbacks whose functions are all null are expected to behave alike: keys
// compare by address, and nothing is retained or released.
TEST_F(DictionaryTest, NullCallbacksKeepPlainPointers) {
    CFOwned<CFStringRef> a = makeString("same"), b = makeString("same");
    const CFDictionaryKeyCallBacks emptyKeys = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
    const CFDictionaryValueCallBacks emptyValues = {0, nullptr, nullptr, nullptr, nullptr};
    struct Case {
        const char* name;
        const CFDictionaryKeyCallBacks* keys;
        const CFDictionaryValueCallBacks* values;
    };
    // Each case makes a fresh dictionary, and the next case starts only after the previous one is
    // destroyed.
    for (const Case& c : {Case{"NULL callbacks", nullptr, nullptr}, Case{"callbacks without functions", &emptyKeys, &emptyValues}}) {
        SCOPED_TRACE(c.name);
        CFOwned<CFMutableDictionaryRef> dictionary = emptyMutable(c.keys, c.values);
        CFDictionarySetValue(dictionary.get(), a.get(), a.get());
        // a and b have equal contents but are different objects, so with pointer identity they
        // become two keys.
        CFDictionarySetValue(dictionary.get(), b.get(), b.get());
        EXPECT_EQ(CFGetRetainCount(a.get()), 1) << "nothing is retained";
        EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 2) << "distinct pointers are distinct keys, however equal";
        EXPECT_EQ(valueOf(dictionary.get(), b.get()), b.get());
        // The fresh "same" string is equal in content to the stored values, but values here
        // compare by address, so it is not found. The temporary string is released at the end of
        // the full expression.
        EXPECT_FALSE(CFDictionaryContainsValue(dictionary.get(), makeString("same").get()));
        CFOwned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, dictionary.get()));
        // The copy keeps the same pointers and the same callbacks, so comparing the pairs by
        // address makes the two equal.
        EXPECT_TRUE(CFEqual(copy.get(), dictionary.get()));
        // Removal also matches by address, so only a's pair goes and b's stays.
        CFDictionaryRemoveValue(dictionary.get(), a.get());
        EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 1);
    }
    EXPECT_EQ(CFGetRetainCount(a.get()), 1) << "nothing is released either";

    // Pointers that are no objects at all are stored and handed back as is.
    const void* keys[] = {&kInts[0], &kInts[1]};
    // Two keys that point at ints, with values at other ints; none of these addresses is an
    // object.
    const void* values[] = {&kInts[2], &kInts[4]};
    // Null callbacks are required here: object callbacks would try to retain the int addresses.
    CFOwned<CFDictionaryRef> pointers(CFDictionaryCreate(nullptr, keys, values, 2, nullptr, nullptr));
    EXPECT_EQ(valueOf(pointers.get(), &kInts[1]), &kInts[4]);
    // kInts[3] holds 10 like kInts[0], but only the pointer is compared.
    EXPECT_FALSE(CFDictionaryContainsKey(pointers.get(), &kInts[3])) << "10 elsewhere is another pointer";
    CFOwned<CFStringRef> description(CFCopyDescription(pointers.get()));
    // Only the count is checked, since the description of non-object pointers cannot go through
    // object descriptions.
    EXPECT_NE(utf8Of(description.get()).find("count = 2"), std::string::npos);
}

TEST_F(DictionaryTest, CallbacksAreCopiedAtCreationAndKeptByCopies) {
    // The counters are static and shared across tests, so they are zeroed before anything is
    // counted.
    CountingCallBacks::reset();
    CFDictionaryKeyCallBacks keyCallBacks = kCountingKeys;
    CFDictionaryValueCallBacks valueCallBacks = kCountingValues;
    const void* keys[] = {&kInts[0], &kInts[1]};
    const void* values[] = {&kInts[2], &kInts[2]};
    CFOwned<CFDictionaryRef> dictionary(CFDictionaryCreate(nullptr, keys, values, 2, &keyCallBacks, &valueCallBacks));
    CFOwned<CFMutableDictionaryRef> mutableDictionary(
        CFDictionaryCreateMutable(nullptr, 4, &keyCallBacks, &valueCallBacks));
    // Overwriting the local structs after creation shows the dictionaries copied them: if they
    // kept pointers to these locals, later calls would find null functions.
    keyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};  // the dictionaries keep their own copies
    valueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};
    // Only the immutable dictionary had pairs at creation: two keys and two values, so 4 retains.
    // The empty mutable one retained nothing.
    EXPECT_EQ(CountingCallBacks::retains, 4);

    // Keys found through the callbacks: 10 at another address is the key 10,
    // also among keys of the same hash (10, 40 and 20 modulo 3).
    EXPECT_TRUE(CFDictionaryContainsKey(dictionary.get(), &kInts[3]));
    // kInts[4] is 40, which is not among the keys 10 and 20.
    EXPECT_FALSE(CFDictionaryContainsKey(dictionary.get(), &kInts[4]));
    EXPECT_TRUE(CFDictionaryContainsValue(dictionary.get(), &kInts[2]));
    // Adds 10 -> 20, then 40 -> 20, then 10 -> 30 through kInts[3]. The counting equality matches
    // the last key with kInts[0], so that call replaces a value rather than adding a pair.
    CFDictionarySetValue(mutableDictionary.get(), &kInts[0], &kInts[1]);
    CFDictionarySetValue(mutableDictionary.get(), &kInts[4], &kInts[1]);
    CFDictionarySetValue(mutableDictionary.get(), &kInts[3], &kInts[2]);
    // Two keys, 10 and 40, hold pairs.
    EXPECT_EQ(CFDictionaryGetCount(mutableDictionary.get()), 2);
    EXPECT_EQ(valueOf(mutableDictionary.get(), &kInts[0]), &kInts[2]);
    // The two new pairs retain a key and a value each (4). The replacement retains only its new
    // value (1), because the stored key stays.
    EXPECT_EQ(CountingCallBacks::retains, 4 + 4 + 1);
    EXPECT_EQ(CountingCallBacks::releases, 1) << "the replaced value is released";

    CFOwned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, dictionary.get()));
    EXPECT_TRUE(CFEqual(copy.get(), dictionary.get()));
    dictionary.reset();
    copy.reset();
    mutableDictionary.reset();
    // The copy also retains through the copied callbacks. After all three dictionaries are gone,
    // each of those retains has been matched by a release.
    EXPECT_EQ(CountingCallBacks::releases, CountingCallBacks::retains) << "every key and value given back";
}

TEST_F(DictionaryTest, EnumerationFollowsTheOrderKeysWereFirstSet) {
    CFOwned<CFMutableDictionaryRef> dictionary = emptyMutable();
    std::vector<CFOwned<CFStringRef>> strings;
    // The strings are kept in the vector so they outlive the dictionary calls. The raw pointer is
    // read right after each emplace_back, before a later push can move the elements.
    auto set = [&](const char* key, const char* value) {
        CFStringRef k = strings.emplace_back(makeString(key)).get();
        CFStringRef v = strings.emplace_back(makeString(value)).get();
        CFDictionarySetValue(dictionary.get(), k, v);
    };
    set("c", "1");
    set("a", "2");
    set("b", "3");
    set("a", "4");  // replaced in place
    // Setting "a" again kept its second place; only its value changed.
    EXPECT_EQ(keyTexts(dictionary.get()), (std::vector<std::string>{"c", "a", "b"}));
    // Removing "c" through a fresh equal string frees its slot, so setting it again below puts it
    // last.
    CFDictionaryRemoveValue(dictionary.get(), makeString("c").get());
    set("c", "5");
    EXPECT_EQ(keyTexts(dictionary.get()), (std::vector<std::string>{"a", "b", "c"}));

    // Keys and values side by side; either list may be left out.
    const void* keys[3] = {};
    const void* values[3] = {};
    // Both buffers have 3 slots, matching the count of 3 pairs.
    CFDictionaryGetKeysAndValues(dictionary.get(), keys, values);
    std::vector<std::string> pairs;
    for (int i = 0; i < 3; ++i)
        pairs.push_back(utf8Of(static_cast<CFStringRef>(keys[i])) + "=" + utf8Of(static_cast<CFStringRef>(values[i])));
    // Keys and values come back index-aligned: "a" carries the replacement value 4, and "c"
    // carries the value set after re-adding.
    EXPECT_EQ(pairs, (std::vector<std::string>{"a=4", "b=3", "c=5"}));
    const void* onlyValues[3] = {};
    CFDictionaryGetKeysAndValues(dictionary.get(), nullptr, onlyValues);
    // Asking for values alone yields the same pointers, in the same order, as the paired call.
    EXPECT_EQ(std::vector<const void*>(onlyValues, onlyValues + 3), std::vector<const void*>(values, values + 3));
    // With both buffers null, nothing is written; the call is expected just to return.
    CFDictionaryGetKeysAndValues(dictionary.get(), nullptr, nullptr);

    // A copy enumerates in the same order.
    CFOwned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, dictionary.get()));
    EXPECT_EQ(keyTexts(copy.get()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(DictionaryTest, ManyKeysSurviveGrowthAndRemoval) {
    constexpr int kCount = 2000;
    std::vector<CFOwned<CFNumberRef>> numbers;
    // The capacity hint of 3 is far below 2000 keys, so the table has to grow many times.
    CFOwned<CFMutableDictionaryRef> dictionary(CFDictionaryCreateMutable(nullptr, 3, &kCFTypeDictionaryKeyCallBacks,
                                                                         &kCFTypeDictionaryValueCallBacks));
    // The loop index is an SInt32, so its address matches kCFNumberSInt32Type. Each number is its
    // own value.
    for (SInt32 i = 0; i < kCount; ++i) {
        numbers.emplace_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
        CFDictionarySetValue(dictionary.get(), numbers.back().get(), numbers.back().get());
    }
    // Removing every even index takes out 1000 keys and leaves the 1000 odd ones.
    for (int i = 0; i < kCount; i += 2) CFDictionaryRemoveValue(dictionary.get(), numbers[static_cast<size_t>(i)].get());
    // Every multiple of 4 is set again, 500 keys, now with kCFNull as the value.
    for (int i = 0; i < kCount; i += 4) {  // back in, at the end
        CFDictionarySetValue(dictionary.get(), numbers[static_cast<size_t>(i)].get(), kCFNull);
    }
    // 1000 odd keys + 500 re-added keys = 1500.
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), kCount / 2 + kCount / 4);
    for (int i = 0; i < kCount; ++i) {
        const void* value = valueOf(dictionary.get(), numbers[static_cast<size_t>(i)].get());
        // Multiples of 4 are tested before other even numbers because they are even too. For
        // example, 8 expects kCFNull, 6 expects absence, and 7 expects itself.
        if (i % 4 == 0)
            EXPECT_EQ(value, kCFNull) << i;
        else if (i % 2 == 0)
            EXPECT_EQ(value, nullptr) << i;
        else
            EXPECT_EQ(value, numbers[static_cast<size_t>(i)].get()) << i;
    }
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dictionary.get())));
    CFDictionaryGetKeysAndValues(dictionary.get(), keys.data(), nullptr);
    // The first key in enumeration order is numbers[1], the oldest key that was never removed.
    EXPECT_EQ(keys.front(), numbers[1].get());
    // Indexes 0..999 hold the 1000 odd keys, so index 1000 is numbers[0], the first key set again.
    EXPECT_EQ(keys[kCount / 2], numbers[0].get()) << "the keys set again follow the others";
}

TEST_F(DictionaryTest, EqualityAndHashFollowThePairs) {
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        const char* name;
        Pairs a;
        Pairs b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"both empty", {}, {}, true},
        {"same pairs", {{"x", "1"}, {"y", "2"}}, {{"x", "1"}, {"y", "2"}}, true},
        {"other order", {{"x", "1"}, {"y", "2"}}, {{"y", "2"}, {"x", "1"}}, true},
        {"one more", {{"x", "1"}}, {{"x", "1"}, {"y", "2"}}, false},
        {"different value", {{"x", "1"}}, {{"x", "2"}}, false},
        {"different key", {{"x", "1"}}, {{"X", "1"}}, false},
    };
    // Each case builds first with CFDictionaryCreate and second with mutable sets, so equality is
    // checked across mutable and immutable dictionaries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CFOwned<CFStringRef>> strings;
        std::vector<CFTypeRef> keys, values;
        for (const auto& [key, value] : c.a) {
            keys.push_back(strings.emplace_back(makeString(key)).get());
            values.push_back(strings.emplace_back(makeString(value)).get());
        }
        CFOwned<CFDictionaryRef> first = dictionaryOf(keys, values);
        CFOwned<CFMutableDictionaryRef> second = emptyMutable();
        for (const auto& [key, value] : c.b)
            CFDictionarySetValue(second.get(), strings.emplace_back(makeString(key)).get(),
                                 strings.emplace_back(makeString(value)).get());
        // Both argument orders are compared, so any asymmetry in equality shows up.
        EXPECT_EQ(static_cast<bool>(CFEqual(first.get(), second.get())), c.equal);
        EXPECT_EQ(static_cast<bool>(CFEqual(second.get(), first.get())), c.equal);
        // Hashes are compared only for equal pairs; unequal dictionaries may still share a hash.
        if (c.equal) {
            EXPECT_EQ(CFHash(first.get()), CFHash(second.get()));
        }
    }
    // Nested dictionaries compare by their pairs too.
    CFOwned<CFStringRef> k = makeString("k"), v = makeString("v");
    // inner1 and inner2 are distinct objects with the same single pair.
    CFOwned<CFDictionaryRef> inner1 = dictionaryOf({k.get()}, {v.get()}), inner2 = dictionaryOf({k.get()}, {v.get()});
    CFOwned<CFDictionaryRef> outer1 = dictionaryOf({k.get()}, {inner1.get()});
    CFOwned<CFDictionaryRef> outer2 = dictionaryOf({k.get()}, {inner2.get()});
    // The outer values compare through the value equality callback, so two distinct but equal
    // inner dictionaries make the outers equal.
    EXPECT_TRUE(CFEqual(outer1.get(), outer2.get()));
    // Both have the single key "k", but one value is a dictionary and the other a string.
    EXPECT_FALSE(CFEqual(outer1.get(), inner1.get()));
    // A dictionary never equals a string.
    EXPECT_FALSE(CFEqual(outer1.get(), k.get()));
}

TEST_F(DictionaryTest, CreationWithRepeatedKeysKeepsTheLastValue) {
    CFOwned<CFStringRef> k1 = makeString("k"), k2 = makeString("k"), a = makeString("a"), b = makeString("b");
    // k1 and k2 are equal, so creation treats the second pair like a set on an existing key.
    CFOwned<CFDictionaryRef> dictionary = dictionaryOf({k1.get(), k2.get()}, {a.get(), b.get()});
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 1);
    // The last value given, b, is kept, and the pair is found through k1.
    EXPECT_EQ(valueOf(dictionary.get(), k1.get()), b.get());
    // a was replaced during creation and holds no retain from the dictionary.
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
    // As with CFDictionarySetValue, the key first stored (k1) stays, so k2 is not kept.
    EXPECT_EQ(CFGetRetainCount(k2.get()), 1);
}

TEST_F(DictionaryTest, ImmutableDictionariesAreLeftAsTheyAre) {
    CFOwned<CFStringRef> k = makeString("k"), v = makeString("v"), other = makeString("other");
    CFOwned<CFDictionaryRef> made = dictionaryOf({k.get()}, {v.get()});
    CFOwned<CFMutableDictionaryRef> source = emptyMutable();
    CFDictionarySetValue(source.get(), k.get(), v.get());
    // A copy of a mutable dictionary is immutable, while the source stays editable.
    CFOwned<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, source.get()));
    // TVCFEditRefusal gives nullptr for a dictionary that takes edits and a reason string for one
    // that refuses them.
    EXPECT_EQ(TVCFEditRefusal(source.get()), nullptr);
    CFOwned<CFMutableDictionaryRef> mutableCopy(CFDictionaryCreateMutableCopy(nullptr, 0, made.get()));
    EXPECT_EQ(TVCFEditRefusal(mutableCopy.get()), nullptr);

    for (const auto& [name, dictionary] :
         {std::pair{"CFDictionaryCreate", made.get()}, std::pair{"CFDictionaryCreateCopy", copy.get()}}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(TVCFEditRefusal(dictionary), "immutable");
        // The const_cast lets each mutator be called on an immutable dictionary. Every call below
        // is expected to be ignored, not to crash.
        auto* edited = const_cast<CFMutableDictionaryRef>(dictionary);
        CFDictionarySetValue(edited, other.get(), other.get());
        CFDictionarySetValue(edited, k.get(), other.get());
        CFDictionaryRemoveValue(edited, k.get());
        CFDictionaryRemoveAllValues(edited);
        EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
        EXPECT_EQ(valueOf(dictionary, k.get()), v.get());
        // The refused sets never retained other.
        EXPECT_EQ(CFGetRetainCount(other.get()), 1);
    }
    // Copies do not follow their sources, nor the other way round.
    CFDictionarySetValue(source.get(), other.get(), v.get());
    CFDictionarySetValue(mutableCopy.get(), other.get(), v.get());
    EXPECT_EQ(CFDictionaryGetCount(copy.get()), 1);
    EXPECT_EQ(CFDictionaryGetCount(made.get()), 1);
}

TEST_F(DictionaryTest, CreationRefusesImpossibleArguments) {
    CFOwned<CFStringRef> a = makeString("a");
    // One array serves as both keys and values in the refused calls.
    const void* items[] = {a.get()};
    // This dictionary uses a as key and value, so a holds 3 retains: its owner's plus two.
    CFOwned<CFDictionaryRef> dictionary = dictionaryOf({a.get()}, {a.get()});
    const CFDictionaryKeyCallBacks* keys = &kCFTypeDictionaryKeyCallBacks;
    const CFDictionaryValueCallBacks* values = &kCFTypeDictionaryValueCallBacks;
    struct Case {
        const char* name;
        std::function<CFTypeRef()> make;
    };
    // Each case must return nullptr: negative sizes, a null array with a nonzero count, an
    // allocator that cannot allocate, or a source that is null or not a dictionary.
    const std::vector<Case> cases = {
        {"negative count", [&] { return CFDictionaryCreate(nullptr, items, items, -1, keys, values); }},
        {"no keys but a count", [&] { return CFDictionaryCreate(nullptr, nullptr, items, 1, keys, values); }},
        {"no values but a count", [&] { return CFDictionaryCreate(nullptr, items, nullptr, 1, keys, values); }},
        {"null allocator", [&] { return CFDictionaryCreate(kCFAllocatorNull, items, items, 1, keys, values); }},
        {"negative capacity", [&] { return CFDictionaryCreateMutable(nullptr, -1, keys, values); }},
        {"mutable, null allocator", [&] { return CFDictionaryCreateMutable(kCFAllocatorNull, 0, keys, values); }},
        {"copy of nothing", [] { return CFDictionaryCreateCopy(nullptr, nullptr); }},
        {"copy of a string", [&] { return CFDictionaryCreateCopy(nullptr, reinterpret_cast<CFDictionaryRef>(a.get())); }},
        {"mutable copy of nothing", [] { return CFDictionaryCreateMutableCopy(nullptr, 0, nullptr); }},
        {"mutable copy, negative capacity",
         [&] { return CFDictionaryCreateMutableCopy(nullptr, -1, dictionary.get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is null in every passing case, so nothing here needs releasing.
        EXPECT_EQ(c.make(), nullptr);
    }
    // Still 3, so no refused creation left a retain on a behind.
    EXPECT_EQ(CFGetRetainCount(a.get()), 3);

    // Capacity is only a hint.
    CFOwned<CFMutableDictionaryRef> huge(CFDictionaryCreateMutable(nullptr, CFIndex(1) << 60, keys, values));
    // A capacity of 2^60 is accepted as a hint; creation succeeds without reserving memory for it.
    EXPECT_NE(huge, nullptr) << "a large hint reserves no memory it cannot get";
    // A capacity of 0 means no limit, so the copy takes every pair of the source.
    CFOwned<CFMutableDictionaryRef> small(CFDictionaryCreateMutableCopy(nullptr, 0, dictionary.get()));
    EXPECT_EQ(CFDictionaryGetCount(small.get()), 1);

    // Not a dictionary, or none at all.
    EXPECT_EQ(CFDictionaryGetCount(nullptr), 0);
    // A string passed as a dictionary reads as empty rather than failing.
    EXPECT_EQ(CFDictionaryGetCount(reinterpret_cast<CFDictionaryRef>(a.get())), 0);
    EXPECT_FALSE(CFDictionaryContainsKey(nullptr, a.get()));
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(reinterpret_cast<CFDictionaryRef>(a.get()), a.get(), nullptr));
    // The retain count is taken first, so it can show that a set on a non-dictionary retained
    // nothing.
    const CFIndex retains = CFGetRetainCount(a.get());
    CFDictionarySetValue(reinterpret_cast<CFMutableDictionaryRef>(const_cast<__CFString*>(a.get())), a.get(), a.get());
    EXPECT_EQ(CFGetRetainCount(a.get()), retains);
    // An absent key leaves the out value alone.
    const void* untouched = &kInts[0];
    // On a miss the function returns false, and the caller's earlier out value survives.
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(dictionary.get(), makeString("b").get(), &untouched));
    EXPECT_EQ(untouched, &kInts[0]);
    // A null out pointer is allowed when only presence matters.
    EXPECT_TRUE(CFDictionaryGetValueIfPresent(dictionary.get(), a.get(), nullptr));
}

TEST_F(DictionaryTest, DescriptionListsThePairsThroughTheirCallbacks) {
    CFOwned<CFStringRef> key = makeString("described"), inner = makeString("inner");
    CFOwned<CFDictionaryRef> nested = dictionaryOf({inner.get()}, {kCFBooleanTrue});
    CFOwned<CFDictionaryRef> dictionary = dictionaryOf({key.get()}, {nested.get()});
    CFOwned<CFStringRef> description(CFCopyDescription(dictionary.get()));
    const std::string text = utf8Of(description.get());
    // Each part is checked as a substring on its own, so their order in the text is not tested.
    // The parts show the dictionary's header, count, key index and type, the nested dictionary,
    // and the nested boolean.
    for (const char* part : {"CFDictionary", "immutable", "count = 1", "0 : <CFString", "described", "= <CFDictionary",
                             "inner", "true"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " not in " << text;
    }
}

}  // namespace
