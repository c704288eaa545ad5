// The object model: ownership, retain counting, immortal constants, type
// identifiers, equality, hashing, descriptions and allocators.
#include "CFTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

// Declared with C linkage; HeadersWorkFromC calls it and expects 0.
extern "C" int tvUseFromC(void);

namespace {

using ObjectModelTest = CFTest;

struct Maker {
    const char* name;
    std::function<CFTypeRef()> make;
};

// Each entry calls a Create or Copy function once and returns its result as the caller's only
// reference; intermediates such as the error or the UUID sit in CFOwned and are released before
// the lambda returns.
std::vector<Maker> createAndCopyFunctions() {
    return {
        {"CFStringCreateWithCString", [] { return CFStringCreateWithCString(nullptr, "text", kCFStringEncodingUTF8); }},
        {"CFStringCreateWithBytes",
         [] {
             const UInt8 bytes[] = {'a', 'b'};
             return CFStringCreateWithBytes(nullptr, bytes, 2, kCFStringEncodingASCII, false);
         }},
        {"CFStringCreateWithCharacters",
         [] {
             const UniChar chars[] = {0x41, 0x42};
             return CFStringCreateWithCharacters(nullptr, chars, 2);
         }},
        {"CFNumberCreate",
         [] {
             const int value = 7;
             return CFNumberCreate(nullptr, kCFNumberIntType, &value);
         }},
        {"CFCopyDescription", [] { return CFCopyDescription(kCFBooleanTrue); }},
        {"CFCopyTypeIDDescription", [] { return CFCopyTypeIDDescription(CFStringGetTypeID()); }},
        {"CFDataCreate", [] { return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("ab"), 2); }},
        {"CFErrorCreate", [] { return CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, nullptr); }},
        {"CFErrorCopyDescription",
         [] {
             CFOwned<CFErrorRef> error(CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, nullptr));
             return CFErrorCopyDescription(error.get());
         }},
        {"CFUUIDCreate", [] { return CFUUIDCreate(nullptr); }},
        {"CFUUIDCreateString",
         [] {
             CFOwned<CFUUIDRef> uuid(CFUUIDCreate(nullptr));
             return CFUUIDCreateString(nullptr, uuid.get());
         }},
    };
}

TEST_F(ObjectModelTest, CreateAndCopyResultsAreOwnedOnceAndFreedAtTheirLastRelease) {
    for (const Maker& maker : createAndCopyFunctions()) {
        SCOPED_TRACE(maker.name);
        // Read before make so the total can be checked to rise by exactly one, which holds only
        // because the makers release their intermediates.
        const CFIndex before = TVCFLiveObjectCount(0);
        CFTypeRef object = maker.make();
        ASSERT_NE(object, nullptr);
        const CFTypeID type = CFGetTypeID(object);
        EXPECT_EQ(CFGetRetainCount(object), 1);
        EXPECT_EQ(TVCFLiveObjectCount(0), before + 1);
        // The count for the object's own type must include at least this object.
        EXPECT_GE(TVCFLiveObjectCount(type), 1);

        // CFRetain returns its argument, and each retain and release moves the count by one.
        EXPECT_EQ(CFRetain(object), object);
        EXPECT_EQ(CFGetRetainCount(object), 2);
        CFRelease(object);
        EXPECT_EQ(CFGetRetainCount(object), 1);
        // At one remaining reference the object must still be alive.
        EXPECT_EQ(TVCFLiveObjectCount(0), before + 1) << "freed while a retain was left";

        CFRelease(object);
        // The last release frees it, so the total returns to where it started.
        EXPECT_EQ(TVCFLiveObjectCount(0), before) << "not freed at the last release";
    }
}

TEST_F(ObjectModelTest, GetResultsAreBorrowed) {
    // A lookup by identifier returns a reference the caller does not own.
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon"));
    ASSERT_NE(bundle, nullptr);
    const CFIndex count = CFGetRetainCount(bundle);
    // Repeated lookups return the same object and must leave its count unchanged.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon")), bundle);
    EXPECT_EQ(CFBundleGetMainBundle(), CFBundleGetMainBundle());
    EXPECT_EQ(CFGetRetainCount(bundle), count) << "a Get function handed out a retain";

    // The caller's own retains move the count as usual.
    CFRetain(bundle);
    EXPECT_EQ(CFGetRetainCount(bundle), count + 1);
    CFRelease(bundle);
    EXPECT_EQ(CFGetRetainCount(bundle), count);
}

