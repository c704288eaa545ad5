// Lookup by name: the function loader, the system bundles, the exported
// constants, hidden names and the call counters.
#include "CFTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using LoaderTest = CFTest;

CFBundleRef coreFoundationBundle() {
    // Returns the bundle registered under this identifier, or nullptr; the test
    // SystemBundlesAreKnownByTheirIdentifiers expects the same pointer on every call.
    return CFBundleGetBundleWithIdentifier(CFSTR("com.apple.CoreFoundation"));
}

CFBundleRef carbonBundle() {
    return CFBundleGetBundleWithIdentifier(CFSTR("com.apple.Carbon"));
}

// One lookup path: name is used in failure traces, and find returns the address for a symbol name,
// or nullptr.
struct Route {
    const char* name;
    std::function<void*(const char*)> find;
};

// The name string is made for this one lookup and released on return.
void* dataPointer(CFBundleRef bundle, const char* name) {
    CFOwned<CFStringRef> symbol = makeString(name);
    return CFBundleGetDataPointerForName(bundle, symbol.get());
}

void* functionPointer(CFBundleRef bundle, const char* name) {
    CFOwned<CFStringRef> symbol = makeString(name);
    return CFBundleGetFunctionPointerForName(bundle, symbol.get());
}

// The four ways the object layer reads an exported constant.
std::vector<Route> dataRoutes() {
    return {
        {"bundle com.apple.CoreFoundation", [](const char* n) { return dataPointer(coreFoundationBundle(), n); }},
        {"bundle com.apple.Carbon", [](const char* n) { return dataPointer(carbonBundle(), n); }},
        {"library CoreFoundation.framework",
         [](const char* n) { return TVFunctionLoaderResolve("CoreFoundation.framework", n); }},
        {"library Carbon.framework", [](const char* n) { return TVFunctionLoaderResolve("Carbon.framework", n); }},
    };
}

// The four ways it finds a function.
std::vector<Route> functionRoutes() {
    // The library routes are the same as for data, because TVFunctionLoaderResolve accepts both
    // data and function names.
    return {
        {"bundle com.apple.CoreFoundation", [](const char* n) { return functionPointer(coreFoundationBundle(), n); }},
        {"bundle com.apple.Carbon", [](const char* n) { return functionPointer(carbonBundle(), n); }},
        {"library CoreFoundation.framework",
         [](const char* n) { return TVFunctionLoaderResolve("CoreFoundation.framework", n); }},
        {"library Carbon.framework", [](const char* n) { return TVFunctionLoaderResolve("Carbon.framework", n); }},
    };
}

// Decides how expectConstantAt checks the memory at a constant's address: the first four after
// MinusInfinity are read in place, the rest as an object reference.
enum class Kind { True, False, Null, NaN, PlusInfinity, MinusInfinity, Interval1904, NullAllocator,
                  ArrayCallBacks, KeyCallBacks, ValueCallBacks, String };

struct ConstantCase {
    const char* name;
    Kind kind;
    // The address of the linked symbol, so the object found by name can be compared with the one
    // the program links to.
    const void* linked;          // the same constant as the linker sees it
    const char* text = nullptr;  // the text of a string constant
};

// Stringizes the symbol to give its lookup name and takes its address, so the name and the linked
// pointer cannot drift apart.
#define STRING_CONSTANT(symbol, text) {#symbol, Kind::String, &symbol, text}

