// Bundle folders: both layouts with the URLs of their parts and their
// information, one object per real folder, listing a folder, the main bundle
// of a program outside any bundle, Info.plist as outside input, and loading
// a bundle's code only when it passes every check.
#include "CFTestSupport.h"

#include "support/TempFolder.h"
#include "support/TestBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolder;
using testsupport::TestBundle;
using Layout = TestBundle::Layout;

using BundleTest = CFTest;

CFOwned<CFURLRef> pathURL(const std::string& path, bool isDirectory = true) {
    return CFOwned<CFURLRef>(
        CFURLCreateWithFileSystemPath(nullptr, makeString(path).get(), kCFURLPOSIXPathStyle, isDirectory));
}

CFOwned<CFBundleRef> bundleAt(const std::string& path) {
    return CFOwned<CFBundleRef>(CFBundleCreate(nullptr, pathURL(path).get()));
}

// The path a copied URL names; "<null>" for no URL.
std::string pathOf(CFURLRef copied) {
    CFOwned<CFURLRef> url(copied);
    if (!url) return "<null>";
    char buffer[PATH_MAX];
    if (!CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
        return "<no path>";
    return buffer;
}

// The identifier comes under the Get rule and is not released here. A bundle without one yields
// "<null>", which is the same text infoText and pathOf use for absence.
std::string identifierOf(CFBundleRef bundle) {
    const CFStringRef identifier = CFBundleGetIdentifier(bundle);
    return identifier ? utf8Of(identifier) : "<null>";
}

// The string under a key of the information dictionary; "<null>" when there
// is none, "<not a string>" for another value.
std::string infoText(CFBundleRef bundle, const char* key) {
    // The value is borrowed, not owned. Its type is checked before the cast because an Info.plist
    // may hold any plist type under a key, as the integer cases further down do.
    const CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, makeString(key).get());
    if (!value) return "<null>";
    if (CFGetTypeID(value) != CFStringGetTypeID()) return "<not a string>";
    return utf8Of(static_cast<CFStringRef>(value));
}

// Returns nullptr when the name is not found, and also before the bundle's code is loaded, as the
// tests check on both sides of a load.
void* functionIn(CFBundleRef bundle, const char* name) {
    return CFBundleGetFunctionPointerForName(bundle, makeString(name).get());
}

void* dataIn(CFBundleRef bundle, const char* name) {
    return CFBundleGetDataPointerForName(bundle, makeString(name).get());
}

using Answer = int (*)();

// Loads the bundle's code; the error's code, or 0 when it loaded (with no
// error handed out).
int load(CFBundleRef bundle, std::string* reason = nullptr) {
    // A non-null starting value means that on success the EXPECT_EQ below proves the call actually
    // wrote nullptr into the out parameter, rather than leaving the variable untouched.
    CFErrorRef error = reinterpret_cast<CFErrorRef>(0x1);  // must be overwritten
    const bool loaded = CFBundleLoadExecutableAndReturnError(bundle, &error);
    if (loaded) {
        EXPECT_EQ(error, nullptr);
        return 0;
    }
    // A refused load must hand out an error. -1 is no errno value, so this path can never match
    // any case's expected code.
    if (!error) {
        ADD_FAILURE() << "no error for a refused load";
        return -1;
    }
    // From here on the error is owned, so it is released on each of the remaining returns.
    CFOwned<CFErrorRef> owned(error);
    // The domain must be POSIX, which is what makes the returned code an errno value comparable
    // with EINVAL, EPERM, ENOENT or ENOEXEC.
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), kCFErrorDomainPOSIX));
    CFOwned<CFStringRef> description(CFErrorCopyDescription(error));
    const std::string text = description ? utf8Of(description.get()) : "";
    // Every refusal must carry a readable description. Callers that pass reason get it so they can
    // print it beside a failed expectation.
    EXPECT_FALSE(text.empty());
    if (reason) *reason = text;
    return static_cast<int>(CFErrorGetCode(error));
}

