// Errors: domain, code, the information for the user and the description
// made from it.
#include "CFTestSupport.h"

#include <string>
#include <vector>

namespace {

using ErrorTest = CFTest;

// Keys and values are taken by value, and the count comes from keys.size(). Empty vectors pass
// possibly null arrays with a count of 0.
CFOwned<CFErrorRef> makeError(CFStringRef domain, CFIndex code, std::vector<CFTypeRef> keys = {},
                              std::vector<CFTypeRef> values = {}) {
    return CFOwned<CFErrorRef>(CFErrorCreateWithUserInfoKeysAndValues(
        nullptr, domain, code, keys.data(), values.data(), static_cast<CFIndex>(keys.size())));
}

TEST_F(ErrorTest, KeepsDomainAndCode) {
    CFOwned<CFStringRef> domain = makeString("com.example.tests");
    CFOwned<CFErrorRef> error(CFErrorCreate(nullptr, domain.get(), -42, nullptr));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFGetTypeID(error.get()), CFErrorGetTypeID());
    CFOwned<CFStringRef> name(CFCopyTypeIDDescription(CFErrorGetTypeID()));
    EXPECT_EQ(utf8Of(name.get()), "CFError");
    // The same domain pointer comes back; no copy is made.
    EXPECT_EQ(CFErrorGetDomain(error.get()), domain.get()) << "the domain itself, borrowed";
    // The error keeps one retain on the domain for its whole life.
    EXPECT_EQ(CFGetRetainCount(domain.get()), 2) << "kept by the error";
    EXPECT_EQ(CFErrorGetCode(error.get()), -42);
    error.reset();
    EXPECT_EQ(CFGetRetainCount(domain.get()), 1) << "given back with the error";

    // Null errors give null or zero rather than crashing.
    EXPECT_EQ(CFErrorGetDomain(nullptr), nullptr);
    EXPECT_EQ(CFErrorGetCode(nullptr), 0);
    EXPECT_EQ(CFErrorCopyDescription(nullptr), nullptr);
    // A non-error object, kCFNull, also gives a code of 0.
    EXPECT_EQ(CFErrorGetCode(reinterpret_cast<CFErrorRef>(const_cast<void*>(static_cast<const void*>(kCFNull)))), 0);
}