const std::vector<ConstantCase>& constantCases() {
    // A function-local static builds the table once, keeping the same vector for every test.
    static const std::vector<ConstantCase> cases = {
        {"kCFBooleanTrue", Kind::True, &kCFBooleanTrue},
        {"kCFBooleanFalse", Kind::False, &kCFBooleanFalse},
        {"kCFNull", Kind::Null, &kCFNull},
        {"kCFNumberNaN", Kind::NaN, &kCFNumberNaN},
        {"kCFNumberPositiveInfinity", Kind::PlusInfinity, &kCFNumberPositiveInfinity},
        {"kCFNumberNegativeInfinity", Kind::MinusInfinity, &kCFNumberNegativeInfinity},
        {"kCFAbsoluteTimeIntervalSince1904", Kind::Interval1904, &kCFAbsoluteTimeIntervalSince1904},
        {"kCFAllocatorNull", Kind::NullAllocator, &kCFAllocatorNull},
        {"kCFTypeArrayCallBacks", Kind::ArrayCallBacks, &kCFTypeArrayCallBacks},
        {"kCFTypeDictionaryKeyCallBacks", Kind::KeyCallBacks, &kCFTypeDictionaryKeyCallBacks},
        {"kCFTypeDictionaryValueCallBacks", Kind::ValueCallBacks, &kCFTypeDictionaryValueCallBacks},
        STRING_CONSTANT(kCFStreamPropertyAppendToFile, "kCFStreamPropertyAppendToFile"),
        STRING_CONSTANT(kCFStreamPropertyDataWritten, "kCFStreamPropertyDataWritten"),
        STRING_CONSTANT(kCFStreamPropertyFileCurrentOffset, "kCFStreamPropertyFileCurrentOffset"),
        STRING_CONSTANT(kCFStreamPropertySocketNativeHandle, "kCFStreamPropertySocketNativeHandle"),
        STRING_CONSTANT(kCFStreamPropertySocketRemoteHostName, "kCFStreamPropertySocketRemoteHostName"),
        STRING_CONSTANT(kCFStreamPropertySocketRemotePortNumber, "kCFStreamPropertySocketRemotePortNumber"),
        STRING_CONSTANT(kCFURLAttributeModificationDateKey, "NSURLAttributeModificationDateKey"),
        STRING_CONSTANT(kCFURLContentAccessDateKey, "NSURLContentAccessDateKey"),
        STRING_CONSTANT(kCFURLContentModificationDateKey, "NSURLContentModificationDateKey"),
        STRING_CONSTANT(kCFURLCreationDateKey, "NSURLCreationDateKey"),
        STRING_CONSTANT(kCFURLFileSizeKey, "NSURLFileSizeKey"),
        STRING_CONSTANT(kCFURLHasHiddenExtensionKey, "NSURLHasHiddenExtensionKey"),
        STRING_CONSTANT(kCFURLIsAliasFileKey, "NSURLIsAliasFileKey"),
        STRING_CONSTANT(kCFURLIsDirectoryKey, "NSURLIsDirectoryKey"),
        STRING_CONSTANT(kCFURLIsExecutableKey, "NSURLIsExecutableKey"),
        STRING_CONSTANT(kCFURLIsHiddenKey, "NSURLIsHiddenKey"),
        STRING_CONSTANT(kCFURLIsMountTriggerKey, "NSURLIsMountTriggerKey"),
        STRING_CONSTANT(kCFURLIsPackageKey, "NSURLIsPackageKey"),
        STRING_CONSTANT(kCFURLIsReadableKey, "NSURLIsReadableKey"),
        STRING_CONSTANT(kCFURLIsRegularFileKey, "NSURLIsRegularFileKey"),
        STRING_CONSTANT(kCFURLIsSymbolicLinkKey, "NSURLIsSymbolicLinkKey"),
        STRING_CONSTANT(kCFURLIsSystemImmutableKey, "NSURLIsSystemImmutableKey"),
        STRING_CONSTANT(kCFURLIsUserImmutableKey, "NSURLIsUserImmutableKey"),
        STRING_CONSTANT(kCFURLIsVolumeKey, "NSURLIsVolumeKey"),
        STRING_CONSTANT(kCFURLIsWritableKey, "NSURLIsWritableKey"),
        STRING_CONSTANT(kCFURLLabelNumberKey, "NSURLLabelNumberKey"),
        STRING_CONSTANT(kCFURLLinkCountKey, "NSURLLinkCountKey"),
        STRING_CONSTANT(kCFURLLocalizedLabelKey, "NSURLLocalizedLabelKey"),
        STRING_CONSTANT(kCFURLLocalizedNameKey, "NSURLLocalizedNameKey"),
        STRING_CONSTANT(kCFURLLocalizedTypeDescriptionKey, "NSURLLocalizedTypeDescriptionKey"),
        STRING_CONSTANT(kCFURLNameKey, "NSURLNameKey"),
        STRING_CONSTANT(kCFURLParentDirectoryURLKey, "NSURLParentDirectoryURLKey"),
        STRING_CONSTANT(kCFURLTotalFileAllocatedSizeKey, "NSURLTotalFileAllocatedSizeKey"),
        STRING_CONSTANT(kCFURLTypeIdentifierKey, "NSURLTypeIdentifierKey"),
        STRING_CONSTANT(kCFURLVolumeURLKey, "NSURLVolumeURLKey"),
        STRING_CONSTANT(kCFErrorDomainPOSIX, "NSPOSIXErrorDomain"),
        STRING_CONSTANT(kCFErrorDomainOSStatus, "NSOSStatusErrorDomain"),
        STRING_CONSTANT(kCFErrorDomainCocoa, "NSCocoaErrorDomain"),
        STRING_CONSTANT(kCFErrorLocalizedDescriptionKey, "NSLocalizedDescription"),
        STRING_CONSTANT(kCFErrorLocalizedFailureReasonKey, "NSLocalizedFailureReason"),
    };
    return cases;
}