TEST_F(ObjectModelTest, CopyOfAnImmutableStringIsTheStringRetained) {
    CFOwned<CFStringRef> s = makeString("same");
    // Copying an immutable string returns the same object with one more reference, so its count is
    // 2: one for s and one for copy.
    CFOwned<CFStringRef> copy(CFStringCreateCopy(nullptr, s.get()));
    EXPECT_EQ(copy.get(), s.get());
    EXPECT_EQ(CFGetRetainCount(s.get()), 2);
}

TEST_F(ObjectModelTest, ImmortalConstantsSurviveAnyNumberOfReleases) {
    // Boolean, null, number and allocator constants, two exported keys and a CFSTR literal, each
    // expected to outlive any number of releases.
    const std::vector<std::pair<const char*, CFTypeRef>> constants = {
        {"kCFBooleanTrue", kCFBooleanTrue},
        {"kCFBooleanFalse", kCFBooleanFalse},
        {"kCFNull", kCFNull},
        {"kCFNumberNaN", kCFNumberNaN},
        {"kCFNumberPositiveInfinity", kCFNumberPositiveInfinity},
        {"kCFAllocatorNull", kCFAllocatorNull},
        {"kCFStreamPropertyDataWritten", kCFStreamPropertyDataWritten},
        {"kCFURLNameKey", kCFURLNameKey},
        {"CFSTR", CFSTR("an immortal key")},
    };
    const CFIndex live = TVCFLiveObjectCount(0);
    for (const auto& [name, constant] : constants) {
        SCOPED_TRACE(name);
        const CFTypeID type = CFGetTypeID(constant);
        const CFIndex count = CFGetRetainCount(constant);
        // Retaining a constant must not change its count, and five releases after a single retain
        // must neither free it nor change its count.
        CFRetain(constant);
        EXPECT_EQ(CFGetRetainCount(constant), count);
        for (int i = 0; i < 5; ++i) CFRelease(constant);
        EXPECT_EQ(CFGetTypeID(constant), type);
        EXPECT_EQ(CFGetRetainCount(constant), count);
        EXPECT_TRUE(CFEqual(constant, constant));
    }
    // The existing message holds the reason; the retains and releases above must not add or remove
    // any live object.
    EXPECT_EQ(TVCFLiveObjectCount(0), live) << "constants are not counted as live objects";
}

TEST_F(ObjectModelTest, ResidentBundleIsNeverFreedByAnOverRelease) {
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("com.apple.CoreFoundation"));
    ASSERT_NE(bundle, nullptr);
    const CFIndex count = CFGetRetainCount(bundle);
    // Releases the bundle count + 3 times, more often than it holds references.
    for (CFIndex i = 0; i < count + 3; ++i) CFRelease(bundle);
    EXPECT_EQ(CFGetTypeID(bundle), CFBundleGetTypeID());
    EXPECT_GE(CFGetRetainCount(bundle), 1);
    // Retains from whatever count remains back up to the original, so later tests see the bundle
    // unchanged; for example, with an original count of 3 and 1 remaining, it retains twice.
    for (CFIndex i = CFGetRetainCount(bundle); i < count; ++i) CFRetain(bundle);
    EXPECT_EQ(CFGetRetainCount(bundle), count);
}

TEST_F(ObjectModelTest, ConcurrentRetainsAndReleasesKeepTheCount) {
    CFOwned<CFStringRef> s = makeString("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each retain 20000 times and then release as many, so the count must come
        // back to the single reference s holds; any lost update would leave it off.
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) CFRetain(s.get());
            for (int i = 0; i < 20000; ++i) CFRelease(s.get());
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(CFGetRetainCount(s.get()), 1);
}

TEST_F(ObjectModelTest, NullReferencesAreHarmless) {
    // A null reference is accepted everywhere: retain returns null, release does nothing, and the
    // queries return 0 or null.
    EXPECT_EQ(CFRetain(nullptr), nullptr);
    CFRelease(nullptr);
    EXPECT_EQ(CFGetRetainCount(nullptr), 0);
    EXPECT_EQ(CFGetTypeID(nullptr), 0u);
    EXPECT_EQ(CFHash(nullptr), 0u);
    EXPECT_EQ(CFCopyDescription(nullptr), nullptr);
    // Two nulls are equal, but null never equals a real object, in either order.
    EXPECT_TRUE(CFEqual(nullptr, nullptr));
    EXPECT_FALSE(CFEqual(nullptr, kCFNull));
    EXPECT_FALSE(CFEqual(kCFNull, nullptr));
}

TEST_F(ObjectModelTest, PointerToSomethingElseEndsTheProcessWithAMessage) {
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // process, which other tests' threads make necessary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const long notAnObject[4] = {1, 2, 3, 4};
    // Static data that is not an object must end the process with a message that names the
    // function called; the message is matched as a regular expression.
    EXPECT_DEATH(CFRetain(notAnObject), "CFRetain called with .* not a live object");
    EXPECT_DEATH(CFGetTypeID(notAnObject), "CFGetTypeID called with");
}