TEST_F(ErrorTest, CreationArguments) {
    CFOwned<CFStringRef> owned = makeString("v");
    // The value is borrowed from owned, which keeps it alive through every case.
    const CFTypeRef value = owned.get();
    const CFTypeRef key = kCFErrorLocalizedDescriptionKey;
    // A named null lets the cases below pass a key or value array whose one element is null.
    const CFTypeRef nothing = nullptr;
    struct Case {
        const char* name;
        CFTypeRef domain;
        const CFTypeRef* keys;
        const CFTypeRef* values;
        CFIndex count;
        bool made;
    };
    // Only the first two cases should make an error. Each other case breaks one rule: a string
    // domain, a non-negative count, non-null arrays when the count is positive, or non-null keys
    // and values.
    const std::vector<Case> cases = {
        {"no information", kCFErrorDomainPOSIX, nullptr, nullptr, 0, true},
        {"one pair", kCFErrorDomainPOSIX, &key, &value, 1, true},
        {"no domain", nullptr, nullptr, nullptr, 0, false},
        {"a domain that is no string", kCFBooleanTrue, nullptr, nullptr, 0, false},
        {"a negative count", kCFErrorDomainPOSIX, &key, &key, -1, false},
        {"no keys", kCFErrorDomainPOSIX, nullptr, &key, 1, false},
        {"no values", kCFErrorDomainPOSIX, &key, nullptr, 1, false},
        {"a null key", kCFErrorDomainPOSIX, &nothing, &key, 1, false},
        {"a null value", kCFErrorDomainPOSIX, &key, &nothing, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFErrorRef> error(CFErrorCreateWithUserInfoKeysAndValues(
            nullptr, static_cast<CFStringRef>(c.domain), 1, c.keys, c.values, c.count));
        // A failed creation returns null, so CFOwned has nothing to release.
        EXPECT_EQ(error != nullptr, c.made);
    }
    EXPECT_EQ(CFErrorCreate(nullptr, nullptr, 1, nullptr), nullptr);
    // The null allocator cannot allocate, so no error is made.
    EXPECT_EQ(CFErrorCreate(kCFAllocatorNull, kCFErrorDomainPOSIX, 1, nullptr), nullptr);
}

TEST_F(ErrorTest, KeysAndValuesAreRetainedWhileTheErrorLives) {
    CFOwned<CFStringRef> key = makeString("custom key");
    CFOwned<CFStringRef> value = makeString("custom value");
    {
        CFOwned<CFErrorRef> error = makeError(kCFErrorDomainCocoa, 1, {key.get()}, {value.get()});
        ASSERT_NE(error, nullptr);
        // Key and value each gain one retain from the error.
        EXPECT_EQ(CFGetRetainCount(key.get()), 2);
        EXPECT_EQ(CFGetRetainCount(value.get()), 2);
    }
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

TEST_F(ErrorTest, DescriptionPrefersTheGivenOneThenTheReasonThenDomainAndCode) {
    // The spaces show that a given description is returned as is, not trimmed.
    CFOwned<CFStringRef> given = makeString("  The file is gone.  ");
    CFOwned<CFStringRef> empty = makeString("");
    CFOwned<CFStringRef> reason = makeString("The disk is full.");
    CFOwned<CFStringRef> other = makeString("other");
    const CFTypeRef description = kCFErrorLocalizedDescriptionKey, failure = kCFErrorLocalizedFailureReasonKey;
    // The literal uses U+2019, not an ASCII apostrophe, so the expected strings must keep that
    // character.
    const std::string couldNot = "The operation couldn\u2019t be completed.";
    struct Case {
        const char* name;
        std::vector<CFTypeRef> keys, values;
        std::string expected;
    };
    // Order of choice: a given string description, even an empty one. Failing that, the fixed
    // sentence plus a non-empty failure reason. Failing that, the fixed sentence plus domain and
    // code. A non-string description is skipped.
    const std::vector<Case> cases = {
        {"given", {description, failure}, {given.get(), reason.get()}, "  The file is gone.  "},
        {"given empty", {description, failure}, {empty.get(), reason.get()}, ""},
        {"given no string", {description, failure}, {kCFBooleanTrue, reason.get()}, couldNot + " The disk is full."},
        {"reason", {failure}, {reason.get()}, couldNot + " The disk is full."},
        {"empty reason", {failure}, {empty.get()}, couldNot + " (NSPOSIXErrorDomain error 28.)"},
        {"other keys", {other.get()}, {other.get()}, couldNot + " (NSPOSIXErrorDomain error 28.)"},
        {"nothing", {}, {}, couldNot + " (NSPOSIXErrorDomain error 28.)"},
        {"a key given twice keeps the last value", {description, description}, {given.get(), other.get()}, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the POSIX domain with code 28, which the fallback texts show.
        CFOwned<CFErrorRef> error = makeError(kCFErrorDomainPOSIX, 28, c.keys, c.values);
        ASSERT_NE(error, nullptr);
        CFOwned<CFStringRef> text(CFErrorCopyDescription(error.get()));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(utf8Of(text.get()), c.expected);
    }
    CFOwned<CFErrorRef> plain(CFErrorCreate(nullptr, kCFErrorDomainOSStatus, -43, nullptr));
    CFOwned<CFStringRef> text(CFErrorCopyDescription(plain.get()));
    // The negative code is written with its sign.
    EXPECT_EQ(utf8Of(text.get()), couldNot + " (NSOSStatusErrorDomain error -43.)");
}

TEST_F(ErrorTest, KeepsACopyOfTheUserInfoDictionaryItIsGiven) {
    CFOwned<CFStringRef> given = makeString("The file is gone.");
    CFOwned<CFStringRef> other = makeString("other");
    CFOwned<CFMutableDictionaryRef> info(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(info.get(), kCFErrorLocalizedDescriptionKey, given.get());
    {
        CFOwned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainCocoa, 4, info.get()));
        ASSERT_NE(error, nullptr);
        // given is held by its owner, the dictionary and the error's own copy: 3.
        EXPECT_EQ(CFGetRetainCount(given.get()), 3) << "held by the dictionary and the error";
        // Later changes of the dictionary do not reach the error.
        CFDictionarySetValue(info.get(), kCFErrorLocalizedDescriptionKey, other.get());
        info.reset();
        CFOwned<CFStringRef> text(CFErrorCopyDescription(error.get()));
        EXPECT_EQ(utf8Of(text.get()), "The file is gone.");

        // Equal to the error made from the same keys and values.
        CFOwned<CFErrorRef> same = makeError(kCFErrorDomainCocoa, 4, {kCFErrorLocalizedDescriptionKey}, {given.get()});
        // An error made from a dictionary equals one made from the same keys and values.
        EXPECT_TRUE(CFEqual(error.get(), same.get()));
    }
    // After the error and dictionary are gone, only given's owner holds it.
    EXPECT_EQ(CFGetRetainCount(given.get()), 1) << "given back with the error";

    // An empty dictionary gives an error without information.
    CFOwned<CFDictionaryRef> empty(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                      &kCFTypeDictionaryValueCallBacks));
    // An empty dictionary gives the same description as no information at all.
    CFOwned<CFErrorRef> plain(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, empty.get()));
    CFOwned<CFStringRef> text(CFErrorCopyDescription(plain.get()));
    EXPECT_EQ(utf8Of(text.get()), "The operation couldn\u2019t be completed. (NSPOSIXErrorDomain error 2.)");

    // What cannot be kept as information makes no error.
    const int plainValue = 1;
    const void* keys[] = {kCFErrorLocalizedDescriptionKey};
    const void* values[] = {&plainValue};
    // Null callbacks let this dictionary hold a plain int address as a value.
    CFOwned<CFDictionaryRef> pointers(CFDictionaryCreate(nullptr, keys, values, 1, nullptr, nullptr));
    // A value that is not an object makes creation fail.
    EXPECT_EQ(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, pointers.get()), nullptr);
    // A string passed as the information dictionary also makes creation fail.
    EXPECT_EQ(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, reinterpret_cast<CFDictionaryRef>(given.get())), nullptr);
}

}  // namespace