// For object constants, the symbol's storage holds the object reference. memcpy reads it from the
// raw address without dereferencing it through a typed pointer.
CFTypeRef objectAt(const void* address) {
    CFTypeRef value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

double numberValue(CFTypeRef number) {
    // If the conversion fails, the EXPECT records a failure and 0 comes back.
    double value = 0;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberFloat64Type, &value));
    return value;
}

// Retain, release, equality and hash callbacks behave as object callbacks.
template <class CallBacks>
void expectObjectCallBacks(const CallBacks& found, const CallBacks& linked) {
    EXPECT_EQ(found.version, 0);
    EXPECT_EQ(found.retain, linked.retain);
    EXPECT_EQ(found.release, linked.release);
    EXPECT_EQ(found.equal, linked.equal);
    // ASSERT leaves only this helper on failure; the caller goes on to its next case.
    ASSERT_TRUE(found.retain && found.release && found.equal && found.copyDescription);
    CFOwned<CFStringRef> a = makeString("value"), b = makeString("value");
    // Retain must return its argument and raise the count, and release must undo it.
    EXPECT_EQ(found.retain(nullptr, a.get()), a.get());
    EXPECT_EQ(CFGetRetainCount(a.get()), 2);
    found.release(nullptr, a.get());
    EXPECT_EQ(CFGetRetainCount(a.get()), 1);
    // Two separately made strings with equal text must be equal through the callback.
    EXPECT_TRUE(found.equal(a.get(), b.get()));
    CFOwned<CFStringRef> description(found.copyDescription(a.get()));
    EXPECT_NE(utf8Of(description.get()).find("value"), std::string::npos);
}

void expectConstantAt(const ConstantCase& c, const void* address) {
    // The four kinds handled here are not object references, so they are checked at the address
    // itself and return early.
    switch (c.kind) {
        case Kind::Interval1904: {
            double value;
            std::memcpy(&value, address, sizeof value);
            // The value is checked against a literal and against the linked constant.
            EXPECT_EQ(value, 3061152000.0);
            EXPECT_EQ(value, kCFAbsoluteTimeIntervalSince1904);
            return;
        }
        case Kind::ArrayCallBacks:
            expectObjectCallBacks(*static_cast<const CFArrayCallBacks*>(address), kCFTypeArrayCallBacks);
            return;
        case Kind::KeyCallBacks: {
            const auto& found = *static_cast<const CFDictionaryKeyCallBacks*>(address);
            expectObjectCallBacks(found, kCFTypeDictionaryKeyCallBacks);
            CFOwned<CFStringRef> a = makeString("k"), b = makeString("k");
            // Only key callbacks carry a hash; equal strings must hash alike.
            ASSERT_NE(found.hash, nullptr);
            EXPECT_EQ(found.hash(a.get()), found.hash(b.get()));
            return;
        }
        case Kind::ValueCallBacks:
            expectObjectCallBacks(*static_cast<const CFDictionaryValueCallBacks*>(address),
                                  kCFTypeDictionaryValueCallBacks);
            return;
        default: break;
    }
    // Every remaining kind stores an object reference at the address.
    const CFTypeRef value = objectAt(address);
    ASSERT_NE(value, nullptr);
    // Compares with the object read from the linked symbol's address, not only its type.
    EXPECT_EQ(value, objectAt(c.linked)) << "not the object the linker gives";
    switch (c.kind) {
        case Kind::True:
        case Kind::False:
            EXPECT_EQ(CFGetTypeID(value), CFBooleanGetTypeID());
            EXPECT_EQ(static_cast<bool>(CFBooleanGetValue(static_cast<CFBooleanRef>(value))), c.kind == Kind::True);
            break;
        case Kind::Null: EXPECT_EQ(CFGetTypeID(value), CFNullGetTypeID()); break;
        case Kind::NaN: EXPECT_TRUE(std::isnan(numberValue(value))); break;
        case Kind::PlusInfinity: EXPECT_EQ(numberValue(value), INFINITY); break;
        case Kind::MinusInfinity: EXPECT_EQ(numberValue(value), -INFINITY); break;
        case Kind::NullAllocator:
            EXPECT_EQ(CFGetTypeID(value), CFAllocatorGetTypeID());
            // The null allocator refuses to allocate even 8 bytes.
            EXPECT_EQ(CFAllocatorAllocate(static_cast<CFAllocatorRef>(value), 8, 0), nullptr);
            break;
        case Kind::String:
            EXPECT_EQ(CFGetTypeID(value), CFStringGetTypeID());
            EXPECT_EQ(utf8Of(static_cast<CFStringRef>(value)), c.text);
            break;
        default: break;
    }
}

