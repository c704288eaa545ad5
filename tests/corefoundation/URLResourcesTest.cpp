// Resource properties of the item a file URL names: what each key gives for
// a file, a folder, links and missing items, and the errors.
#include "CFTestSupport.h"

#include "support/TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using URLResourcesTest = CFTest;

CFOwned<CFURLRef> pathURL(const std::string& path, bool isDirectory = false) {
    return CFOwned<CFURLRef>(
        CFURLCreateWithFileSystemPath(nullptr, makeString(path).get(), kCFURLPOSIXPathStyle, isDirectory));
}

// The POSIX error number of an error handed back (0 for none); -1 for an
// error of another domain.
int posixCode(CFErrorRef error) {
    if (!error) return 0;
    if (!CFEqual(CFErrorGetDomain(error), kCFErrorDomainPOSIX)) return -1;
    return static_cast<int>(CFErrorGetCode(error));
}

// One property read: the value (or none) and the error number.
struct Read {
    CFOwned<CFTypeRef> value;
    int error = 0;
    bool answered = false;
};

Read read(CFURLRef url, CFStringRef key) {
    CFTypeRef value = reinterpret_cast<CFTypeRef>(0x1);  // overwritten whatever happens
    CFErrorRef error = reinterpret_cast<CFErrorRef>(0x1);
    Read r;
    r.answered = CFURLCopyResourcePropertyForKey(url, key, &value, &error);
    r.value.reset(value);
    CFOwned<CFErrorRef> owned(error);
    r.error = posixCode(error);
    EXPECT_TRUE(!(value && error)) << "an object and an error together";
    EXPECT_EQ(r.answered, error == nullptr);
    return r;
}

// How a value reads: "<none>", "true"/"false", a number, a string's text, a
// URL's text, or "date".
std::string show(CFTypeRef value) {
    if (!value) return "<none>";
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    if (type == CFNumberGetTypeID()) {
        SInt64 n = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &n);
        return std::to_string(n);
    }
    if (type == CFStringGetTypeID()) return utf8Of(static_cast<CFStringRef>(value));
    if (type == CFURLGetTypeID()) return utf8Of(CFURLGetString(static_cast<CFURLRef>(value)));
    if (type == CFDateGetTypeID()) return "date";
    return "<other>";
}

std::string property(CFURLRef url, CFStringRef key) {
    Read r = read(url, key);
    EXPECT_TRUE(r.answered) << "error " << r.error;
    return show(r.value.get());
}

// What one key gives for three items; nullptr: not checked (a folder's
// link count depends on the file system).
struct PropertyCase {
    const CFStringRef* key;
    const char* file;    // a regular file of 5 bytes
    const char* folder;  // a folder
    const char* link;    // a symbolic link whose target is missing
};