TEST_F(ObjectModelTest, RetainOrReleaseOfAFreedObjectStopsNamingTheFunction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No object is made after the release, so none can have taken the
    // address.
    CFTypeRef freed = CFStringCreateWithCString(nullptr, "released once too often", kCFStringEncodingUTF8);
    // Its only reference goes at the next release, so a second release or a retain must end the
    // process with a message naming the function.
    ASSERT_NE(freed, nullptr);
    CFRelease(freed);
    EXPECT_DEATH(CFRelease(freed), "CFRelease called with .* not a live object");
    EXPECT_DEATH(CFRetain(freed), "CFRetain called with .* not a live object");
}

TEST_F(ObjectModelTest, NoObjectMadeSoFarCanBeEdited) {
    std::vector<std::pair<std::string, CFOwned<CFTypeRef>>> objects;
    // Gathers every make result, a copy of a constant string and the lasting objects; borrowed
    // ones are retained first so that each CFOwned release balances.
    for (const Maker& maker : createAndCopyFunctions()) objects.emplace_back(maker.name, maker.make());
    objects.emplace_back("CFStringCreateCopy", CFStringCreateCopy(nullptr, CFSTR("copied")));
    objects.emplace_back("CFStringConvertEncodingToIANACharSetName",
                         CFRetain(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingUTF8)));
    for (const auto& [name, lasting] : lastingObjects()) {
        ASSERT_NE(lasting, nullptr) << name;
        objects.emplace_back(name, CFRetain(lasting));
    }
    for (const auto& [name, object] : objects) {
        SCOPED_TRACE(name);
        ASSERT_NE(object, nullptr);
        // TVCFEditRefusal is expected to give the reason an object cannot be edited: "immutable"
        // for every object here and "null" for a null reference; a null result fails the test.
        const char* refusal = TVCFEditRefusal(object.get());
        ASSERT_NE(refusal, nullptr) << "has the mutable mark";
        EXPECT_STREQ(refusal, "immutable");
    }
    EXPECT_STREQ(TVCFEditRefusal(nullptr), "null");
}

// A type name, its get-type-ID function, and an object expected to have that type.
struct TypeCase {
    const char* description;
    CFTypeID (*getTypeID)();
    CFTypeRef sample;
};

TEST_F(ObjectModelTest, EveryTypeIdentifierInUseHasADescription) {
    const std::vector<TypeCase> cases = {
        {"CFString", CFStringGetTypeID, CFSTR("s")},
        {"CFBoolean", CFBooleanGetTypeID, kCFBooleanTrue},
        {"CFNull", CFNullGetTypeID, kCFNull},
        {"CFNumber", CFNumberGetTypeID, kCFNumberNaN},
        {"CFBundle", CFBundleGetTypeID, CFBundleGetMainBundle()},
        {"CFAllocator", CFAllocatorGetTypeID, kCFAllocatorNull},
    };
    std::vector<CFTypeID> seen;
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.description);
        // Each identifier must be nonzero, match its sample's type, differ from all earlier ones
        // and describe itself with the type name.
        const CFTypeID id = c.getTypeID();
        EXPECT_NE(id, 0u);
        EXPECT_EQ(CFGetTypeID(c.sample), id);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << "two types share an identifier";
        seen.push_back(id);
        CFOwned<CFStringRef> description(CFCopyTypeIDDescription(id));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(utf8Of(description.get()), c.description);
    }
    // Identifier 0 still has a non-empty description, while the test expects none for 100000.
    CFOwned<CFStringRef> none(CFCopyTypeIDDescription(0));
    ASSERT_NE(none, nullptr) << "identifier 0 has a description too";
    EXPECT_GT(CFStringGetLength(none.get()), 0);
    EXPECT_EQ(CFCopyTypeIDDescription(100000), nullptr);
}

struct EqualityCase {
    const char* name;
    std::function<CFTypeRef()> a;
    std::function<CFTypeRef()> b;
    bool equal;
};

// The overload follows the literal's type: numberOf(1.0) makes a Double number and numberOf(1LL)
// makes a LongLong one.
CFTypeRef numberOf(double value) {
    return CFNumberCreate(nullptr, kCFNumberDoubleType, &value);
}

CFTypeRef numberOf(long long value) {
    return CFNumberCreate(nullptr, kCFNumberLongLongType, &value);
}