TEST_F(LoaderTest, EveryConstantIsFoundThroughBothBundlesAndBothLibraryNames) {
    // 11 non-string constants + 6 stream keys + 29 URL keys + 5 error strings = 51. The check
    // catches an entry dropped from the table.
    EXPECT_EQ(constantCases().size(), 11u + 6u + 29u + 5u);
    for (const ConstantCase& c : constantCases()) {
        std::vector<void*> addresses;
        for (const Route& route : dataRoutes()) {
            SCOPED_TRACE(testing::Message() << c.name << " through " << route.name);
            void* address = route.find(c.name);
            ASSERT_NE(address, nullptr);
            expectConstantAt(c, address);
            addresses.push_back(address);
        }
        // All four routes must give the same address: one symbol, not a copy per library or
        // bundle.
        for (void* address : addresses) EXPECT_EQ(address, addresses.front()) << c.name << ": one symbol";
    }
}

TEST_F(LoaderTest, ValueAtAConstantsAddressIsAnObjectExactlyWhenTheConstantIsOne) {
    for (const ConstantCase& c : constantCases()) {
        SCOPED_TRACE(c.name);
        const void* address = dataPointer(carbonBundle(), c.name);
        ASSERT_NE(address, nullptr);
        bool holdsObject = true;
        switch (c.kind) {
            case Kind::Interval1904:
            case Kind::ArrayCallBacks:
            case Kind::KeyCallBacks:
            case Kind::ValueCallBacks: holdsObject = false; break;
            default: break;
        }
        // Dereferenced, each address holds an object for every kind except the four stored in
        // place.
        EXPECT_EQ(static_cast<bool>(TVCFIsObject(objectAt(address))), holdsObject);
        // The address itself is never an object, which keeps a symbol's storage apart from its
        // contents.
        EXPECT_FALSE(TVCFIsObject(address)) << "the symbol's own storage is no object";
    }
}

TEST_F(LoaderTest, FunctionsAreFoundThroughBothBundlesAndBothLibraryNames) {
    CFOwned<CFStringRef> s = makeString("counted");
    for (const Route& route : functionRoutes()) {
        SCOPED_TRACE(route.name);
        // Each route's result is cast back to the real signature and called, so the pointer can be
        // used as well as compared.
        auto getRetainCount = reinterpret_cast<CFIndex (*)(CFTypeRef)>(route.find("CFGetRetainCount"));
        ASSERT_NE(getRetainCount, nullptr);
        // Every route gives the very function the program links to.
        EXPECT_EQ(getRetainCount, &CFGetRetainCount);
        // s has only its owner's retain, so a call through the pointer reads 1.
        EXPECT_EQ(getRetainCount(s.get()), 1);
        EXPECT_NE(route.find("CFStringCreateWithBytes"), nullptr);
        EXPECT_NE(route.find("CFBundleGetDataPointerForName"), nullptr);
        // The test-support function TVCFIsObject is found by name like the public functions.
        auto isObject = reinterpret_cast<Boolean (*)(const void*)>(route.find("TVCFIsObject"));
        ASSERT_NE(isObject, nullptr);
        EXPECT_EQ(isObject, &TVCFIsObject);
        EXPECT_TRUE(isObject(s.get()));
    }
}