// Alpha uses the Contents/MacOS layout and Beta the flat one. Each part URL is checked against the
// path it should name, or against "<null>" where that layout has no such part.
TEST_F(BundleTest, FixtureBundlesInBothLayouts) {
    struct Case {
        const char* name;
        const char* executable;
        const char* frameworks;  // nullptr: absent
        const char* resources;
        const char* support;
    };
    const std::vector<Case> cases = {
        {"Alpha", "Alpha.bundle/Contents/MacOS/Alpha", "Alpha.bundle/Contents/Frameworks",
         "Alpha.bundle/Contents/Resources", nullptr},
        {"Beta", "Beta.bundle/MacOS/Beta", nullptr, nullptr, "Beta.bundle/SharedSupport"},
    };
    const std::string fixtures = TestBundle::Fixtures();
    // Maps a relative part to an absolute path, or nullptr to "<null>", so it compares directly
    // with pathOf. For example, "Beta.bundle/MacOS/Beta" becomes fixtures +
    // "/Beta.bundle/MacOS/Beta".
    const auto expected = [&](const char* part) { return part ? fixtures + "/" + part : std::string("<null>"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = fixtures + "/" + c.name + ".bundle";
        CFOwned<CFBundleRef> bundle = bundleAt(folder);
        ASSERT_TRUE(bundle);
        EXPECT_EQ(CFGetTypeID(bundle.get()), CFBundleGetTypeID());
        EXPECT_EQ(identifierOf(bundle.get()), std::string("org.trevalune.tests.") + c.name);
        // The bundle URL's path is compared with the folder spelled without a trailing slash.
        EXPECT_EQ(pathOf(CFBundleCopyBundleURL(bundle.get())), folder);
        EXPECT_EQ(pathOf(CFBundleCopyExecutableURL(bundle.get())), expected(c.executable));
        EXPECT_EQ(pathOf(CFBundleCopyPrivateFrameworksURL(bundle.get())), expected(c.frameworks));
        EXPECT_EQ(pathOf(CFBundleCopyResourcesDirectoryURL(bundle.get())), expected(c.resources));
        EXPECT_EQ(pathOf(CFBundleCopySupportFilesDirectoryURL(bundle.get())), expected(c.support));

        const CFDictionaryRef info = CFBundleGetInfoDictionary(bundle.get());
        ASSERT_NE(info, nullptr);
        // Exactly three entries are expected: the identifier, executable and name checked below. A
        // fixture with any extra key would fail here.
        EXPECT_EQ(CFDictionaryGetCount(info), 3);
        // Pointers are compared, not contents, so both accessors must return the very same string
        // object.
        EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle.get(), kCFBundleIdentifierKey),
                  CFBundleGetIdentifier(bundle.get()));
        EXPECT_EQ(infoText(bundle.get(), "CFBundleExecutable"), c.name);
        EXPECT_EQ(infoText(bundle.get(), "CFBundleName"), c.name);
        EXPECT_EQ(infoText(bundle.get(), "NoSuchKey"), "<null>");

        // Made and asked, never loaded; a lookup loads nothing either.
        EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
        // Lookups on a bundle that is not loaded answer nullptr and must not load anything.
        // IsLoaded on the executable's path confirms that afterwards.
        EXPECT_EQ(functionIn(bundle.get(), "TrevaluneFixtureAnswer"), nullptr);
        EXPECT_EQ(dataIn(bundle.get(), "TrevaluneFixtureNumber"), nullptr);
        EXPECT_FALSE(TestBundle::IsLoaded(expected(c.executable)));
    }
}

