// URL resource properties: what the getters give for files, folders, links,
// missing items and wrappers holding nothing; each getter reads its own key.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/FunctionLoader.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"
#include "support/TempFolder.h"

namespace {

using CoreFoundation::CFBoolean;
using CoreFoundation::CFNumber;
using CoreFoundation::CFString;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using cftest::CFObjectsTest;

using Getter = std::function<std::shared_ptr<CFType>(const CFURL&)>;

// Ties a display name (used for traces and for lookup by name) to the name of the key constant to
// hide, and to the getter that reads it. Some pairs differ in wording, such as HardLinkCount with
// the link count key.
struct Property {
    const char* name;
    const char* keyConstant;
    // The getter returns the base CFType pointer, so getters with different result types fit one
    // table. The tests only check whether the result is nil.
    Getter get;
};

// Every getter with the name of its key constant.
const std::vector<Property>& Properties() {
    // The table is built once. Its order fixes the index of every entry in the vectors that
    // WhichHaveValues returns.
    static const std::vector<Property> properties = {
        {"AttributeModificationDate", "kCFURLAttributeModificationDateKey", &CFURL::AttributeModificationDate},
        {"ContentAccessDate", "kCFURLContentAccessDateKey", &CFURL::ContentAccessDate},
        {"ContentModificationDate", "kCFURLContentModificationDateKey", &CFURL::ContentModificationDate},
        {"CreationDate", "kCFURLCreationDateKey", &CFURL::CreationDate},
        {"FileSize", "kCFURLFileSizeKey", &CFURL::FileSize},
        {"HardLinkCount", "kCFURLLinkCountKey", &CFURL::HardLinkCount},
        {"HasHiddenExtension", "kCFURLHasHiddenExtensionKey", &CFURL::HasHiddenExtension},
        {"IsAlias", "kCFURLIsAliasFileKey", &CFURL::IsAlias},
        {"IsDirectory", "kCFURLIsDirectoryKey", &CFURL::IsDirectory},
        {"IsExecutable", "kCFURLIsExecutableKey", &CFURL::IsExecutable},
        {"IsHidden", "kCFURLIsHiddenKey", &CFURL::IsHidden},
        {"IsMountTrigger", "kCFURLIsMountTriggerKey", &CFURL::IsMountTrigger},
        {"IsPackage", "kCFURLIsPackageKey", &CFURL::IsPackage},
        {"IsReadable", "kCFURLIsReadableKey", &CFURL::IsReadable},
        {"IsRegularFile", "kCFURLIsRegularFileKey", &CFURL::IsRegularFile},
        {"IsSymbolicLink", "kCFURLIsSymbolicLinkKey", &CFURL::IsSymbolicLink},
        {"IsSystemImmutable", "kCFURLIsSystemImmutableKey", &CFURL::IsSystemImmutable},
        {"IsUserImmutable", "kCFURLIsUserImmutableKey", &CFURL::IsUserImmutable},
        {"IsVolume", "kCFURLIsVolumeKey", &CFURL::IsVolume},
        {"IsWritable", "kCFURLIsWritableKey", &CFURL::IsWritable},
        {"LabelNumber", "kCFURLLabelNumberKey", &CFURL::LabelNumber},
        {"LocalizedLabel", "kCFURLLocalizedLabelKey", &CFURL::LocalizedLabel},
        {"LocalizedName", "kCFURLLocalizedNameKey", &CFURL::LocalizedName},
        {"LocalizedTypeDescription", "kCFURLLocalizedTypeDescriptionKey", &CFURL::LocalizedTypeDescription},
        {"Name", "kCFURLNameKey", &CFURL::Name},
        {"ParentDirectoryURL", "kCFURLParentDirectoryURLKey", &CFURL::ParentDirectoryURL},
        {"TotalFileAllocatedSize", "kCFURLTotalFileAllocatedSizeKey", &CFURL::TotalFileAllocatedSize},
        {"TypeIdentifier", "kCFURLTypeIdentifierKey", &CFURL::TypeIdentifier},
        {"VolumeURL", "kCFURLVolumeURLKey", &CFURL::VolumeURL},
    };
    return properties;
}

// Which getters give a value, in the order of Properties().
std::vector<bool> WhichHaveValues(const CFURL& url) {
    std::vector<bool> present;
    // Each getter is called once. Comparing whole vectors makes a failure show which positions
    // differ.
    for (const Property& p : Properties()) present.push_back(p.get(url) != nullptr);
    return present;
}

std::string Utf8(const fw::Text& text) {
    return text.ToUTF8();
}

bool BooleanOf(const std::shared_ptr<CFBoolean>& b) {
    // Nil reads as false, so a missing property and a false value look the same. Tests that must
    // tell them apart check for nullptr first.
    return b && b->BooleanValue();
}

class CFURLResourcesTest : public CFObjectsTest {
protected:
    testsupport::TempFolder folder;
};

TEST_F(CFURLResourcesTest, AFileAndAFolder) {
    const std::string file = folder.Write("a file.txt", "12345");
    const std::string sub = folder.MakeFolder("sub");
    auto fileURL = CFURL::CreateFromPOSIXPath(file, false);
    auto subURL = CFURL::CreateFromPOSIXPath(sub, true);

    ASSERT_NE(fileURL->Name(), nullptr);
    EXPECT_EQ(Utf8(fileURL->Name()->StringValue()), "a file.txt");
    ASSERT_NE(fileURL->FileSize(), nullptr);
    // The file was written with the five bytes "12345".
    EXPECT_EQ(fileURL->FileSize()->Int64Value(), 5);
    EXPECT_EQ(fileURL->HardLinkCount()->Int64Value(), 1);
    auto parent = fileURL->ParentDirectoryURL();
    ASSERT_NE(parent, nullptr);
    // The parent is compared with the folder's URL made with the second flag true, the flag used
    // for folders here.
    EXPECT_TRUE(parent->Equals(CFURL::CreateFromPOSIXPath(folder.Path().string(), true)));
    EXPECT_TRUE(BooleanOf(fileURL->IsRegularFile()));
    EXPECT_FALSE(BooleanOf(fileURL->IsDirectory()));
    EXPECT_FALSE(BooleanOf(fileURL->IsAlias()));
    EXPECT_NE(fileURL->ContentModificationDate(), nullptr);
    EXPECT_TRUE(fileURL->Exists());

    EXPECT_TRUE(BooleanOf(subURL->IsDirectory()));
    ASSERT_NE(subURL->IsRegularFile(), nullptr);
    EXPECT_FALSE(BooleanOf(subURL->IsRegularFile()));
    // A folder has a non-nil IsRegularFile, yet its FileSize is nil.
    EXPECT_EQ(subURL->FileSize(), nullptr) << "a folder has no size";
    EXPECT_TRUE(subURL->Exists());

    // The Booleans are wrappers of their own, not the shared ones.
    EXPECT_NE(fileURL->IsRegularFile(), CFBoolean::GetTrue());
    // Distinct wrapper objects hold the same platform handle.
    EXPECT_EQ(fileURL->IsRegularFile()->Handle(), CFBoolean::GetTrue()->Handle());
}

TEST_F(CFURLResourcesTest, ALinkIsReadItselfAndAMissingItemHasNoProperties) {
    // The link points at a name that does not exist. Its properties below describe the link
    // itself.
    std::filesystem::create_symlink("missing", folder / "link");
    auto link = CFURL::CreateFromPOSIXPath(folder / "link", false);
    EXPECT_TRUE(BooleanOf(link->IsSymbolicLink()));
    EXPECT_TRUE(BooleanOf(link->IsAlias()));
    EXPECT_FALSE(BooleanOf(link->IsRegularFile()));
    EXPECT_TRUE(link->Exists()) << "the link exists, whatever it leads to";
    EXPECT_EQ(Utf8(link->Name()->StringValue()), "link");

    // A path with nothing there and an http URL give nil from every getter and false from Exists.
    auto missing = CFURL::CreateFromPOSIXPath(folder / "missing", false);
    auto http = CFType::New<CFURL>("http://example.com/f");
    for (const auto& url : {missing, http}) {
        SCOPED_TRACE(Utf8(url->StringValue()));
        EXPECT_EQ(WhichHaveValues(*url), std::vector<bool>(Properties().size(), false));
        EXPECT_FALSE(url->Exists());
    }
}

TEST_F(CFURLResourcesTest, AWrapperHoldingNothingLooksNothingUp) {
    auto none = CFType::New<CFURL>("not a url");
    ASSERT_FALSE(none->HoldsReference());
    // The counts are zeroed after construction, so only the getters and Exists are counted.
    fw::FunctionLoader::ResetCounts();
    EXPECT_EQ(WhichHaveValues(*none), std::vector<bool>(Properties().size(), false));
    EXPECT_FALSE(none->Exists());
    EXPECT_EQ(fw::FunctionLoader::ResolveCount(), 0);
    EXPECT_EQ(Calls({"CFURLCopyResourcePropertyForKey", "CFBundleGetBundleWithIdentifier",
                     "CFBundleGetDataPointerForName"}),
              0);
}

// Hiding one key constant must turn off exactly that getter's entry and leave every other entry as
// it was.
TEST_F(CFURLResourcesTest, EachGetterReadsItsOwnKey) {
    const std::string file = folder.Write("f", "x");
    auto url = CFURL::CreateFromPOSIXPath(file, false);
    const std::vector<bool> all = WhichHaveValues(*url);
    for (std::size_t i = 0; i < Properties().size(); ++i) {
        const Property& p = Properties()[i];
        SCOPED_TRACE(p.name);
        // A hidden constant reads as the empty string, which names no key.
        fw::FunctionLoader::Hide(p.keyConstant);
        // If a getter had no value to begin with, its entry is already false. The check then shows
        // only that no other getter changed.
        std::vector<bool> expected = all;
        expected[i] = false;
        EXPECT_EQ(WhichHaveValues(*url), expected);
        fw::FunctionLoader::Unhide(p.keyConstant);
    }
    // The properties every file has.
    for (const char* name : {"Name", "HardLinkCount", "IsAlias", "FileSize", "IsRegularFile", "VolumeURL"}) {
        SCOPED_TRACE(name);
        for (std::size_t i = 0; i < Properties().size(); ++i) {
            if (std::string(Properties()[i].name) == name) {
                EXPECT_TRUE(all[i]);
            }
        }
    }
}

// Reading a property must leave the key constant's and the URL's retain counts unchanged. Each
// returned object must be held only by its own wrapper.
TEST_F(CFURLResourcesTest, ReadingLeavesRetainCountsAsTheyWere) {
    auto url = CFURL::CreateFromPOSIXPath(folder.Write("f", "x"), false);
    const CFIndex keyBefore = cftest::RetainCount(kCFURLNameKey);
    const CFIndex urlBefore = cftest::RetainCount(url->Handle());
    {
        auto name = url->Name();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(cftest::RetainCount(name->Handle()), 1) << "the wrapper holds the only retain";
        auto parent = url->ParentDirectoryURL();
        EXPECT_EQ(cftest::RetainCount(parent->Handle()), 1);
    }
    EXPECT_EQ(cftest::RetainCount(kCFURLNameKey), keyBefore);
    EXPECT_EQ(cftest::RetainCount(url->Handle()), urlBefore);
}

// Exists fails with the same missing function as Name, which shows both read through
// CFURLCopyResourcePropertyForKey.
TEST_F(CFURLResourcesTest, AMissingFunctionIsRaisedByName) {
    auto url = CFURL::CreateFromPOSIXPath(folder.Write("f", "x"), false);
    cftest::ExpectEachRaisesFunctionNotFound({
        {"CFURLCopyResourcePropertyForKey", "Carbon.framework", [&] { url->Name(); }},
        {"CFURLCopyResourcePropertyForKey", "Carbon.framework", [&] { url->Exists(); }},
    });
}

}  // namespace