TEST_F(LoaderTest, UnknownNamesAndOtherLibrariesSymbolsAreNotFound) {
    const std::vector<const char*> names = {
        "",
        "kCFNoSuchConstant",
        "CFNoSuchFunction",
        "kcfbooleantrue",
        "kCFBooleanTrue ",
        "malloc",                  // the C library, which the two libraries use
        "strlen",
        "_ZN2tv6retainEPKv",       // the library's own internals
        "_ZN2tv11encodings6decodeEjPKhmb",
    };
    for (const char* name : names) {
        for (const Route& route : dataRoutes()) {
            SCOPED_TRACE(testing::Message() << '"' << name << "\" through " << route.name);
            // Every name is refused as data and, in the loop below, as a function.
            EXPECT_EQ(route.find(name), nullptr);
        }
        for (const Route& route : functionRoutes()) {
            SCOPED_TRACE(testing::Message() << '"' << name << "\" as a function through " << route.name);
            EXPECT_EQ(route.find(name), nullptr);
        }
    }
    // A null symbol name finds nothing.
    EXPECT_EQ(TVFunctionLoaderResolve("CoreFoundation.framework", nullptr), nullptr);
}

TEST_F(LoaderTest, OnlyTheTwoLibraryNamesAreKnown) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"CoreFoundation.framework", true},
        {"Carbon.framework", true},
        {"Foundation.framework", false},
        {"CoreFoundation", false},
        {"coreFoundation.framework", false},
        {"libCoreFoundation.so", false},
        {"", false},
    };
    // Only the exact two names resolve; case, suffix and prefix all count.
    for (const auto& [library, known] : cases) {
        SCOPED_TRACE(library);
        EXPECT_EQ(TVFunctionLoaderResolve(library, "CFRetain") != nullptr, known);
    }
    // A null library name finds nothing.
    EXPECT_EQ(TVFunctionLoaderResolve(nullptr, "CFRetain"), nullptr);
}

TEST_F(LoaderTest, BundleLookupsTellDataFromFunctions) {
    for (CFBundleRef bundle : {coreFoundationBundle(), carbonBundle()}) {
        // A bundle's function lookup refuses data symbols, and its data lookup refuses functions.
        EXPECT_EQ(functionPointer(bundle, "kCFNull"), nullptr);
        EXPECT_EQ(dataPointer(bundle, "CFRetain"), nullptr);
    }
    // The loader itself takes either.
    EXPECT_NE(TVFunctionLoaderResolve("Carbon.framework", "kCFNull"), nullptr);
    EXPECT_NE(TVFunctionLoaderResolve("Carbon.framework", "CFRetain"), nullptr);
}

TEST_F(LoaderTest, HiddenNamesAreNotFoundUntilShownAgain) {
    // Hiding is by name and affects every route at once.
    TVFunctionLoaderHide("kCFNull");
    TVFunctionLoaderHide("CFRetain");
    for (const Route& route : dataRoutes()) {
        SCOPED_TRACE(route.name);
        EXPECT_EQ(route.find("kCFNull"), nullptr);
        EXPECT_NE(route.find("kCFBooleanTrue"), nullptr) << "only the hidden name goes";
    }
    for (const Route& route : functionRoutes()) {
        SCOPED_TRACE(route.name);
        EXPECT_EQ(route.find("CFRetain"), nullptr);
        EXPECT_NE(route.find("CFRelease"), nullptr);
    }
    // Linked calls bypass the loader, so hiding has no effect on them.
    EXPECT_EQ(CFRetain(kCFNull), kCFNull) << "hiding does not touch linked calls";

    TVFunctionLoaderUnhide("kCFNull");
    for (const Route& route : dataRoutes()) EXPECT_NE(route.find("kCFNull"), nullptr) << route.name;
    // Unhiding kCFNull leaves CFRetain hidden.
    EXPECT_EQ(TVFunctionLoaderResolve("CoreFoundation.framework", "CFRetain"), nullptr);

    TVFunctionLoaderHide("CFRelease");
    // Unhiding all clears both CFRetain and the CFRelease hidden just before.
    TVFunctionLoaderUnhideAll();
    for (const Route& route : functionRoutes()) {
        EXPECT_NE(route.find("CFRetain"), nullptr) << route.name;
        EXPECT_NE(route.find("CFRelease"), nullptr) << route.name;
    }
    TVFunctionLoaderUnhide("never hidden");  // harmless
}