TEST_F(BundleTest, CreateWantsAnExistingFolder) {
    const std::string fixtures = TestBundle::Fixtures();
    const std::vector<std::pair<const char*, std::function<CFURLRef()>>> cases = {
        {"a missing path", [&] { return pathURL(fixtures + "/Missing.bundle").release(); }},
        {"a file", [&] { return pathURL(fixtures + "/Notes.txt", false).release(); }},
        {"a URL of no file", [] { return CFURLCreateWithString(nullptr, CFSTR("http://example.com/A.bundle/"), nullptr); }},
        {"no URL", [] { return CFURLRef(nullptr); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        CFOwned<CFURLRef> url(make());
        // A missing path, a plain file, a URL with a non-file scheme and no URL at all each yield
        // no bundle.
        EXPECT_EQ(CFBundleCreate(nullptr, url.get()), nullptr);
    }
    // kCFAllocatorNull cannot allocate, so creation fails even for a valid fixture folder.
    EXPECT_EQ(CFBundleCreate(kCFAllocatorNull, pathURL(fixtures + "/Alpha.bundle").get()), nullptr);
    // Any folder will do; a plain one has an empty information dictionary.
    CFOwned<CFBundleRef> plain = bundleAt(fixtures + "/Plain");
    ASSERT_TRUE(plain);
    // A plain folder still gives a bundle, but with no identifier, an empty but non-null
    // information dictionary, and no executable URL.
    EXPECT_EQ(CFBundleGetIdentifier(plain.get()), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(plain.get())), 0);
    EXPECT_EQ(CFBundleCopyExecutableURL(plain.get()), nullptr);
}

TEST_F(BundleTest, OneBundleObjectPerRealFolder) {
    TempFolder temp;
    const std::string alpha = TestBundle::Fixtures() + "/Alpha.bundle";
    // The link lives outside the fixtures and points at Alpha.bundle by absolute path.
    ASSERT_EQ(::symlink(alpha.c_str(), (temp / "Link.bundle").c_str()), 0);

    CFOwned<CFBundleRef> first = bundleAt(alpha);
    ASSERT_TRUE(first);
    // These are four spellings of one real folder: plain, with a trailing slash, through "..", and
    // through the link.
    for (const std::string& path : {alpha, alpha + "/", alpha + "/../Alpha.bundle", temp / "Link.bundle"}) {
        SCOPED_TRACE(path);
        CFOwned<CFBundleRef> again = bundleAt(path);
        EXPECT_EQ(again.get(), first.get());
        // Exactly two references are expected, first and again. Since again is released at the end
        // of each iteration, every pass starts from one, so any extra reference taken by a
        // repeated create would show up here.
        EXPECT_EQ(CFGetRetainCount(first.get()), 2);
    }
    // Even though the link was the most recent spelling, the bundle keeps the resolved path.
    EXPECT_EQ(pathOf(CFBundleCopyBundleURL(first.get())), alpha) << "the real folder, not the link";

    // The main bundle's folder gives the main bundle.
    const CFBundleRef main = CFBundleGetMainBundle();
    CFOwned<CFURLRef> mainURL(CFBundleCopyBundleURL(main));
    ASSERT_TRUE(mainURL);
    // Creating a bundle from the main bundle's own URL must return the main bundle object, not a
    // new one.
    CFOwned<CFBundleRef> made(CFBundleCreate(nullptr, mainURL.get()));
    EXPECT_EQ(made.get(), main);
}

TEST_F(BundleTest, ListingFindsTheBundlesInNameOrder) {
    const std::string fixtures = TestBundle::Fixtures();
    CFOwned<CFURLRef> folder = pathURL(fixtures);
    struct Case {
        CFStringRef type;
        std::vector<std::string> identifiers;
    };
    // Without a type every bundle folder is listed. "bundle" gives the same two, and "app" and
    // "txt" give none. Plain is absent from every list even though CFBundleCreate accepts it.
    const std::vector<Case> cases = {
        {nullptr, {"org.trevalune.tests.Alpha", "org.trevalune.tests.Beta"}},
        {CFSTR("bundle"), {"org.trevalune.tests.Alpha", "org.trevalune.tests.Beta"}},
        {CFSTR("app"), {}},
        {CFSTR("txt"), {}},  // Notes.txt is a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? utf8Of(c.type) : "no type");
        // The array is owned, but the bundles inside it are borrowed from it and are not released
        // one by one.
        CFOwned<CFArrayRef> bundles(CFBundleCreateBundlesFromDirectory(nullptr, folder.get(), c.type));
        ASSERT_TRUE(bundles);
        std::vector<std::string> identifiers;
        for (CFIndex i = 0; i < CFArrayGetCount(bundles.get()); ++i) {
            // CFArrayGetValueAtIndex yields const void*, so const is cast away to get a
            // CFBundleRef. No retain is taken.
            auto bundle = static_cast<CFBundleRef>(const_cast<void*>(CFArrayGetValueAtIndex(bundles.get(), i)));
            ASSERT_EQ(CFGetTypeID(bundle), CFBundleGetTypeID());
            identifiers.push_back(identifierOf(bundle));
            EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
        }
        // Order is part of the expectation: Alpha before Beta, following the folder names.
        EXPECT_EQ(identifiers, c.identifiers);
    }

    // The bundles listed are the folders' bundle objects.
    CFOwned<CFArrayRef> bundles(CFBundleCreateBundlesFromDirectory(nullptr, folder.get(), nullptr));
    CFOwned<CFBundleRef> alpha = bundleAt(fixtures + "/Alpha.bundle");
    // Pointer equality shows that listing hands back the same cached object that CFBundleCreate
    // returns for that folder.
    EXPECT_EQ(CFArrayGetValueAtIndex(bundles.get(), 0), alpha.get());
    for (const char* name : {"Alpha", "Beta"}) {
        // Listing made bundle objects but loaded neither fixture's code.
        EXPECT_FALSE(TestBundle::IsLoaded(TestBundle::FixtureExecutable(name))) << name;
    }

    // Not a folder to list.
    EXPECT_EQ(CFBundleCreateBundlesFromDirectory(nullptr, pathURL(fixtures + "/Notes.txt", false).get(), nullptr),
              nullptr);
    // A missing folder gives no array instead of an empty one.
    EXPECT_EQ(CFBundleCreateBundlesFromDirectory(nullptr, pathURL(fixtures + "/Missing").get(), nullptr), nullptr);
    // kCFNull is not a string, so passing it as the type refuses the whole listing.
    EXPECT_EQ(CFBundleCreateBundlesFromDirectory(nullptr, folder.get(), reinterpret_cast<CFStringRef>(kCFNull)),
              nullptr);
}

TEST_F(BundleTest, MainBundleOfAProgramOutsideAnyBundleIsItsFolder) {
    const CFBundleRef main = CFBundleGetMainBundle();
    char program[PATH_MAX] = {};
    // readlink does not terminate its output. The zeroed buffer, with at most size - 1 bytes
    // written, keeps the result terminated.
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    const std::string executable = program;
    EXPECT_EQ(pathOf(CFBundleCopyExecutableURL(main)), executable);
    // The folder is everything before the last '/'. For example, "/build/tests/cf_tests" gives
    // "/build/tests".
    EXPECT_EQ(pathOf(CFBundleCopyBundleURL(main)), executable.substr(0, executable.rfind('/')));
    EXPECT_EQ(CFBundleGetIdentifier(main), nullptr) << "no Info.plist beside the program";
    // The main bundle has an empty but non-null dictionary, while the system bundles below have a
    // null one.
    ASSERT_NE(CFBundleGetInfoDictionary(main), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(main)), 0);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(main));
    // The main program's code is already loaded, so load answers 0 and hands out no error.
    EXPECT_EQ(load(main), 0);

    // The system bundles have no folder, and their code is loaded.
    for (CFStringRef identifier : {CFSTR("com.apple.CoreFoundation"), CFSTR("com.apple.Carbon")}) {
        // These bundles are found by identifier only. They have no folder URL and no information
        // dictionary, yet count as loaded.
        const CFBundleRef system = CFBundleGetBundleWithIdentifier(identifier);
        EXPECT_EQ(CFBundleCopyBundleURL(system), nullptr);
        EXPECT_EQ(CFBundleGetInfoDictionary(system), nullptr);
        EXPECT_TRUE(CFBundleIsExecutableLoaded(system));
        EXPECT_EQ(load(system), 0);
    }
}

