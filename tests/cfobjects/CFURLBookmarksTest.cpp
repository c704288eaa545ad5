// URLs of file items with aliases resolved, bookmark data made and
// resolved, alias resolution of a URL.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/core/AvailabilityCheck.h"
#include "cfobjects/framework/FunctionLoader.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/values/CFData.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using CoreFoundation::CFData;
using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using cftest::BytesOf;
using cftest::CFObjectsTest;

// Each call makes a new FileItem for the path, so no two calls in these tests share an item.
std::shared_ptr<fw::FileItem> ItemAt(const fs::path& path) {
    return std::make_shared<fw::FileItem>(path);
}

// The URL of the item's own URL path.
std::shared_ptr<CFURL> OwnURL(const fs::path& path) {
    // Serves as the expected value in comparisons: the URL built straight from the item's own URL
    // path, with no alias handling, for checking what the alias-resolving constructions give.
    return CFType::New<CFURL>(ItemAt(path)->URLPath());
}

std::string Utf8(const fw::Text& text) {
    return text.ToUTF8();
}

std::string TextOf(const std::shared_ptr<CFURL>& url) {
    // A nil URL becomes the marker "<nil>", so string comparisons report a missing URL readably
    // instead of dereferencing null.
    return url ? Utf8(url->StringValue()) : "<nil>";
}

// Each test gets its own TempFolder, and every path in these tests is built under it as `folder /
// name`.
class CFURLBookmarksTest : public CFObjectsTest {
protected:
    // A bookmark file at `name` leading to `target`.
    std::string WriteBookmarkFile(const std::string& target, const std::string& name) {
        // The bookmark data is made with no options, no key list and no relative item. The
        // destination URL gets false as its second argument, the same flag these tests pass for
        // plain files.
        auto data = CFURL::CreateBookmarkData(ItemAt(target), 0, nullptr, nullptr);
        auto url = CFURL::CreateFromPOSIXPath(folder / name, false);
        // The raw platform call writes the wrappers' handles. A failed write is recorded, but the
        // path is still returned, so the caller goes on with a file that may be missing.
        EXPECT_TRUE(::CFURLWriteBookmarkDataToFile(static_cast<CFDataRef>(data->Handle()),
                                                   static_cast<CFURLRef>(url->Handle()), 0, nullptr));
        return folder / name;
    }

    testsupport::TempFolder folder;
};

// For both a file whose name has a space and a folder, bookmark data resolves back to a URL equal
// to the item's own. The stale flag is cleared, and the overload without a stale flag gives an
// equal URL.
TEST_F(CFURLBookmarksTest, BookmarkDataFindsItsItemAgain) {
    const std::string file = folder.Write("a b.txt", "x");
    const std::string sub = folder.MakeFolder("sub");
    for (const std::string& path : {file, sub}) {
        SCOPED_TRACE(path);
        auto data = CFURL::CreateBookmarkData(ItemAt(path), 0, nullptr, nullptr);
        ASSERT_NE(data, nullptr);
        // The flag starts true, so the EXPECT_FALSE below shows the call wrote false rather than
        // leaving the flag untouched.
        bool stale = true;
        auto url = CFURL::CreateByResolvingBookmarkData(data, stale, 0, nullptr, nullptr);
        ASSERT_NE(url, nullptr);
        EXPECT_TRUE(url->Equals(OwnURL(path)));
        EXPECT_FALSE(stale);
        EXPECT_TRUE(CFURL::CreateByResolvingBookmarkData(data, 0, nullptr, nullptr)->Equals(url));
    }
}

// Both bookmarks are taken before the files change. "moved" is renamed away, and "replaced" gets a
// different file renamed over its path. The moved data then finds nothing, while the replaced data
// resolves to the same path and is marked stale.
TEST_F(CFURLBookmarksTest, MovedAndReplacedFilesAndTheStaleFlag) {
    const std::string moved = folder.Write("moved", "x");
    const std::string replaced = folder.Write("replaced", "x");
    auto movedData = CFURL::CreateBookmarkData(ItemAt(moved), 0, nullptr, nullptr);
    auto replacedData = CFURL::CreateBookmarkData(ItemAt(replaced), 0, nullptr, nullptr);
    fs::rename(moved, folder / "elsewhere");
    folder.Write("new", "y");
    // The rename lands a new file at the old path, so the path matches but the bookmarked file
    // itself is gone.
    fs::rename(folder / "new", replaced);

    // A stale flag left over from an earlier call reads false after a failure.
    bool stale = true;
    EXPECT_EQ(CFURL::CreateByResolvingBookmarkData(movedData, stale, 0, nullptr, nullptr), nullptr);
    EXPECT_FALSE(stale);
    // `stale` was just set to false by the failed call, so the EXPECT_TRUE below shows this call
    // set it again.
    auto url = CFURL::CreateByResolvingBookmarkData(replacedData, stale, 0, nullptr, nullptr);
    EXPECT_TRUE(url->Equals(OwnURL(replaced)));
    EXPECT_TRUE(stale);
}