TEST_F(LoaderTest, RegisteredNamesAreFoundAsByNameAndFollowHides) {
    struct Case {
        const char* library;
        const char* name;
        bool found;
    };
    const std::vector<Case> cases = {
        {"CoreFoundation.framework", "CFRetain", true},
        {"Carbon.framework", "CFRetain", true},
        {"Carbon.framework", "kCFNull", true},
        {"Carbon.framework", "CFNoSuchFunction", false},
        {"Carbon.framework", "malloc", false},
        {"Foundation.framework", "CFRetain", false},
    };
    std::vector<CFIndex> keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in " << c.library);
        // Registering gives a key even for pairs that resolve to nothing, so only a missing name
        // gets -1.
        const CFIndex key = TVFunctionLoaderRegister(c.library, c.name);
        ASSERT_GE(key, 0);
        // Registering the same pair again returns the same key.
        EXPECT_EQ(TVFunctionLoaderRegister(c.library, c.name), key) << "one key per pair";
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << "another pair's key";
        keys.push_back(key);
        // Resolving twice gives the same answer as a fresh by-name lookup, so a kept resolution
        // never differs from a direct one.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(TVFunctionLoaderResolveRegistered(key), TVFunctionLoaderResolve(c.library, c.name));
        }
        EXPECT_EQ(TVFunctionLoaderResolveRegistered(key) != nullptr, c.found);
    }

    // Each way of hiding and showing reaches the kept resolutions at once.
    const auto found = [&](size_t i) { return TVFunctionLoaderResolveRegistered(keys[i]) != nullptr; };
    TVFunctionLoaderHide("CFRetain");
    EXPECT_FALSE(found(0));
    EXPECT_FALSE(found(1));
    EXPECT_TRUE(found(2)) << "only the hidden name goes";
    TVFunctionLoaderUnhide("CFRetain");
    EXPECT_TRUE(found(0));
    EXPECT_TRUE(found(1));
    TVFunctionLoaderHide("kCFNull");
    EXPECT_FALSE(found(2));
    TVFunctionLoaderUnhideAll();
    EXPECT_TRUE(found(2));
    // Once everything is shown again, the kept resolution is the linked CFRetain itself.
    EXPECT_EQ(TVFunctionLoaderResolveRegistered(keys[0]), reinterpret_cast<void*>(&CFRetain));
}

TEST_F(LoaderTest, MissingNamesGetNoKeyAndUnknownKeysFindNothing) {
    EXPECT_EQ(TVFunctionLoaderRegister(nullptr, "CFRetain"), -1);
    EXPECT_EQ(TVFunctionLoaderRegister("Carbon.framework", nullptr), -1);
    EXPECT_EQ(TVFunctionLoaderRegister("Carbon.framework", ""), -1);
    // Negative keys and a key far beyond any registered one resolve to nothing.
    for (CFIndex key : {CFIndex(-1), CFIndex(-2), CFIndex(1) << 40}) {
        EXPECT_EQ(TVFunctionLoaderResolveRegistered(key), nullptr) << key;
    }
}

TEST_F(LoaderTest, SystemBundlesAreKnownByTheirIdentifiers) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"com.apple.CoreFoundation", true},
        {"com.apple.Carbon", true},
        {"", false},
        {"com.apple.Foundation", false},
        {"com.apple.carbon", false},
        {"com.apple.Carbon ", false},
    };
    for (const auto& [identifier, known] : cases) {
        SCOPED_TRACE(identifier);
        CFOwned<CFStringRef> id = makeString(identifier);
        CFBundleRef bundle = CFBundleGetBundleWithIdentifier(id.get());
        EXPECT_EQ(bundle != nullptr, known);
        if (!bundle) continue;
        EXPECT_EQ(CFGetTypeID(bundle), CFBundleGetTypeID());
        EXPECT_TRUE(CFEqual(CFBundleGetIdentifier(bundle), id.get()));
        // Repeated lookups return the same bundle pointer.
        EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), bundle) << "the same bundle every time";
    }
    EXPECT_NE(coreFoundationBundle(), carbonBundle());
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(nullptr), nullptr);
    // An object that is not a string finds no bundle.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(reinterpret_cast<CFStringRef>(kCFNull)), nullptr);
}

TEST_F(LoaderTest, MainBundleIsTheRunningProgram) {
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CFGetTypeID(main), CFBundleGetTypeID());
    // The main bundle has no identifier, and lookups through it do not reach the C library.
    EXPECT_EQ(CFBundleGetIdentifier(main), nullptr);
    EXPECT_EQ(dataPointer(main, "malloc"), nullptr);
}