CFTypeRef stringOf(const char* text) {
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

CFTypeRef dataOf(const char* bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes), static_cast<CFIndex>(std::strlen(bytes)));
}

CFTypeRef mutableDataOf(const char* bytes) {
    // Builds the bytes by appending to an empty mutable object, so equality is tested between
    // mutable and immutable data with the same bytes.
    CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
    CFDataAppendBytes(data, reinterpret_cast<const UInt8*>(bytes), static_cast<CFIndex>(std::strlen(bytes)));
    return data;
}

CFTypeRef uuidOf(const char* text) {
    // The temporary string is released when the function returns, after the UUID has been parsed
    // from it.
    CFOwned<CFTypeRef> string(stringOf(text));
    return CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(string.get()));
}

CFTypeRef errorOf(CFStringRef domain, CFIndex code, CFTypeRef description = nullptr) {
    const CFTypeRef key = kCFErrorLocalizedDescriptionKey;
    // Passes the localized-description key and value only when a description is given; otherwise
    // the pair count is 0 and the error has no user info.
    return CFErrorCreateWithUserInfoKeysAndValues(nullptr, domain, code, &key, &description, description ? 1 : 0);
}

TEST_F(ObjectModelTest, EqualObjectsHaveEqualHashes) {
    // In "large integer and rounded double", 9007199254740993 has no double, and its nearest
    // double, 2^53, must compare unequal instead of matching after rounding.
    const std::vector<EqualityCase> cases = {
        {"equal strings", [] { return stringOf("héllo"); }, [] { return stringOf("héllo"); }, true},
        {"string and constant string", [] { return stringOf("key"); }, [] { return CFRetain(CFSTR("key")); }, true},
        {"strings differing in case", [] { return stringOf("a"); }, [] { return stringOf("A"); }, false},
        {"empty strings", [] { return stringOf(""); }, [] { return stringOf(""); }, true},
        {"integer and equal double", [] { return numberOf(1LL); }, [] { return numberOf(1.0); }, true},
        {"integer and nearby double", [] { return numberOf(1LL); }, [] { return numberOf(1.5); }, false},
        {"large integer and rounded double", [] { return numberOf(9007199254740993LL); },
         [] { return numberOf(9007199254740992.0); }, false},
        {"NaN and NaN", [] { return numberOf(std::nan("")); }, [] { return CFRetain(kCFNumberNaN); }, true},
        {"string and number", [] { return stringOf("1"); }, [] { return numberOf(1LL); }, false},
        {"true and false", [] { return CFRetain(kCFBooleanTrue); }, [] { return CFRetain(kCFBooleanFalse); }, false},
        {"data and mutable data with equal bytes", [] { return dataOf("ab"); }, [] { return mutableDataOf("ab"); },
         true},
        {"data differing in one byte", [] { return dataOf("ab"); }, [] { return dataOf("ac"); }, false},
        {"empty data", [] { return dataOf(""); }, [] { return mutableDataOf(""); }, true},
        {"data and string of its bytes", [] { return dataOf("ab"); }, [] { return stringOf("ab"); }, false},
        {"UUIDs read in either case", [] { return uuidOf("0123ABCD-89ab-cdef-fedc-ba9876543210"); },
         [] { return uuidOf("0123abcd-89AB-CDEF-FEDC-BA9876543210"); }, true},
        {"UUIDs differing in one digit", [] { return uuidOf("0123ABCD-89ab-cdef-fedc-ba9876543210"); },
         [] { return uuidOf("0123ABCD-89ab-cdef-fedc-ba9876543211"); }, false},
        {"errors of one domain and code", [] { return errorOf(kCFErrorDomainPOSIX, 2); },
         [] { return CFErrorCreate(nullptr, kCFErrorDomainPOSIX, 2, nullptr); }, true},
        {"errors of one domain and description",
         [] { return errorOf(kCFErrorDomainPOSIX, 2, CFSTR("gone")); },
         [] { return errorOf(kCFErrorDomainPOSIX, 2, CFSTR("gone")); }, true},
        {"errors differing in description", [] { return errorOf(kCFErrorDomainPOSIX, 2, CFSTR("gone")); },
         [] { return errorOf(kCFErrorDomainPOSIX, 2, CFSTR("lost")); }, false},
        {"errors differing in code", [] { return errorOf(kCFErrorDomainPOSIX, 2); },
         [] { return errorOf(kCFErrorDomainPOSIX, 3); }, false},
        {"errors differing in domain", [] { return errorOf(kCFErrorDomainPOSIX, 2); },
         [] { return errorOf(kCFErrorDomainCocoa, 2); }, false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFTypeRef> a(c.a()), b(c.b());
        ASSERT_TRUE(a && b);
        // Equality is checked in both orders, and equal pairs must hash alike; unequal pairs are
        // allowed to share a hash.
        EXPECT_EQ(static_cast<bool>(CFEqual(a.get(), b.get())), c.equal);
        EXPECT_EQ(static_cast<bool>(CFEqual(b.get(), a.get())), c.equal);
        if (c.equal) {
            EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
        }
    }
}

TEST_F(ObjectModelTest, DescriptionsNameTheTypeAndTheValue) {
    struct Case {
        const char* name;
        std::function<CFTypeRef()> make;
        std::vector<std::string> contains;
    };
    // For the 36-byte data only part is expected in the description: the length, the leading bytes
    // 3031 ('0' and '1'), " ... " and the last byte 7a ('z').
    const std::vector<Case> cases = {
        {"string", [] { return stringOf("Zürich"); }, {"CFString", "Zürich"}},
        {"true", [] { return CFRetain(kCFBooleanTrue); }, {"CFBoolean", "true"}},
        {"number", [] { return numberOf(42LL); }, {"CFNumber", "42"}},
        {"bundle", [] { return CFRetain(CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon"))); },
         {"CFBundle", "com.apple.Carbon"}},
        {"data", [] { return dataOf("abc"); }, {"CFData", "length = 3", "616263"}},
        {"long data", [] { return dataOf("0123456789abcdefghijklmnopqrstuvwxyz"); },
         {"CFData", "length = 36", "3031", " ... ", "7a"}},
        {"UUID", [] { return uuidOf("0123abcd-89ab-cdef-fedc-ba9876543210"); },
         {"CFUUID", "0123ABCD-89AB-CDEF-FEDC-BA9876543210"}},
        {"error", [] { return errorOf(kCFErrorDomainCocoa, 260); }, {"CFError", "NSCocoaErrorDomain", "260"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFOwned<CFTypeRef> object(c.make());
        CFOwned<CFStringRef> description(CFCopyDescription(object.get()));
        ASSERT_NE(description, nullptr);
        const std::string text = utf8Of(description.get());
        // Each listed part must appear somewhere in the description; the full text is printed on
        // failure.
        for (const std::string& part : c.contains) EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

TEST_F(ObjectModelTest, ShowPrintsAStringsTextAndOtherwiseTheDescription) {
    CFOwned<CFStringRef> s = makeString("shown text ü");
    // Captures everything the three calls below write to standard error.
    testing::internal::CaptureStderr();
    CFShow(s.get());
    CFShow(kCFBooleanFalse);
    CFShow(nullptr);
    const std::string output = testing::internal::GetCapturedStderr();
    // A string prints as its raw text, so the first captured line is exactly that text; other
    // objects print their description, and null prints "(null)".
    EXPECT_EQ(output.substr(0, output.find('\n')), "shown text ü");
    EXPECT_NE(output.find("CFBoolean"), std::string::npos);
    EXPECT_NE(output.find("(null)"), std::string::npos);
}

TEST_F(ObjectModelTest, NullAllocatorMakesNothingAndDefaultAllocatorIsNil) {
    // The default allocator is the null pointer itself, so passing nullptr or kCFAllocatorDefault
    // is the same call.
    EXPECT_EQ(kCFAllocatorDefault, nullptr);
    ASSERT_NE(kCFAllocatorNull, nullptr);
    EXPECT_EQ(CFGetTypeID(kCFAllocatorNull), CFAllocatorGetTypeID());
    // The null allocator hands out no memory and ignores deallocation at any address, so an object
    // made with it comes back null.
    EXPECT_EQ(CFAllocatorAllocate(kCFAllocatorNull, 16, 0), nullptr);
    CFAllocatorDeallocate(kCFAllocatorNull, reinterpret_cast<void*>(0x1000));  // frees nothing
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorNull, "x", kCFStringEncodingUTF8), nullptr);

    void* memory = CFAllocatorAllocate(kCFAllocatorDefault, 32, 0);
    ASSERT_NE(memory, nullptr);
    // A null allocator argument reallocates with the default, and the block is then freed through
    // CFAllocatorGetDefault.
    memory = CFAllocatorReallocate(nullptr, memory, 64, 0);
    ASSERT_NE(memory, nullptr);
    CFAllocatorDeallocate(CFAllocatorGetDefault(), memory);
    // A request for zero bytes yields null.
    EXPECT_EQ(CFAllocatorAllocate(nullptr, 0, 0), nullptr);
}

TEST_F(ObjectModelTest, HeadersWorkFromC) {
    EXPECT_EQ(tvUseFromC(), 0);
}

}  // namespace