// The bookmark is made relative to the "project" folder, with a key list. After the folder is
// renamed, resolving relative to the renamed folder finds f.txt at its new path and flags the data
// stale.
TEST_F(CFURLBookmarksTest, ARelativeItemFindsAFileMovedWithItsFolder) {
    const std::string project = folder.MakeFolder("project");
    const std::string file = folder.Write("project/f.txt", "x");
    const std::vector<fw::Text> names = {"NSURLNameKey"};
    auto keys = std::make_shared<std::vector<fw::Text>>(names);
    auto data = CFURL::CreateBookmarkData(ItemAt(file), 0, keys, ItemAt(project));
    ASSERT_NE(data, nullptr);
    fs::rename(project, folder / "renamed");
    // The flag starts false, so the EXPECT_TRUE below shows the call set it.
    bool stale = false;
    auto url = CFURL::CreateByResolvingBookmarkData(data, stale, 0, keys, ItemAt(folder / "renamed"));
    EXPECT_TRUE(url->Equals(OwnURL(folder / "renamed/f.txt")));
    EXPECT_TRUE(stale);
    // The same data without the relative item finds nothing, because the folder it names no longer
    // exists under its old name.
    EXPECT_EQ(CFURL::CreateByResolvingBookmarkData(data, stale, 0, nullptr, nullptr), nullptr);
}

// An empty key vector yields bytes identical to passing no vector, and a non-empty one changes
// them. The test compares the raw bytes so the two cases can be told apart.
TEST_F(CFURLBookmarksTest, AnEmptyKeyListIsNoList) {
    auto item = ItemAt(folder.Write("f", "x"));
    const std::string none = BytesOf(CFURL::CreateBookmarkData(item, 0, nullptr, nullptr));
    auto empty = std::make_shared<std::vector<fw::Text>>();
    EXPECT_EQ(BytesOf(CFURL::CreateBookmarkData(item, 0, empty, nullptr)), none);
    auto keys = std::make_shared<std::vector<fw::Text>>(std::vector<fw::Text>{"NSURLFileSizeKey"});
    EXPECT_NE(BytesOf(CFURL::CreateBookmarkData(item, 0, keys, nullptr)), none);
}