TEST_F(LoaderTest, LookupsOnSomethingOtherThanABundleFindNothing) {
    EXPECT_EQ(CFBundleGetDataPointerForName(nullptr, CFSTR("kCFNull")), nullptr);
    EXPECT_EQ(CFBundleGetFunctionPointerForName(nullptr, CFSTR("CFRetain")), nullptr);
    EXPECT_EQ(CFBundleGetDataPointerForName(reinterpret_cast<CFBundleRef>(const_cast<void*>(
                                                static_cast<const void*>(kCFNull))),
                                            CFSTR("kCFNull")),
              nullptr);
    EXPECT_EQ(CFBundleGetDataPointerForName(carbonBundle(), nullptr), nullptr);
    // The 9 characters include a zero and one after it. A lookup that stopped at the zero would
    // find kCFNull, so nullptr shows the whole name is used.
    const UniChar withZero[] = {'k', 'C', 'F', 'N', 'u', 'l', 'l', 0, 'x'};
    CFOwned<CFStringRef> name(CFStringCreateWithCharacters(nullptr, withZero, 9));
    EXPECT_EQ(CFBundleGetDataPointerForName(carbonBundle(), name.get()), nullptr) << "a zero inside the name";
}

TEST_F(LoaderTest, CallCountersCountPublicCallsOnly) {
    // Counters are shared state, so they are zeroed before counting.
    TVCFResetCallCounts();
    EXPECT_EQ(TVCFCallCount("CFGetTypeID"), 0);
    CFGetTypeID(kCFNull);
    CFGetTypeID(kCFNull);
    auto getTypeID = reinterpret_cast<CFTypeID (*)(CFTypeRef)>(TVFunctionLoaderResolve("Carbon.framework",
                                                                                       "CFGetTypeID"));
    ASSERT_NE(getTypeID, nullptr);
    getTypeID(kCFNull);
    // Two direct calls + one through the loader = 3.
    EXPECT_EQ(TVCFCallCount("CFGetTypeID"), 3) << "calls through the loader count too";
    // The resolve call itself is counted once.
    EXPECT_EQ(TVCFCallCount("TVFunctionLoaderResolve"), 1);

    // The library's own work calls none of the public functions.
    CFBundleRef carbon = carbonBundle();
    CFOwned<CFStringRef> name = makeString("kCFNull");
    CFOwned<CFStringRef> s = makeString("x");
    // Counters are zeroed after the setup, so the calls made to build the bundle and strings do
    // not count.
    TVCFResetCallCounts();
    EXPECT_NE(CFBundleGetDataPointerForName(carbon, name.get()), nullptr);
    CFOwned<CFStringRef> description(CFCopyDescription(s.get()));
    s.reset();
    for (const char* name : {"CFRetain", "CFGetTypeID", "CFStringGetLength", "CFStringGetCString",
                             "TVFunctionLoaderResolve", "__CFStringMakeConstantString"}) {
        EXPECT_EQ(TVCFCallCount(name), 0) << name;
    }
    // s.reset() is the only release made after the reset, so the library's own work added none.
    EXPECT_EQ(TVCFCallCount("CFRelease"), 1);
    EXPECT_EQ(TVCFCallCount("CFBundleGetDataPointerForName"), 1);

    TVCFResetCallCounts();
    EXPECT_EQ(TVCFCallCount("CFRelease"), 0);
    EXPECT_EQ(TVCFCallCount("NoSuchFunction"), 0);
    // A null or unknown name reads as 0.
    EXPECT_EQ(TVCFCallCount(nullptr), 0);
}

TEST_F(LoaderTest, LiveObjectCountsAreKeptPerType) {
    // Counts are taken relative to this start, so objects left live elsewhere do not matter.
    const CFIndex strings = TVCFLiveObjectCount(CFStringGetTypeID());
    const CFIndex numbers = TVCFLiveObjectCount(CFNumberGetTypeID());
    CFOwned<CFStringRef> s = makeString("one");
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), strings + 1);
    EXPECT_EQ(TVCFLiveObjectCount(CFNumberGetTypeID()), numbers);
    s.reset();
    EXPECT_EQ(TVCFLiveObjectCount(CFStringGetTypeID()), strings);
    // A type ID that no type uses has a count of 0.
    EXPECT_EQ(TVCFLiveObjectCount(1000000), 0);
}

}  // namespace