TEST_F(URLResourcesTest, FilesFoldersAndLinks) {
    testsupport::TempFolder folder;
    const std::string file = folder.Write("a file.txt", "12345");
    const std::string sub = folder.MakeFolder("sub");
    const std::string link = folder / "link";
    std::filesystem::create_symlink("missing", link);
    const std::string parent = utf8Of(CFURLGetString(pathURL(folder.Path().string(), true).get()));

    const PropertyCase cases[] = {
        {&kCFURLNameKey, "a file.txt", "sub", "link"},
        {&kCFURLLocalizedNameKey, "a file.txt", "sub", "link"},
        {&kCFURLFileSizeKey, "5", "<none>", "<none>"},
        {&kCFURLIsRegularFileKey, "true", "false", "false"},
        {&kCFURLIsDirectoryKey, "false", "true", "false"},
        {&kCFURLIsSymbolicLinkKey, "false", "false", "true"},
        {&kCFURLIsAliasFileKey, "false", "false", "true"},
        {&kCFURLLinkCountKey, "1", nullptr, "1"},
        {&kCFURLIsHiddenKey, "false", "false", "false"},
        {&kCFURLIsPackageKey, "false", "false", "false"},
        {&kCFURLIsVolumeKey, "false", "false", "false"},
        {&kCFURLIsReadableKey, "true", "true", "true"},
        {&kCFURLHasHiddenExtensionKey, "false", "false", "false"},
        {&kCFURLIsUserImmutableKey, "false", "false", "false"},
        {&kCFURLIsSystemImmutableKey, "false", "false", "false"},
        {&kCFURLIsMountTriggerKey, "false", "false", "false"},
        {&kCFURLLabelNumberKey, "0", "0", "0"},
        {&kCFURLParentDirectoryURLKey, parent.c_str(), parent.c_str(), parent.c_str()},
        {&kCFURLContentModificationDateKey, "date", "date", "date"},
        {&kCFURLContentAccessDateKey, "date", "date", "date"},
        {&kCFURLAttributeModificationDateKey, "date", "date", "date"},
        {&kCFURLLocalizedLabelKey, "<none>", "<none>", "<none>"},
        {&kCFURLLocalizedTypeDescriptionKey, "<none>", "<none>", "<none>"},
        {&kCFURLTypeIdentifierKey, "<none>", "<none>", "<none>"},
    };
    CFOwned<CFURLRef> fileURL = pathURL(file);
    CFOwned<CFURLRef> subURL = pathURL(sub, true);
    CFOwned<CFURLRef> linkURL = pathURL(link);
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(utf8Of(*c.key));
        const std::pair<CFURLRef, const char*> items[] = {
            {fileURL.get(), c.file}, {subURL.get(), c.folder}, {linkURL.get(), c.link}};
        for (const auto& [url, expected] : items) {
            if (expected) {
                EXPECT_EQ(property(url, *c.key), expected) << show(CFURLGetString(url));
            }
        }
    }
    EXPECT_EQ(property(fileURL.get(), kCFURLTotalFileAllocatedSizeKey) == "<none>", false);
    EXPECT_EQ(property(subURL.get(), kCFURLTotalFileAllocatedSizeKey), "<none>");
}

TEST_F(URLResourcesTest, DatesAreTheFileSystemsTimes) {
    testsupport::TempFolder folder;
    const std::string file = folder.Write("f", "x");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    Read r = read(pathURL(file).get(), kCFURLContentModificationDateKey);
    ASSERT_TRUE(r.value);
    const double expected = static_cast<double>(st.st_mtim.tv_sec) - kCFAbsoluteTimeIntervalSince1970 +
                            static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
    EXPECT_NEAR(CFDateGetAbsoluteTime(static_cast<CFDateRef>(r.value.get())), expected, 1e-6);
}

TEST_F(URLResourcesTest, HiddenNamesPackagesAndTheRoot) {
    testsupport::TempFolder folder;
    const std::string hidden = folder.Write(".hidden", "");
    folder.MakeFolder("App.app/Contents");
    folder.Write("App.app/Contents/Info.plist", "");
    folder.MakeFolder("Flat.bundle");
    folder.Write("Flat.bundle/Info.plist", "");
    folder.MakeFolder("Plain/Contents");
    EXPECT_EQ(property(pathURL(hidden).get(), kCFURLIsHiddenKey), "true");
    EXPECT_EQ(property(pathURL(folder / "App.app", true).get(), kCFURLIsPackageKey), "true");
    EXPECT_EQ(property(pathURL(folder / "Flat.bundle", true).get(), kCFURLIsPackageKey), "true");
    EXPECT_EQ(property(pathURL(folder / "Plain", true).get(), kCFURLIsPackageKey), "false");
    EXPECT_EQ(property(pathURL(folder / "App.app/Contents/Info.plist").get(), kCFURLIsPackageKey), "false");

    CFOwned<CFURLRef> root = pathURL("/", true);
    EXPECT_EQ(property(root.get(), kCFURLIsVolumeKey), "true");
    EXPECT_EQ(property(root.get(), kCFURLParentDirectoryURLKey), "<none>");
    EXPECT_EQ(property(root.get(), kCFURLVolumeURLKey), "file:///");
    const std::string volume = property(pathURL(hidden).get(), kCFURLVolumeURLKey);
    EXPECT_TRUE(volume.starts_with("file:///") && volume.ends_with("/")) << volume;
}

