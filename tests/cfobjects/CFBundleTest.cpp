/*
 * Tests the bundle wrapper. Bundles are made from identifiers, URLs and folders, and tested on
 * symbol lookups, the retained-string lookup and loading code. Fixture bundles Alpha and Beta sit
 * under TestBundle::Fixtures(); other tests build a bundle in a temporary folder by writing its
 * info and copying Alpha's executable. Retain counts show that each wrapper adds one retain and
 * gives it back. Recorded platform call counts show that a wrapper without a reference answers
 * every query without touching the platform.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/values/CFString.h"
#include "support/TempFolder.h"
#include "support/TestBundle.h"

namespace {

using CoreFoundation::CFArray;
using CoreFoundation::CFBundle;
using CoreFoundation::CFDictionary;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::OwnedString;
using cftest::RetainCount;

using testsupport::TestBundle;

// Reaches the class's internal factories.
struct BundleFactory : CFBundle {
    using CFBundle::MakeCFURL;
    using CFBundle::NewCFBundle;
};

// Every caller passes a fixture or bundle folder path, hence the true flag.
std::shared_ptr<CFURL> FolderURL(const std::string& path) {
    return CFURL::CreateFromPOSIXPath(path, true);
}

std::string PathOf(const std::shared_ptr<CFURL>& url) {
    // A missing URL prints as "<nil>", so a failed comparison reports it instead of dereferencing
    // null.
    return url ? url->Path(true).ToUTF8() : "<nil>";
}

std::string FixtureFolder(const char* name) {
    // For example, "Alpha" gives Fixtures() + "/Alpha.bundle".
    return TestBundle::Fixtures() + "/" + name + ".bundle";
}

// Every platform function a bundle wrapper calls, by name or linked.
const std::initializer_list<const char*> kBundleFunctions = {
    "CFBundleCopyBundleURL",      "CFBundleCopyExecutableURL",
    "CFBundleCopyPrivateFrameworksURL", "CFBundleCopyResourcesDirectoryURL",
    "CFBundleCopySupportFilesDirectoryURL", "CFBundleGetInfoDictionary",
    "CFBundleGetValueForInfoDictionaryKey", "CFBundleGetIdentifier",
    "CFBundleLoadExecutableAndReturnError", "CFBundleCreate",
    "CFBundleCreateBundlesFromDirectory", "CFStringCreateWithBytes", "CFRetain"};

class CFBundleTest : public CFObjectsTest {};

TEST_F(CFBundleTest, FromIdentifierWrapsOnlyKnownBundles) {
    struct Case {
        const char* identifier;
        bool known;
    };
    // The empty and unknown identifiers must give nil, and the two system identifiers must give
    // wrappers.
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
        // The platform's own bundle for the identifier, to compare handles and retain counts
        // against.
        const CFBundleRef platform = cftest::SystemBundle(c.identifier);
        EXPECT_EQ(bundle->Handle(), platform);
        EXPECT_EQ(bundle->TypeID(), ::CFBundleGetTypeID());
        // The count is read while the wrapper is alive, so dropping it must lower the count by
        // exactly one.
        const CFIndex held = RetainCount(platform);
        bundle.reset();
        EXPECT_EQ(RetainCount(platform), held - 1) << "the wrapper gives its own retain back";
    }
}

TEST_F(CFBundleTest, InternalFactoryGivesNilForNilAndChecksTheType) {
    for (bool owns : {false, true}) {
        // Null in gives null out whichever ownership flag is passed.
        EXPECT_EQ(BundleFactory::NewCFBundle(nullptr, HasOwnership(owns)), nullptr);
    }
    OwnedString text("not a bundle");
    EXPECT_THROW(BundleFactory::NewCFBundle(text.get(), HasOwnership(false)), fw::TypeMismatchException);
    // After the type mismatch throws, the string still has only its own retain.
    EXPECT_EQ(RetainCount(text.get()), 1);
}

TEST_F(CFBundleTest, ConstructionWithoutArgumentsWrapsTheMainBundle) {
    const CFBundleRef main = ::CFBundleGetMainBundle();
    const CFIndex before = RetainCount(main);
    {
        // With no arguments, New wraps the main bundle and takes one retain, which is released
        // when the scope ends.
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

        // The result is the address of the symbol, so it is dereferenced before comparing with the
        // constant's value.
        void* address = bundle->DataPointerNotRetained("kCFAllocatorNull");
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(*static_cast<const CFAllocatorRef*>(address), ::kCFAllocatorNull);
        EXPECT_EQ(bundle->DataPointerNotRetained("kCFNoSuchConstant"), nullptr);

        EXPECT_NE(bundle->FunctionPointerForName("CFRetain"), nullptr);
        EXPECT_EQ(bundle->FunctionPointerForName("CFNoSuchFunction"), nullptr);
    }
}

// Only a symbol whose stored value is a string comes back retained. Other objects, structures,
// numbers, unknown names and the empty name all give a fresh empty string with no retain. The
// caller releases the result in both cases.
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
            // Counts are reset before each lookup, so the CFRetain count belongs to that lookup
            // alone.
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
    // An empty wrapper answers nil for data and function lookups. The string lookup still returns
    // an empty string, yet none of the listed functions are recorded, not even the string creation
    // call.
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
    // The first call may ask the platform. Later calls, and TypeID on a new wrapper, must not call
    // CFBundleGetTypeID again.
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
    // Both wrappers hold one platform bundle, so dropping the first lowers its count by one and
    // the second still answers lookups.
    const CFIndex both = second->RefCount();
    first.reset();
    EXPECT_EQ(second->RefCount(), both - 1);
    EXPECT_NE(second->DataPointerNotRetained("kCFAllocatorNull"), nullptr);
}

TEST_F(CFBundleTest, AWrapperWithoutReferenceAnswersWithoutThePlatform) {
    auto empty = CFType::New<CFBundle>(CFTypeRef(nullptr), HasOwnership(false));
    ::TVCFResetCallCounts();
    // Each of these accessors must give nil on the empty wrapper.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<CFType>()>>> nils = {
        {"ExecutableFile", [&] { return empty->ExecutableFile(); }},
        {"FrameworksDirectory", [&] { return empty->FrameworksDirectory(); }},
        {"ResourcesDirectory", [&] { return empty->ResourcesDirectory(); }},
        {"SupportFilesDirectory", [&] { return empty->SupportFilesDirectory(); }},
        {"InfoDictionary", [&] { return empty->InfoDictionary(); }},
        {"InfoDictionaryValue", [&] { return empty->InfoDictionaryValue("CFBundleIdentifier"); }},
        {"URL", [&] { return empty->URL(); }},
        {"Resource", [&] { return empty->Resource("Greeting", "txt", ""); }},
    };
    for (const auto& [name, operation] : nils) EXPECT_EQ(operation(), nullptr) << name;
    // The empty wrapper gives an empty identifier, Load answers false and FolderItemValue throws.
    // Across all these calls, none of the bundle functions are recorded.
    EXPECT_TRUE(empty->Identifier().Bytes().empty());
    EXPECT_FALSE(empty->Load());
    EXPECT_THROW(empty->FolderItemValue(), fw::NilObjectException);
    EXPECT_EQ(Calls(kBundleFunctions), 0);
}

TEST_F(CFBundleTest, NilURLsMakeNothingAndLookNothingUp) {
    // Hidden, so that a lookup would raise.
    fw::FunctionLoader::Hide("CFBundleCreate");
    fw::FunctionLoader::Hide("CFBundleCreateBundlesFromDirectory");
    // A URL wrapper without a reference is handled like a null URL pointer.
    const auto holdingNone = CFType::New<CFURL>(CFTypeRef(nullptr), HasOwnership(true));
    for (const auto& url : {std::shared_ptr<CFURL>(), holdingNone}) {
        EXPECT_EQ(CFBundle::NewCFBundleFromURL(url), nullptr);
        // For either kind of missing URL, the folder listing still returns an array wrapper, but
        // one that holds no reference; the bundle from a URL is nil.
        const std::shared_ptr<CFArray> bundles = CFBundle::NewCFBundlesFromFolder(url);
        ASSERT_NE(bundles, nullptr);
        EXPECT_FALSE(bundles->HoldsReference());
    }
    // The internal URL factory also maps a null reference to nil.
    EXPECT_EQ(BundleFactory::MakeCFURL(nullptr, HasOwnership(true)), nullptr);
}

TEST_F(CFBundleTest, TheFunctionsMadeByNameRaiseWhenMissing) {
    const auto fixtures = FolderURL(TestBundle::Fixtures());
    const auto alpha = FolderURL(FixtureFolder("Alpha"));
    // Each entry names a function, the framework it is looked up in, and an action that must raise
    // function-not-found when that function cannot be found.
    cftest::ExpectEachRaisesFunctionNotFound({
        {"CFBundleCreate", "CoreFoundation.framework", [&] { CFBundle::NewCFBundleFromURL(alpha); }},
        {"CFBundleCreateBundlesFromDirectory", "CoreFoundation.framework",
         [&] { CFBundle::NewCFBundlesFromFolder(fixtures); }},
    });
}

TEST_F(CFBundleTest, AFixtureBundleFromItsURL) {
    struct Case {
        const char* name;
        bool frameworks, resources, support;
    };
    // Alpha has frameworks and resources folders but no support files folder; Beta has only the
    // support files folder.
    const std::vector<Case> cases = {{"Alpha", true, true, false}, {"Beta", false, false, true}};
    using Getter = std::shared_ptr<CFURL> (CFBundle::*)() const;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = FixtureFolder(c.name);
        const auto bundle = CFBundle::NewCFBundleFromURL(FolderURL(folder));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->Identifier().ToUTF8(), std::string("org.trevalune.tests.") + c.name);
        EXPECT_EQ(PathOf(bundle->URL()), folder);
        EXPECT_EQ(bundle->FolderItemValue()->NativePath(), std::filesystem::path(folder));
        EXPECT_EQ(PathOf(bundle->ExecutableFile()), TestBundle::FixtureExecutable(c.name));
        const std::vector<std::pair<Getter, bool>> folders = {{&CFBundle::FrameworksDirectory, c.frameworks},
                                                              {&CFBundle::ResourcesDirectory, c.resources},
                                                              {&CFBundle::SupportFilesDirectory, c.support}};
        for (const auto& [getter, present] : folders) EXPECT_EQ((*bundle.*getter)() != nullptr, present);

        const std::shared_ptr<CFDictionary> info = bundle->InfoDictionary();
        ASSERT_NE(info, nullptr);
        // Each fixture's info dictionary holds exactly three entries; an absent key gives nil.
        EXPECT_EQ(info->Count(), 3);
        const auto identifier = std::dynamic_pointer_cast<CFString>(bundle->InfoDictionaryValue("CFBundleIdentifier"));
        ASSERT_NE(identifier, nullptr);
        EXPECT_EQ(identifier->StringValue().ToUTF8(), bundle->Identifier().ToUTF8());
        EXPECT_EQ(bundle->InfoDictionaryValue("NoSuchKey"), nullptr);
        // The handle is cast back to a platform bundle so the platform itself confirms that
        // wrapping did not load the executable.
        EXPECT_FALSE(::CFBundleIsExecutableLoaded(static_cast<CFBundleRef>(const_cast<void*>(bundle->Handle()))));
    }
}

TEST_F(CFBundleTest, WrappersOfOneFolderShareItsPlatformBundleAndGiveTheirRetainBack) {
    const std::string folder = FixtureFolder("Alpha");
    const auto url = FolderURL(folder);
    // The test's own hold on the folder's bundle.
    const CFBundleRef held = ::CFBundleCreate(nullptr, static_cast<CFURLRef>(url->Handle()));
    ASSERT_NE(held, nullptr);
    const CFIndex before = RetainCount(held);
    {
        const auto first = CFBundle::NewCFBundleFromURL(url);
        const auto second = CFBundle::NewCFBundleFromURL(url);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->Handle(), held);
        EXPECT_EQ(second->Handle(), held);
        // Both wrappers reach the same platform bundle, and each adds one retain, which both give
        // back when they go out of scope.
        EXPECT_EQ(RetainCount(held), before + 2);
    }
    EXPECT_EQ(RetainCount(held), before);
    ::CFRelease(held);
}

TEST_F(CFBundleTest, AFolderListsItsBundlesWithoutLoadingThem) {
    const std::shared_ptr<CFArray> bundles = CFBundle::NewCFBundlesFromFolder(FolderURL(TestBundle::Fixtures()));
    ASSERT_NE(bundles, nullptr);
    // The fixture folder also holds a plain file and a plain folder, which must not appear; the
    // loop also expects the order Alpha, Beta.
    ASSERT_EQ(bundles->Count(), 2) << "the two bundles, neither the plain file nor the plain folder";
    const char* const names[] = {"Alpha", "Beta"};
    for (std::int64_t i = 0; i < 2; ++i) {
        // The element must come back as a bundle wrapper, not just as a CFType.
        const auto bundle = std::dynamic_pointer_cast<CFBundle>(bundles->CFValue(i));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->Identifier().ToUTF8(), std::string("org.trevalune.tests.") + names[i]);
        EXPECT_FALSE(::CFBundleIsExecutableLoaded(static_cast<CFBundleRef>(const_cast<void*>(bundle->Handle()))));
        EXPECT_FALSE(TestBundle::IsLoaded(TestBundle::FixtureExecutable(names[i])));
    }
}

TEST_F(CFBundleTest, CodeIsReachedOnlyAfterLoad) {
    testsupport::TempFolder temp;
    // Copy.bundle gets its own identifier and a copy of Alpha's executable named Code, so loading
    // it touches no fixture.
    TestBundle made(temp.Path(), "Copy.bundle");
    made.WriteInfo("org.trevalune.tests.copy", "Code");
    const std::string code = made.CopyExecutable(TestBundle::FixtureExecutable("Alpha"), "Code");
    const auto bundle = CFBundle::NewCFBundleFromURL(FolderURL(made.Path()));
    ASSERT_NE(bundle, nullptr);
    // Before Load, symbol lookups give nil, because the code is not yet in memory.
    EXPECT_EQ(bundle->FunctionPointerForName("TrevaluneFixtureAnswer"), nullptr);
    EXPECT_EQ(bundle->DataPointerNotRetained("TrevaluneFixtureNumber"), nullptr);
    EXPECT_FALSE(TestBundle::IsLoaded(code)) << "asking for a symbol loads nothing";

    // After Load, the same names resolve: the function answers 1 and the data reads 1.
    ASSERT_TRUE(bundle->Load());
    EXPECT_TRUE(TestBundle::IsLoaded(code));
    auto answer = reinterpret_cast<int (*)()>(bundle->FunctionPointerForName("TrevaluneFixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 1);
    const auto* number = static_cast<const int*>(bundle->DataPointerNotRetained("TrevaluneFixtureNumber"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(*number, 1);
}

TEST_F(CFBundleTest, ARefusedLoadAnswersFalseAndKeepsNoError) {
    testsupport::TempFolder temp;
    TestBundle made(temp.Path(), "Open.bundle");
    made.WriteInfo("org.trevalune.tests.open", "Code");
    // The executable is copied with mode 0777, and for this copy Load must answer false.
    const std::string code = made.CopyExecutable(TestBundle::FixtureExecutable("Alpha"), "Code", 0777);
    const auto bundle = CFBundle::NewCFBundleFromURL(FolderURL(made.Path()));
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->Load());
    EXPECT_FALSE(TestBundle::IsLoaded(code));
    // No error object is left alive, so the error the refused load produced was released.
    EXPECT_EQ(::TVCFLiveObjectCount(::CFErrorGetTypeID()), 0) << "the error was released";
}

TEST_F(CFBundleTest, ResourceIsNilAlsoForAResourceTheBundleHolds) {
    const std::string folder = FixtureFolder("Alpha");
    // The file is checked on disk first, so nil from Resource cannot come from a missing fixture.
    ASSERT_TRUE(std::filesystem::exists(folder + "/Contents/Resources/Greeting.txt"));
    const auto bundle = CFBundle::NewCFBundleFromURL(FolderURL(folder));
    ASSERT_NE(bundle, nullptr);
    // The name with a separate type, the name with its extension, and all-empty arguments each
    // give nil.
    for (const auto& [name, type, subfolder] : {std::tuple{"Greeting", "txt", ""}, std::tuple{"Greeting.txt", "", ""},
                                                std::tuple{"", "", ""}}) {
        EXPECT_EQ(bundle->Resource(name, type, subfolder), nullptr) << name << "." << type;
    }
}

}  // namespace