// A nil item makes both creators return nil without any function lookup. Nil data makes both
// resolve overloads throw NilObjectException. A null FileItem gives a wrapper holding no
// reference, whatever the flag.
TEST_F(CFURLBookmarksTest, NilItemsAndNilData) {
    // The counts are zeroed first, so the check below covers only the two nil-item calls.
    fw::FunctionLoader::ResetCounts();
    EXPECT_EQ(CFURL::CreateBookmarkData(nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(CFURL::CreateBookmarkDataFromFile(nullptr), nullptr);
    EXPECT_EQ(fw::FunctionLoader::ResolveCount(), 0) << "nothing looked up";
    EXPECT_THROW(CFURL::CreateByResolvingBookmarkData(nullptr, 0, nullptr, nullptr), fw::NilObjectException);
    bool stale = false;
    EXPECT_THROW(CFURL::CreateByResolvingBookmarkData(nullptr, stale, 0, nullptr, nullptr), fw::NilObjectException);

    auto none = CFType::New<CFURL>(std::shared_ptr<fw::FileItem>(), true);
    EXPECT_FALSE(none->HoldsReference());
    EXPECT_FALSE(CFType::New<CFURL>(nullptr, false)->HoldsReference());
}

// Three kinds of platform failure each come back as nil rather than an exception: an item that
// does not exist, a plain file that is no alias file, and data that is not bookmark data.
TEST_F(CFURLBookmarksTest, PlatformFailuresGiveNil) {
    const std::string plain = folder.Write("plain", "x");
    EXPECT_EQ(CFURL::CreateBookmarkData(ItemAt(folder / "missing"), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(CFURL::CreateBookmarkDataFromFile(ItemAt(plain)), nullptr) << "no alias file";
    // The data is made from a few bytes of text, so the platform has something to reject rather
    // than a nil to throw on.
    auto notBookmark = CFType::New<CFData>(fw::ByteBuffer::FromText("TVBM"));
    EXPECT_EQ(CFURL::CreateByResolvingBookmarkData(notBookmark, 0, nullptr, nullptr), nullptr);
}

// With the resolve flag true, a symlink and a bookmark file both give the target's URL. With it
// false, each gives its own URL. A plain file gives its own URL either way. The whole check runs
// twice: with the bookmark function present and with it hidden.
TEST_F(CFURLBookmarksTest, AliasesResolveThroughBookmarksOrTheChildLookup) {
    const std::string target = folder.Write("target", "x");
    fs::create_symlink("target", folder / "link");
    const std::string bookmark = WriteBookmarkFile(target, "bookmark");
    const std::string plainFile = folder.Write("plain", "x");

    // Without the bookmark function the child lookup follows the alias.
    for (const bool bookmarkFunction : {true, false}) {
        SCOPED_TRACE(bookmarkFunction ? "through bookmark data" : "through the child lookup");
        // Class-level state is cleared in each pass, so anything remembered about the function in
        // the first pass does not carry into the second, where it is hidden.
        CoreFoundation::ClassLevelState::ResetAllForTests();
        if (!bookmarkFunction) fw::FunctionLoader::Hide("CFURLCreateBookmarkDataFromFile");
        for (const std::string& alias : {folder / "link", bookmark}) {
            SCOPED_TRACE(alias);
            EXPECT_EQ(TextOf(CFType::New<CFURL>(ItemAt(alias), true)), TextOf(OwnURL(target)));
            EXPECT_EQ(TextOf(CFType::New<CFURL>(ItemAt(alias), false)), TextOf(OwnURL(alias)));
        }
        EXPECT_EQ(TextOf(CFType::New<CFURL>(ItemAt(plainFile), true)), TextOf(OwnURL(plainFile)));
        // The child lookup follows a link without bookmark data.
        ::TVCFResetCallCounts();
        CFType::New<CFURL>(ItemAt(folder / "link"), true);
        // With the function present, resolving the link calls it once. Hidden, it is never called,
        // yet the link still reached its target in the loop above.
        EXPECT_EQ(Calls({"CFURLCreateBookmarkDataFromFile"}), bookmarkFunction ? 1 : 0);
        // Everything is unhidden, so the next pass and later tests see every function again.
        fw::FunctionLoader::UnhideAll();
    }
}

// Constructing a plain file with resolution, or a link without it, never checks availability. Six
// alias resolutions check it only once, after which the availability is recorded as known and
// available.
TEST_F(CFURLBookmarksTest, AvailabilityIsAskedOnlyForAliasesAndOnce) {
    const std::string target = folder.Write("target", "x");
    fs::create_symlink("target", folder / "link");
    const std::string bookmark = WriteBookmarkFile(target, "bookmark");
    fw::FunctionLoader::ResetCounts();
    CFType::New<CFURL>(ItemAt(target), true);
    CFType::New<CFURL>(ItemAt(folder / "link"), false);
    EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 0) << "no alias to resolve";
    for (int i = 0; i < 3; ++i) {
        CFType::New<CFURL>(ItemAt(folder / "link"), true);
        CFType::New<CFURL>(ItemAt(bookmark), true);
    }
    EXPECT_EQ(fw::FunctionLoader::ExistsCount(), 1);
    EXPECT_FALSE(CoreFoundation::BookmarkDataFromFileAvailability().NeedsCheck());
    EXPECT_TRUE(CoreFoundation::BookmarkDataFromFileAvailability().IsAvailableFlag());
}

// The symlink points at a name that never existed, and the bookmark's target is deleted after the
// bookmark file is written. Both constructions must return without throwing.
TEST_F(CFURLBookmarksTest, AnAliasWhoseTargetIsGoneRaisesNothing) {
    fs::create_symlink("gone", folder / "dangling link");
    const std::string gone = folder.Write("gone-too", "x");
    const std::string bookmark = WriteBookmarkFile(gone, "dangling bookmark");
    fs::remove(gone);
    // The child lookup follows the link to where its target was, and stops
    // at a bookmark file that finds nothing.
    EXPECT_EQ(TextOf(CFType::New<CFURL>(ItemAt(folder / "dangling link"), true)), TextOf(OwnURL(folder / "gone")));
    EXPECT_EQ(TextOf(CFType::New<CFURL>(ItemAt(bookmark), true)), TextOf(OwnURL(bookmark)));
}

TEST_F(CFURLBookmarksTest, ResolvingTheAliasAURLNames) {
    const std::string target = folder.Write("target", "x");
    fs::create_symlink("target", folder / "link");
    fs::create_symlink("gone", folder / "dangling");
    const std::string bookmark = WriteBookmarkFile(target, "bookmark");

    auto plain = CFURL::CreateFromPOSIXPath(target, false);
    // EXPECT_EQ here compares shared_ptrs, so this demands the very same wrapper, not just an
    // equal URL.
    EXPECT_EQ(plain->ResolveAlias(0), plain) << "no alias: the wrapper itself";
    for (const std::string& alias : {folder / "link", bookmark}) {
        SCOPED_TRACE(alias);
        auto resolved = CFURL::CreateFromPOSIXPath(alias, false)->ResolveAlias(0);
        ASSERT_NE(resolved, nullptr);
        EXPECT_TRUE(resolved->Equals(plain));
    }
    // A dangling link exists as an item, so resolving it gives nil. A path with no item behind it
    // throws instead, as the next line expects.
    EXPECT_EQ(CFURL::CreateFromPOSIXPath(folder / "dangling", false)->ResolveAlias(0), nullptr);
    EXPECT_THROW(CFURL::CreateFromPOSIXPath(folder / "missing", false)->ResolveAlias(0), fw::NilObjectException);
    // A wrapper built from text that is no URL holds nothing, and resolving it throws like a
    // missing item does.
    EXPECT_THROW(CFType::New<CFURL>("no url")->ResolveAlias(0), fw::NilObjectException);
}

// Each listed call must raise function-not-found naming its function and Carbon.framework.
// ResolveAlias on a link appears twice because it needs both bookmark functions. Nil data, which
// throws NilObjectException when the function exists, is expected to report the missing function
// here.
TEST_F(CFURLBookmarksTest, MissingFunctionsAreRaisedByName) {
    const std::string target = folder.Write("target", "x");
    fs::create_symlink("target", folder / "link");
    auto item = ItemAt(target);
    // The data and the link are made before the helper hides anything, so they exist when the
    // calls run.
    auto data = CFURL::CreateBookmarkData(item, 0, nullptr, nullptr);
    auto link = CFURL::CreateFromPOSIXPath(folder / "link", false);
    const char* carbon = "Carbon.framework";
    cftest::ExpectEachRaisesFunctionNotFound({
        {"CFURLCreateBookmarkData", carbon, [&] { CFURL::CreateBookmarkData(item, 0, nullptr, nullptr); }},
        {"CFURLCreateBookmarkDataFromFile", carbon, [&] { CFURL::CreateBookmarkDataFromFile(item); }},
        {"CFURLCreateByResolvingBookmarkData", carbon,
         [&] { CFURL::CreateByResolvingBookmarkData(data, 0, nullptr, nullptr); }},
        {"CFURLCreateByResolvingBookmarkData", carbon,
         [&] { CFURL::CreateByResolvingBookmarkData(nullptr, 0, nullptr, nullptr); }},
        {"CFURLCreateBookmarkDataFromFile", carbon, [&] { link->ResolveAlias(0); }},
        {"CFURLCreateByResolvingBookmarkData", carbon, [&] { link->ResolveAlias(0); }},
    });
    // The file-item construction asks first and never raises it.
    fw::FunctionLoader::Hide("CFURLCreateByResolvingBookmarkData");
    // Hiding the resolve function does not stop construction with resolution from reaching the
    // target's URL.
    EXPECT_EQ(TextOf(CFType::New<CFURL>(ItemAt(folder / "link"), true)), TextOf(OwnURL(target)));
}

}  // namespace