TEST_F(URLResourcesTest, BookmarkFilesAreAliasFiles) {
    testsupport::TempFolder folder;
    const std::string target = folder.Write("target", "x");
    CFOwned<CFURLRef> targetURL = pathURL(target);
    CFOwned<CFDataRef> data(CFURLCreateBookmarkData(nullptr, targetURL.get(), 0, nullptr, nullptr, nullptr));
    CFOwned<CFURLRef> bookmarkURL = pathURL(folder / "bookmark");
    ASSERT_TRUE(CFURLWriteBookmarkDataToFile(data.get(), bookmarkURL.get(), 0, nullptr));
    const std::string mark(kTVBookmarkMark, kTVBookmarkMarkLength);
    const std::pair<std::string, const char*> cases[] = {
        {"bookmark", "true"},
        {folder.Write("mark", mark), "true"},
        {folder.Write("short", mark.substr(0, 5)), "false"},
        {folder.Write("version 2", "TVBM\x02"), "false"},
        {target, "false"},
    };
    for (const auto& [path, alias] : cases) {
        SCOPED_TRACE(path);
        const std::string full = path.starts_with('/') ? path : folder / path;
        EXPECT_EQ(property(pathURL(full).get(), kCFURLIsAliasFileKey), alias);
        EXPECT_EQ(property(pathURL(full).get(), kCFURLIsRegularFileKey), "true");
    }
}

TEST_F(URLResourcesTest, WhatCannotBeReadIsAnError) {
    testsupport::TempFolder folder;
    const std::string file = folder.Write("f", "x");
    CFOwned<CFURLRef> fileURL = pathURL(file);
    CFOwned<CFURLRef> missing = pathURL(folder / "missing");
    CFOwned<CFURLRef> http(CFURLCreateWithString(nullptr, CFSTR("http://example.com/f"), nullptr));
    CFOwned<CFStringRef> unknownKey = makeString("NSURLNoSuchKey");

    const struct {
        const char* what;
        CFURLRef url;
        CFStringRef key;
        bool answered;
        int error;
    } cases[] = {
        {"missing item", missing.get(), kCFURLNameKey, false, ENOENT},
        {"not a file URL", http.get(), kCFURLNameKey, false, EINVAL},
        {"no URL", nullptr, kCFURLNameKey, false, EINVAL},
        {"no key", fileURL.get(), nullptr, false, EINVAL},
        {"key of no property", fileURL.get(), unknownKey.get(), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read r = read(c.url, c.key);
        EXPECT_EQ(r.answered, c.answered);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.value, nullptr);
    }
    // No place for the value; no place for the error.
    CFErrorRef error = nullptr;
    EXPECT_FALSE(CFURLCopyResourcePropertyForKey(fileURL.get(), kCFURLNameKey, nullptr, &error));
    EXPECT_EQ(posixCode(error), EINVAL);
    CFRelease(error);
    CFTypeRef value = nullptr;
    EXPECT_FALSE(CFURLCopyResourcePropertyForKey(missing.get(), kCFURLNameKey, &value, nullptr));
    EXPECT_TRUE(CFURLCopyResourcePropertyForKey(fileURL.get(), kCFURLNameKey, &value, nullptr));
    CFRelease(value);
}

TEST_F(URLResourcesTest, ARelativeURLReadsItsItemAgainstItsBase) {
    testsupport::TempFolder folder;
    folder.Write("f", "abc");
    CFOwned<CFURLRef> base = pathURL(folder.Path().string(), true);
    CFOwned<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("f"), base.get()));
    EXPECT_EQ(property(url.get(), kCFURLFileSizeKey), "3");
}

}  // namespace