TEST_F(BundleTest, TwoBundlesLoadedOneAfterTheOtherEachAnswerWithTheirOwnCode) {
    TempFolder temp;
    struct Case {
        const char* fixture;
        Layout layout;
        int answer;
    };
    // The answer is what both the fixture's function returns and its data symbol holds: 1 for
    // Alpha and 2 for Beta.
    const std::vector<Case> cases = {{"Alpha", Layout::Contents, 1}, {"Beta", Layout::Flat, 2}};
    std::vector<CFOwned<CFBundleRef>> loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TestBundle made(temp.Path(), std::string(c.fixture) + ".bundle", c.layout);
        made.WriteInfo(std::string("org.trevalune.tests.copy.") + c.fixture, "Code");
        // The copied code is renamed "Code" to match WriteInfo, and the path that comes back is
        // what IsLoaded checks.
        const std::string code = made.CopyExecutable(TestBundle::FixtureExecutable(c.fixture), "Code");
        CFOwned<CFBundleRef> bundle = bundleAt(made.Path());
        ASSERT_TRUE(bundle);
        EXPECT_FALSE(TestBundle::IsLoaded(code));
        EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
        // Before the load, the fixture's function cannot be found in the copy.
        EXPECT_EQ(functionIn(bundle.get(), "TrevaluneFixtureAnswer"), nullptr);

        ASSERT_EQ(load(bundle.get()), 0);
        EXPECT_TRUE(TestBundle::IsLoaded(code));
        EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle.get()));
        auto answer = reinterpret_cast<Answer>(functionIn(bundle.get(), "TrevaluneFixtureAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), c.answer);
        const auto* number = static_cast<const int*>(dataIn(bundle.get(), "TrevaluneFixtureNumber"));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(*number, c.answer);
        // Data lookups do not return functions. A libc symbol is not found through the bundle
        // either, so lookups stay within the bundle's own code.
        EXPECT_EQ(dataIn(bundle.get(), "TrevaluneFixtureAnswer"), nullptr) << "a function is no data";
        EXPECT_EQ(functionIn(bundle.get(), "malloc"), nullptr) << "only the bundle's own symbols";
        // A second load of a loaded bundle succeeds and hands out no error.
        EXPECT_EQ(load(bundle.get()), 0) << "loading again changes nothing";
        // The bundle is kept past the loop so that the second bundle's load can be checked not to
        // disturb it.
        loaded.push_back(std::move(bundle));
    }
    // Each still reaches its own code.
    for (size_t i = 0; i < cases.size(); ++i) {
        auto answer = reinterpret_cast<Answer>(functionIn(loaded[i].get(), "TrevaluneFixtureAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), cases[i].answer);
    }
    // A loaded bundle stays for the run: made again, it is the same object.
    const CFBundleRef first = loaded[0].get();
    // The folder path is read before the references are dropped.
    const std::string folder = pathOf(CFBundleCopyBundleURL(first));
    // This drops every reference the test holds. The bundle made again must still be the same
    // loaded object, so something outside these references keeps it alive.
    loaded.clear();
    CFOwned<CFBundleRef> again = bundleAt(folder);
    EXPECT_EQ(again.get(), first);
    EXPECT_TRUE(CFBundleIsExecutableLoaded(again.get()));
}

TEST_F(BundleTest, AnExecutableLinkedInsideTheFolderIsLoaded) {
    TempFolder temp;
    TestBundle made(temp.Path(), "Inside.bundle");
    made.WriteInfo("org.trevalune.tests.inside", "Code");
    TestBundle::MakeFolder(made.Contents() + "/Resources");
    const std::string real = made.Contents() + "/Resources/code.so";
    std::filesystem::copy_file(TestBundle::FixtureExecutable("Alpha"), real);
    TestBundle::SetMode(real, 0755);
    // The link is relative and its target stays inside the bundle folder, so unlike the "link
    // leaving the folder" case it is accepted. IsLoaded checks the link's target, not the link.
    ASSERT_EQ(::symlink("../Resources/code.so", (made.MacOS() + "/Code").c_str()), 0);
    CFOwned<CFBundleRef> bundle = bundleAt(made.Path());
    ASSERT_EQ(load(bundle.get()), 0);
    EXPECT_TRUE(TestBundle::IsLoaded(real));
}

// A hostile bundle: how it is made from a copy of a fixture's code, and why
// its load is refused.
struct HostileCase {
    const char* what;
    // The errno value that load must return for this case.
    int code;
    // Makes the bundle; answers the file that must not be loaded.
    std::function<std::string(const TempFolder& temp, const TestBundle& bundle, const std::string& code)> make;
    // Cases marked true need chown to a different owner and are skipped unless the test runs as
    // root.
    bool needsChown = false;
};

// The default mode 0755 lets only the owner write, so any writable-by-others refusal comes from
// the case itself, not from this helper.
std::string writeCode(const TestBundle& bundle, const std::string& code, const std::string& name = "Code",
                      mode_t mode = 0755) {
    return bundle.CopyExecutable(code, name, mode);
}

TEST_F(BundleTest, HostileBundlesAreRefusedAndNothingIsLoaded) {
    using S = std::string;
    // EINVAL covers a bad executable name or unreadable information, and EPERM links out of the
    // folder, writable modes or foreign owners. ENOENT means no file, and ENOEXEC a file that is
    // not loadable code.
    const std::vector<HostileCase> cases = {
        {"an executable named with '/'", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             TestBundle::MakeFolder(b.MacOS() + "/sub");
             b.WriteInfo("x", "sub/Code");
             // The file really exists at MacOS/sub/Code, so the refusal comes from the '/' in the
             // name alone.
             return b.CopyExecutable(code, "sub/Code");
         }},
        {"an executable named '..'", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "..");
             return writeCode(b, code);
         }},
        {"an executable named '.'", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", ".");
             return writeCode(b, code);
         }},
        {"an absolute executable path", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             // The absolute path names the real copy inside the bundle, yet it is still refused.
             const S path = writeCode(b, code);
             b.WriteInfo("x", path);
             return path;
         }},
        {"no executable named", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfoPlist(TestBundle::InfoPlist({{"CFBundleIdentifier", TestBundle::String("x")}}));
             return writeCode(b, code);
         }},
        {"an executable name that is no string", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfoPlist(TestBundle::InfoPlist({{"CFBundleExecutable", "<integer>7</integer>"}}));
             return writeCode(b, code);
         }},
        {"an Info.plist that is a FIFO", EINVAL,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             // As the Info.plist test shows, a FIFO yields an empty dictionary, so there is no
             // executable name and the code matches the unnamed case.
             EXPECT_EQ(::mkfifo(b.InfoPlistPath().c_str(), 0644), 0);
             return writeCode(b, code);
         }},
        {"a link leaving the folder", EPERM,
         [](const TempFolder& temp, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             const S outside = temp / "outside.so";
             std::filesystem::copy_file(code, outside);
             TestBundle::SetMode(outside, 0755);
             // The link is absolute and points at an executable copy outside the bundle folder.
             EXPECT_EQ(::symlink(outside.c_str(), (b.MacOS() + "/Code").c_str()), 0);
             return outside;
         }},
        {"a code folder linked from outside", EPERM,
         [](const TempFolder& temp, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             const S outside = TestBundle::MakeFolder(temp / "elsewhere");
             const S file = outside + "/Code";
             std::filesystem::copy_file(code, file);
             TestBundle::SetMode(file, 0755);
             // MacOS is still empty here because no code has been written into it, so
             // std::filesystem::remove can delete it before the link takes its place.
             std::filesystem::remove(b.MacOS());
             EXPECT_EQ(::symlink(outside.c_str(), b.MacOS().c_str()), 0);
             return file;
         }},
        {"a group-writable bundle folder", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             // Only the group write bit is set on the bundle folder itself, and every inner part
             // keeps normal modes.
             TestBundle::SetMode(b.Path(), 0775);
             return writeCode(b, code);
         }},
        {"a world-writable Contents folder", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             // 0757 sets the world write bit without the group one, so world-writability alone
             // causes the refusal.
             TestBundle::SetMode(b.Contents(), 0757);
             return writeCode(b, code);
         }},
        {"a group-writable MacOS folder", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             TestBundle::SetMode(b.MacOS(), 0775);
             return writeCode(b, code);
         }},
        {"a group-writable executable", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             // The executable is made group-writable (0775), in contrast to world-writable (0757)
             // in the next case.
             return writeCode(b, code, "Code", 0775);
         }},
        {"a world-writable executable", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             return writeCode(b, code, "Code", 0757);
         }},
        {"an executable owned by another user", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             const S path = writeCode(b, code);
             // Any owner other than the running user; only root can do this, hence the true flag
             // below.
             EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
             return path;
         },
         true},
        {"a MacOS folder owned by another user", EPERM,
         [](const TempFolder&, const TestBundle& b, const S& code) {
             b.WriteInfo("x", "Code");
             EXPECT_EQ(::chown(b.MacOS().c_str(), 65534, 65534), 0);
             return writeCode(b, code);
         },
         true},
        {"a missing executable", ENOENT,
         [](const TempFolder&, const TestBundle& b, const S&) {
             b.WriteInfo("x", "Code");
             // Nothing is written, but the path is still returned so IsLoaded can confirm it was
             // never mapped.
             return b.MacOS() + "/Code";
         }},
        {"an executable that is no ELF file", ENOEXEC,
         [](const TempFolder&, const TestBundle& b, const S&) {
             b.WriteInfo("x", "Code");
             const S path = b.MacOS() + "/Code";
             // An executable mode is not enough: a shell script is refused with ENOEXEC, not run.
             TestBundle::WriteFile(path, "#!/bin/sh\necho hello\n", 0755);
             return path;
         }},
        {"an empty executable", ENOEXEC,
         [](const TempFolder&, const TestBundle& b, const S&) {
             b.WriteInfo("x", "Code");
             const S path = b.MacOS() + "/Code";
             TestBundle::WriteFile(path, "", 0755);
             return path;
         }},
        {"an executable that is a folder", ENOEXEC,
         [](const TempFolder&, const TestBundle& b, const S&) {
             b.WriteInfo("x", "Code");
             // A folder under the executable's name gives ENOEXEC, not EINVAL, because the name
             // itself is valid.
             return TestBundle::MakeFolder(b.MacOS() + "/Code");
         }},
        {"an executable that is a FIFO", ENOEXEC,
         [](const TempFolder&, const TestBundle& b, const S&) {
             b.WriteInfo("x", "Code");
             const S path = b.MacOS() + "/Code";
             EXPECT_EQ(::mkfifo(path.c_str(), 0755), 0);
             return path;
         }},
    };
    // Files of another owner can only be made by root.
    const bool canChown = ::geteuid() == 0;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsChown && !canChown) continue;
        // Each case gets a fresh folder and bundle, so no case sees files or a bundle object left
        // by another.
        TempFolder temp;
        TestBundle made(temp.Path(), "Hostile.bundle");
        // Every case is built from a copy of Alpha's code, and target is the one file that must
        // stay unmapped.
        const std::string target = c.make(temp, made, TestBundle::FixtureExecutable("Alpha"));
        CFOwned<CFBundleRef> bundle = bundleAt(made.Path());
        ASSERT_TRUE(bundle);
        std::string reason;
        EXPECT_EQ(load(bundle.get(), &reason), c.code) << reason;
        EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
        EXPECT_EQ(functionIn(bundle.get(), "TrevaluneFixtureAnswer"), nullptr);
        EXPECT_FALSE(TestBundle::IsLoaded(target));
        // The load is also refused when the caller passes no place for the error.
        EXPECT_FALSE(CFBundleLoadExecutableAndReturnError(bundle.get(), nullptr)) << "without an error asked for";
    }
}

