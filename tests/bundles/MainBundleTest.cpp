// The main bundle of a program that lies in a bundle folder with its own
// Info.plist: this program, built as MainBundle.app/Contents/MacOS/
// cf_main_bundle_tests.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "cfobjects/CFTestSupport.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/values/CFString.h"

namespace {

using CoreFoundation::CFBundle;
using CoreFoundation::CFString;
using cftest::CFObjectsTest;

// The CFBundleIdentifier that the bundle folder's Info.plist is expected to hold; both tests read
// it back.
constexpr char kIdentifier[] = "org.trevalune.tests.MainBundle";

std::string PathOf(const std::shared_ptr<CoreFoundation::CFURL>& url) {
    // A nil URL gives "<nil>", which equals no real path, so a missing part fails the comparison
    // instead of being dereferenced.
    return url ? url->Path(true).ToUTF8() : "<nil>";
}

// Uses the shared fixture unchanged.
class MainBundleTest : public CFObjectsTest {};

TEST_F(MainBundleTest, ApplicationIsTheBundleTheProgramLiesIn) {
    const std::shared_ptr<CFBundle> application = CFBundle::Application();
    ASSERT_NE(application, nullptr);
    // The wrapper is kept: a second call gives the same shared object, whose handle is the
    // platform's main bundle.
    EXPECT_EQ(CFBundle::Application(), application) << "the same object every time";
    EXPECT_EQ(application->Handle(), ::CFBundleGetMainBundle());

    EXPECT_EQ(application->Identifier().ToUTF8(), kIdentifier);
    const auto item = application->FolderItemValue();
    ASSERT_NE(item, nullptr);
    // TREVALUNE_MAIN_BUNDLE is a macro given at build time; canonical resolves links so both sides
    // compare as real paths.
    EXPECT_EQ(item->NativePath(), std::filesystem::canonical(TREVALUNE_MAIN_BUNDLE));
    EXPECT_TRUE(application->Load()) << "the program's code is loaded";
}

TEST_F(MainBundleTest, ItsPartsAndInformationComeFromItsFolder) {
    const std::shared_ptr<CFBundle> application = CFBundle::Application();
    const std::string folder = std::filesystem::canonical(TREVALUNE_MAIN_BUNDLE).string();
    char program[PATH_MAX] = {};
    // readlink adds no terminating zero, so the buffer starts zeroed and one byte is left spare;
    // /proc/self/exe names the running program.
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);

    EXPECT_EQ(PathOf(application->URL()), folder);
    EXPECT_EQ(PathOf(application->ExecutableFile()), program);
    EXPECT_EQ(PathOf(application->ResourcesDirectory()), folder + "/Contents/Resources");
    EXPECT_EQ(application->FrameworksDirectory(), nullptr);
    EXPECT_EQ(application->SupportFilesDirectory(), nullptr);

    for (const auto& [key, value] : {std::pair{"CFBundleIdentifier", kIdentifier},
                                     std::pair{"CFBundleExecutable", "cf_main_bundle_tests"}}) {
        SCOPED_TRACE(key);
        // dynamic_pointer_cast gives null when the value is not a string, so the assertion catches
        // a wrong type as well as a missing key.
        const auto text = std::dynamic_pointer_cast<CFString>(application->InfoDictionaryValue(key));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->StringValue().ToUTF8(), value);
    }
    // An absent key gives nil, not an empty value.
    EXPECT_EQ(application->InfoDictionaryValue("NoSuchKey"), nullptr);
}

}  // namespace
