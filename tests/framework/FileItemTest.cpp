/*
 * Exercises FileItem, which turns native paths into file URLs and back, walks to parents and
 * children, follows symbolic links and bookmark files when a child is looked up, and reads whole
 * files as Text. The fixture makes a fresh temporary folder for each test and removes it
 * afterwards. RootURL gives that folder's URL, so expected URLs are built by appending encoded
 * names. FromPath reverses URLPath, and the tests check that a URL made from an item leads back to
 * the same native path. The cases are table driven, and SCOPED_TRACE names the entry that fails.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/IOException.h"

namespace fs = std::filesystem;
using fw::FileItem;
using fw::Text;

namespace {

class FileItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable string
        // passed through data(). A null return means no folder was made, and the assertion stops
        // the test before mRoot is used.
        std::string pattern = (fs::temp_directory_path() / "fileitem-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps remove_all from throwing inside TearDown.
        fs::remove_all(mRoot, ec);
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path p = mRoot / name;
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is returned and used.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The URL path of the temporary folder, without the final "/".
    std::string RootURL() const {
        // This relies on the existing folder's URL ending in a slash, which FoldersEndInASlash
        // checks; pop_back removes that slash.
        std::string url = FileItem(mRoot).URLPath().ToUTF8();
        url.pop_back();
        return url;
    }

    fs::path mRoot;
};

}  // namespace

TEST_F(FileItemTest, URLPathsEncodeNamesAndReadBack) {
    struct Case {
        const char* name;
        const char* encoded;
    };
    // Each pair is a file name and its form in the URL. '-', '_', '.' and '~' pass through
    // unchanged. Space, '#', '?', '%', ';' and the sub-delimiters become %XX with uppercase hex,
    // and so does every byte of a multibyte UTF-8 name; for example, a space becomes %20.
    const std::vector<Case> cases = {
        {"plain-name_1.txt", "plain-name_1.txt"},
        {"a b", "a%20b"},
        {"a#b", "a%23b"},
        {"a?b", "a%3Fb"},
        {"100%", "100%25"},
        {"a;b", "a%3Bb"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},
        {"~tilde", "~tilde"},
        {"+&=@:,", "%2B%26%3D%40%3A%2C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write(c.name, "x");
        const FileItem item(file);
        const std::string url = item.URLPath().ToUTF8();
        EXPECT_EQ(url, RootURL() + "/" + c.encoded);
        EXPECT_EQ(item.Name().ToUTF8(), c.name);
        // Reading the URL back must give the same native path and a file that exists, so encoding
        // and decoding undo each other for each name.
        auto back = FileItem::FromPath(item.URLPath(), FileItem::kPathModeURL);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->NativePath(), file);
        EXPECT_TRUE(back->Exists());
    }
}

TEST_F(FileItemTest, FoldersEndInASlash) {
    const fs::path folder = mRoot / "my folder";
    fs::create_directory(folder);
    const FileItem item(folder);
    // An existing folder gets a slash after its encoded name. The round trip below drops that
    // slash again, because NativePath must equal the folder path without it.
    EXPECT_EQ(item.URLPath().ToUTF8(), RootURL() + "/my%20folder/");
    auto back = FileItem::FromPath(item.URLPath(), FileItem::kPathModeURL);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NativePath(), folder);
    // The root's URL is the scheme followed by the root's single slash.
    EXPECT_EQ(FileItem("/").URLPath().ToUTF8(), "file:///");
    // A missing item is no folder.
    EXPECT_EQ(FileItem(mRoot / "gone").URLPath().ToUTF8(), RootURL() + "/gone");
}

TEST(FileItemPaths, LookupFromPathTexts) {
    struct Case {
        const char* text;
        int mode;
        const char* path;  // nullptr: no item
    };
    // URL mode accepts only absolute file URLs whose host is empty or localhost, with the scheme
    // in any case. It drops a trailing slash, folds '..' segments, ignores any query or fragment,
    // and decodes %XX in either case. These give no item: malformed escapes, an escaped zero byte,
    // other schemes or hosts, relative forms and plain paths. Native mode takes absolute paths as
    // written, so '%20' stays literal. A mode of 0 gives no item.
    const std::vector<Case> cases = {
        {"file:///tmp/a%20b", FileItem::kPathModeURL, "/tmp/a b"},
        {"file://localhost/tmp/x", FileItem::kPathModeURL, "/tmp/x"},
        {"FILE:///tmp/x", FileItem::kPathModeURL, "/tmp/x"},
        {"file:///tmp/x/", FileItem::kPathModeURL, "/tmp/x"},
        {"file:///tmp/a/../b", FileItem::kPathModeURL, "/tmp/b"},
        {"file:///tmp/a?query", FileItem::kPathModeURL, "/tmp/a"},
        {"file:///tmp/a#part", FileItem::kPathModeURL, "/tmp/a"},
        {"file:///tmp/caf%c3%a9", FileItem::kPathModeURL, "/tmp/caf\xC3\xA9"},
        {"file:///", FileItem::kPathModeURL, "/"},
        {"http://example.com/x", FileItem::kPathModeURL, nullptr},
        {"file:relative", FileItem::kPathModeURL, nullptr},
        {"file://otherhost/x", FileItem::kPathModeURL, nullptr},
        {"file:///a%2", FileItem::kPathModeURL, nullptr},
        {"file:///a%zz", FileItem::kPathModeURL, nullptr},
        {"file:///a%00b", FileItem::kPathModeURL, nullptr},
        {"/tmp/x", FileItem::kPathModeURL, nullptr},
        {"/tmp/a%20b", FileItem::kPathModeNative, "/tmp/a%20b"},
        {"relative/path", FileItem::kPathModeNative, nullptr},
        {"/tmp/x", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto item = FileItem::FromPath(c.text, c.mode);
        if (!c.path) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        // Comparing the native() strings checks the exact text of the path, not merely an
        // equivalent path.
        EXPECT_EQ(item->NativePath().native(), c.path);
    }
}

TEST_F(FileItemTest, ParentNameAndChild) {
    const FileItem root("/");
    // The root has no parent, and its Name is "/" rather than an empty string.
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(root.Name().ToUTF8(), "/");

    const FileItem folder(mRoot);
    auto child = folder.Child("f.txt");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->NativePath(), mRoot / "f.txt");
    // Child builds the path whether or not anything exists there; f.txt was never written.
    EXPECT_FALSE(child->Exists());
    ASSERT_NE(child->Parent(), nullptr);
    EXPECT_EQ(child->Parent()->NativePath(), mRoot);

    // An empty name, the folder itself, its parent and a name with a separator are all refused.
    for (const char* bad : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(folder.Child(bad), nullptr);
    }
}

TEST_F(FileItemTest, AliasesAreSymbolicLinksAndChildFollowsThem) {
    const fs::path target = Write("target.txt", "data");
    fs::create_directory(mRoot / "sub");
    // The links mix relative and absolute targets. A relative target is read against the link's
    // own folder, so 'chain' in sub goes up to relative-link and from there on to target.txt.
    fs::create_symlink("target.txt", mRoot / "relative-link");
    fs::create_symlink(target, mRoot / "sub" / "absolute-link");
    fs::create_symlink("../relative-link", mRoot / "sub" / "chain");
    fs::create_symlink("missing", mRoot / "dangling");

    struct Case {
        fs::path folder;
        const char* name;
        fs::path resolved;
    };
    // The dangling link resolves to the path it names even though nothing is there.
    const std::vector<Case> cases = {
        {mRoot, "relative-link", target},
        {mRoot / "sub", "absolute-link", target},
        {mRoot / "sub", "chain", target},
        {mRoot, "target.txt", target},
        {mRoot, "dangling", mRoot / "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // IsAlias looks at the entry itself. Every link here counts as an alias, the dangling one
        // included; only the plain file does not.
        EXPECT_EQ(FileItem(c.folder / c.name).IsAlias(), std::string(c.name) != "target.txt");
        auto child = FileItem(c.folder).Child(c.name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->NativePath(), c.resolved);
        // Child follows the whole chain, so the item it returns is not an alias in any of these
        // cases.
        EXPECT_FALSE(child->IsAlias());
    }
    // The alias file's own URL names the link, not its target.
    EXPECT_EQ(FileItem(mRoot / "relative-link").URLPath().ToUTF8(), RootURL() + "/relative-link");
}

// Writes a bookmark file at `file` that leads to `target`, through the
// platform's bookmark functions.
void WriteBookmarkFile(const fs::path& target, const fs::path& file) {
    // Builds a CFURL from a POSIX path, and the caller releases the returned reference. The final
    // false marks the path as not a directory.
    const auto url = [](const fs::path& path) {
        CFStringRef text = ::CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
        CFURLRef made = ::CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
        ::CFRelease(text);
        return made;
    };
    CFURLRef targetURL = url(target);
    CFURLRef fileURL = url(file);
    // The bookmark is made with no options, resource keys or relative base. ASSERT_NE returns from
    // this void helper if creation fails.
    CFDataRef data = ::CFURLCreateBookmarkData(nullptr, targetURL, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(::CFURLWriteBookmarkDataToFile(data, fileURL, 0, nullptr));
    ::CFRelease(data);
    ::CFRelease(fileURL);
    ::CFRelease(targetURL);
}

TEST_F(FileItemTest, BookmarkFilesAreAliasesAndChildFollowsThem) {
    // Bookmarks name items by their real paths.
    const fs::path root = fs::canonical(mRoot);
    // Write uses mRoot while the expectations use root, the canonical form of the same folder; the
    // two differ only when the temporary folder's path runs through a link.
    const fs::path target = Write("target.txt", "data");
    fs::create_directory(root / "folder");
    WriteBookmarkFile(root / "target.txt", root / "bookmark");
    WriteBookmarkFile(root / "folder", root / "folder-bookmark");
    // A symbolic link to a bookmark file, and a bookmark to that link, form chains that mix both
    // kinds of alias.
    fs::create_symlink("bookmark", root / "link-to-bookmark");
    WriteBookmarkFile(root / "link-to-bookmark", root / "bookmark-of-link");
    const fs::path gone = Write("gone.txt", "x");
    WriteBookmarkFile(gone, root / "dangling-bookmark");
    // Removing the target after the bookmark is written leaves a bookmark that cannot be followed.
    fs::remove(gone);
    // These three files test how a bookmark file is recognized. The first has the full mark but no
    // valid bookmark after it, the second has the mark cut one byte short, and the third has a
    // different header. Only the full mark makes the file an alias.
    Write("mark-only", std::string(kTVBookmarkMark, kTVBookmarkMarkLength) + "no bookmark");
    Write("short-mark", std::string(kTVBookmarkMark, kTVBookmarkMarkLength - 1));
    Write("other-version", "TVBM\x02");

    struct Case {
        const char* name;
        bool isAlias;
        fs::path resolved;
    };
    // A bookmark that cannot be followed still counts as an alias, whether its target is gone or
    // its data is not a bookmark; Child then returns the file's own path.
    const std::vector<Case> cases = {
        {"bookmark", true, root / "target.txt"},
        {"folder-bookmark", true, root / "folder"},
        {"link-to-bookmark", true, root / "target.txt"},
        // Its bookmark names the bookmark file, which leads on.
        {"bookmark-of-link", true, root / "target.txt"},
        // Where the chain cannot go on, it stops.
        {"dangling-bookmark", true, root / "dangling-bookmark"},
        {"mark-only", true, root / "mark-only"},
        {"short-mark", false, root / "short-mark"},
        {"other-version", false, root / "other-version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileItem(root / c.name).IsAlias(), c.isAlias);
        auto child = FileItem(root).Child(c.name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->NativePath(), c.resolved);
    }
    EXPECT_FALSE(FileItem(root / "folder").IsAlias()) << "a folder is no bookmark file";
}

TEST_F(FileItemTest, ReadingWholeFiles) {
    // The bytes include a zero, a byte that is never valid UTF-8 and a lead byte with no
    // continuation. The length constructor keeps the embedded zero.
    const std::string bytes("a\0\xFF\xC3\n", 5);
    const Text read = FileItem(Write("bin", bytes)).ReadAll();
    EXPECT_EQ(read.Bytes(), bytes);
    // ReadAll returns the raw bytes with no encoding label attached.
    EXPECT_FALSE(read.Encoding().has_value());
    EXPECT_TRUE(FileItem(Write("empty", "")).ReadAll().IsEmpty());

    struct Case {
        const char* name;
        fs::path path;
        int error;
    };
    fs::create_directory(mRoot / "folder");
    // A missing file and a folder each throw IOException, carrying the errno value and a message
    // that names the path.
    for (const auto& c : std::vector<Case>{{"missing", mRoot / "nothing", ENOENT}, {"folder", mRoot / "folder", EISDIR}}) {
        SCOPED_TRACE(c.name);
        try {
            (void)FileItem(c.path).ReadAll();
            ADD_FAILURE() << "no error";
        } catch (const fw::IOException& e) {
            EXPECT_EQ(e.ErrorNumber(), c.error);
            EXPECT_NE(e.Message().find(c.path.string()), std::string::npos);
        }
    }
}