TEST_F(BundleTest, NothingIsLoadedInSecureExecutionMode) {
    TempFolder temp;
    TestBundle made(temp.Path(), "Secure.bundle");
    made.WriteInfo("org.trevalune.tests.secure", "Code");
    const std::string code = made.CopyExecutable(TestBundle::FixtureExecutable("Alpha"), "Code");
    CFOwned<CFBundleRef> bundle = bundleAt(made.Path());
    // Secure execution is switched off right after the single load, so the recheck below and later
    // tests run in normal mode.
    TVCFSetSecureExecution(true);
    const int refused = load(bundle.get());
    TVCFSetSecureExecution(false);
    EXPECT_EQ(refused, EPERM);
    EXPECT_FALSE(TestBundle::IsLoaded(code));
    // The same bundle object loads once the mode is off, so the refusal came from the mode alone
    // and was not remembered.
    EXPECT_EQ(load(bundle.get()), 0) << "the same bundle outside that mode";
}

TEST_F(BundleTest, InfoPlistIsReadOnlyFromASmallRegularFileHoldingADictionary) {
    const std::string valid =
        TestBundle::InfoPlist({{"CFBundleIdentifier", TestBundle::String("org.trevalune.tests.info")}});
    // A valid list padded with white space after its end to a total size.
    const auto paddedTo = [&](size_t size) { return valid + std::string(size - valid.size(), ' '); };
    // The limit is 1 << 20, which is 1048576 bytes.
    constexpr size_t kLimit = size_t(1) << 20;
    struct Case {
        const char* what;
        std::function<void(const TestBundle&)> make;
        const char* identifier;  // nullptr: none
        CFIndex entries;
    };
    // Exactly kLimit bytes is accepted and one byte more is not. Every rejected file still gives a
    // non-null, empty dictionary.
    const std::vector<Case> cases = {
        {"a dictionary", [&](const TestBundle& b) { b.WriteInfoPlist(valid); }, "org.trevalune.tests.info", 1},
        {"exactly at the size limit", [&](const TestBundle& b) { b.WriteInfoPlist(paddedTo(kLimit)); },
         "org.trevalune.tests.info", 1},
        {"one byte over the size limit", [&](const TestBundle& b) { b.WriteInfoPlist(paddedTo(kLimit + 1)); },
         nullptr, 0},
        {"a FIFO", [](const TestBundle& b) { EXPECT_EQ(::mkfifo(b.InfoPlistPath().c_str(), 0644), 0); }, nullptr,
         0},
        {"a folder", [](const TestBundle& b) { TestBundle::MakeFolder(b.InfoPlistPath()); }, nullptr, 0},
        {"an array", [](const TestBundle& b) {
             b.WriteInfoPlist("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>");
         }, nullptr, 0},
        {"malformed XML", [](const TestBundle& b) { b.WriteInfoPlist("<plist><dict><key>a</key>"); }, nullptr, 0},
        {"bytes of no list", [](const TestBundle& b) { b.WriteInfoPlist(std::string("\0\1\2\3", 4)); }, nullptr, 0},
        {"an identifier that is no string",
         [](const TestBundle& b) { b.WriteInfoPlist(TestBundle::InfoPlist({{"CFBundleIdentifier", "<integer>5</integer>"}})); },
         nullptr, 1},
        {"no Info.plist", [](const TestBundle&) {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        TestBundle made(temp.Path(), "Info.bundle");
        c.make(made);
        CFOwned<CFBundleRef> bundle = bundleAt(made.Path());
        ASSERT_TRUE(bundle);
        const CFDictionaryRef info = CFBundleGetInfoDictionary(bundle.get());
        // In every case, missing file included, the bundle has a dictionary object rather than
        // nullptr.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(CFGetTypeID(info), CFDictionaryGetTypeID());
        EXPECT_EQ(CFDictionaryGetCount(info), c.entries);
        EXPECT_EQ(identifierOf(bundle.get()), c.identifier ? c.identifier : "<null>");
    }
}

}  // namespace
