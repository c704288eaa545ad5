// Bookmark data: made for items, resolved after the items moved or were
// replaced, relative to another item, read out of alias files and written
// to bookmark files; data from outside that is no bookmark.
#include "CFTestSupport.h"

#include "support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds a POSIX-style file URL for `path`. `isDirectory` only tells the URL whether the item is a
// folder, so the same path with a different flag gives a URL with different text and equality.
CFOwned<CFURLRef> pathURL(const std::string& path, bool isDirectory = false) {
    return CFOwned<CFURLRef>(
        CFURLCreateWithFileSystemPath(nullptr, makeString(path).get(), kCFURLPOSIXPathStyle, isDirectory));
}

// A null URL becomes the text "<null>", so a failed resolve fails the comparison with readable
// output instead of dereferencing null.
std::string textOf(CFURLRef url) {
    return url ? utf8Of(CFURLGetString(url)) : "<null>";
}

// Gives 0 when there is no error, the error code for the POSIX domain, and -1 for any other
// domain. An error from the wrong domain therefore never matches an expected errno such as ENOENT.
int posixCode(CFErrorRef error) {
    if (!error) return 0;
    if (!CFEqual(CFErrorGetDomain(error), kCFErrorDomainPOSIX)) return -1;
    return static_cast<int>(CFErrorGetCode(error));
}

CFOwned<CFDataRef> dataOf(const std::string& bytes) {
    return CFOwned<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
}

// Copies exactly the reported length, so embedded zero bytes survive and the result can be
// compared byte for byte.
std::string bytesOf(CFDataRef data) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

// What a call handed back: the object or the error number, never both.
template <class Ref>
struct Outcome {
    // Holds the returned object, or null when the call failed.
    CFOwned<Ref> object;
    // 0 means no error; otherwise the POSIX code or -1, as from posixCode.
    int error = 0;
};

template <class Ref, class F>
Outcome<Ref> call(F&& f) {
    CFErrorRef error = reinterpret_cast<CFErrorRef>(0x1);  // overwritten whatever happens
    Outcome<Ref> out;
    // CFOwned takes the created object, which the caller owns under the create rule.
    out.object.reset(f(&error));
    // Takes ownership of any returned error so it is released once its code has been read.
    CFOwned<CFErrorRef> owned(error);
    out.error = posixCode(error);
    EXPECT_NE(out.object == nullptr, error == nullptr) << "exactly one of an object and an error";
    return out;
}

// Passes 0 as the options. `keys` and `relativeTo` may be null to mean none.
Outcome<CFDataRef> create(CFURLRef url, CFArrayRef keys = nullptr, CFURLRef relativeTo = nullptr) {
    return call<CFDataRef>(
        [&](CFErrorRef* e) { return CFURLCreateBookmarkData(nullptr, url, 0, keys, relativeTo, e); });
}

struct Resolution {
    Outcome<CFURLRef> url;
    // Written by the resolve call through a pointer; see resolve for its starting value.
    Boolean stale;
};

// Resolves the data; the stale flag starts as `staleBefore`.
Resolution resolve(CFDataRef data, CFURLRef relativeTo = nullptr, Boolean staleBefore = 2) {
    // The default of 2 is neither true nor false, so a test can tell whether the resolve call
    // wrote the flag at all.
    Resolution r{{}, staleBefore};
    r.url = call<CFURLRef>([&](CFErrorRef* e) {
        return CFURLCreateByResolvingBookmarkData(nullptr, data, 0, relativeTo, nullptr, &r.stale, e);
    });
    return r;
}

class URLBookmarksTest : public CFTest {
protected:
    // Each test gets its own temporary folder; every path below is made inside it.
    testsupport::TempFolder folder;
};

TEST_F(URLBookmarksTest, ABookmarkFindsItsItemAgain) {
    const std::string file = folder.Write("a file #1.txt", "x");
    const std::string sub = folder.MakeFolder("sub");
    // Runs the same round trip for a plain file and for a folder. The folder URL is built with
    // isDirectory set.
    for (const auto& [path, isDirectory] : {std::pair{file, false}, std::pair{sub, true}}) {
        SCOPED_TRACE(path);
        CFOwned<CFURLRef> url = pathURL(path, isDirectory);
        auto data = create(url.get());
        ASSERT_TRUE(data.object);
        auto again = resolve(data.object.get());
        EXPECT_EQ(textOf(again.url.object.get()), textOf(url.get()));
        // Checks URL equality as well as matching text, since two URLs with the same text can
        // still differ in other ways.
        EXPECT_TRUE(CFEqual(again.url.object.get(), url.get()));
        EXPECT_EQ(again.stale, false);
        // The bytes begin with the mark.
        EXPECT_EQ(bytesOf(data.object.get()).substr(0, kTVBookmarkMarkLength),
                  std::string(kTVBookmarkMark, kTVBookmarkMarkLength));
    }
}

TEST_F(URLBookmarksTest, MovedAndReplacedItems) {
    const std::string moved = folder.Write("moved", "x");
    const std::string replaced = folder.Write("replaced", "x");
    auto movedData = create(pathURL(moved).get());
    auto replacedData = create(pathURL(replaced).get());
    // The bookmarked path no longer exists, so resolving must fail rather than follow the item.
    fs::rename(moved, folder / "elsewhere");
    folder.Write("new", "y");
    // Renaming a new file over `replaced` keeps the path but puts a different file there.
    fs::rename(folder / "new", replaced);

    auto lost = resolve(movedData.object.get());
    EXPECT_EQ(lost.url.error, ENOENT);
    // A failed resolve must leave the flag at its starting value of 2.
    EXPECT_EQ(lost.stale, 2) << "written only when a URL comes back";
    auto other = resolve(replacedData.object.get());
    EXPECT_EQ(textOf(other.url.object.get()), textOf(pathURL(replaced).get()));
    // The path still resolves, but the result is marked stale because a different file now sits at
    // that path.
    EXPECT_EQ(other.stale, true) << "the path holds another file now";
}

TEST_F(URLBookmarksTest, ARelativePathFindsAnItemMovedWithItsFolder) {
    const std::string project = folder.MakeFolder("project");
    folder.MakeFolder("project/doc");
    const std::string file = folder.Write("project/doc/f.txt", "x");
    // The bookmark records its item relative to `project`, the folder given as relativeTo.
    auto data = create(pathURL(file).get(), nullptr, pathURL(project, true).get());
    ASSERT_TRUE(data.object);

    // While the item stays, the relative path is not needed.
    auto staying = resolve(data.object.get(), pathURL(project, true).get());
    EXPECT_EQ(textOf(staying.url.object.get()), textOf(pathURL(file).get()));
    EXPECT_EQ(staying.stale, false);

    // Moves the whole folder, so the absolute path stored in the bookmark no longer exists.
    fs::rename(project, folder / "renamed");
    CFOwned<CFURLRef> renamed = pathURL(folder / "renamed", true);
    auto found = resolve(data.object.get(), renamed.get());
    EXPECT_EQ(textOf(found.url.object.get()), textOf(pathURL(folder / "renamed/doc/f.txt").get()));
    // Found only through the relative path, so the result is marked stale.
    EXPECT_EQ(found.stale, true);
    // With no folder to be relative to, only the vanished absolute path is left to try.
    EXPECT_EQ(resolve(data.object.get()).url.error, ENOENT) << "without the folder to be relative to";
}

TEST_F(URLBookmarksTest, LinksAreFollowedToTheirFinalTarget) {
    const std::string target = folder.Write("target", "x");
    fs::create_symlink("target", folder / "link");
    fs::create_symlink("link", folder / "chain");
    fs::create_symlink("missing", folder / "dangling");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"link", 0}, {"chain", 0}, {"dangling", ENOENT}, {"loop-a", ELOOP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = create(pathURL(folder / c.name).get());
        // Creation follows links itself, so a dangling link fails with ENOENT and a loop fails
        // with ELOOP.
        EXPECT_EQ(data.error, c.error);
        if (!data.object) continue;
        // The bookmark resolves to the final target, not to the link that was bookmarked.
        EXPECT_EQ(textOf(resolve(data.object.get()).url.object.get()), textOf(pathURL(target).get()));
    }
}

TEST_F(URLBookmarksTest, WhatMakesNoBookmark) {
    CFOwned<CFURLRef> file = pathURL(folder.Write("f", "x"));
    CFOwned<CFURLRef> http(CFURLCreateWithString(nullptr, CFSTR("http://h/f"), nullptr));
    CFOwned<CFURLRef> missing = pathURL(folder / "missing");
    CFOwned<CFStringRef> notAnArray = makeString("keys");
    const struct {
        const char* what;
        CFURLRef url;
        CFTypeRef keys;
        CFURLRef relativeTo;
        int error;
    } cases[] = {
        {"missing item", missing.get(), nullptr, nullptr, ENOENT},
        {"not a file URL", http.get(), nullptr, nullptr, EINVAL},
        {"no URL", nullptr, nullptr, nullptr, EINVAL},
        {"relative to no file URL", file.get(), nullptr, http.get(), EINVAL},
        {"keys in no array", file.get(), notAnArray.get(), nullptr, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast lets a string stand where an array is expected, so the function must check the
        // type of `keys` itself.
        EXPECT_EQ(create(c.url, static_cast<CFArrayRef>(c.keys), c.relativeTo).error, c.error);
    }
}

TEST_F(URLBookmarksTest, OnlyResourceKeysAreCarried) {
    CFOwned<CFURLRef> file = pathURL(folder.Write("f", "x"));
    CFOwned<CFStringRef> other = makeString("NSURLNoSuchKey");
    const SInt32 seven = 7;
    CFOwned<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
    // Mixes two real resource keys with an unknown key name and a number. Only the two real keys
    // may end up in the data.
    const void* values[] = {kCFURLNameKey, other.get(), number.get(), kCFURLFileSizeKey};
    CFOwned<CFArrayRef> keys(CFArrayCreate(nullptr, values, 4, &kCFTypeArrayCallBacks));
    CFOwned<CFArrayRef> empty(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    const std::string plain = bytesOf(create(file.get()).object.get());
    const std::string withKeys = bytesOf(create(file.get(), keys.get()).object.get());
    // An empty key array must give the same bytes as passing no keys.
    EXPECT_EQ(bytesOf(create(file.get(), empty.get()).object.get()), plain);
    // The count and the two key names follow what the plain bookmark holds.
    std::string tail;
    // Appends a 32-bit value in little-endian order; put32(2) appends the bytes 02 00 00 00.
    const auto put32 = [&tail](uint32_t v) {
        for (int i = 0; i < 4; ++i) tail.push_back(static_cast<char>(v >> (8 * i)));
    };
    put32(2);
    for (const char* name : {"NSURLNameKey", "NSURLFileSizeKey"}) {
        put32(static_cast<uint32_t>(std::string(name).size()));
        tail += name;
    }
    // The plain bookmark ends with a 4-byte key count of zero. That count is replaced by a count
    // of 2, then each name with its length prefix, such as 12 followed by "NSURLNameKey".
    EXPECT_EQ(withKeys, plain.substr(0, plain.size() - 4) + tail);
    // Data that carries keys must still resolve.
    EXPECT_TRUE(resolve(dataOf(withKeys).get()).url.object);
}

// Bookmark bytes written field by field, for data from outside.
class Bytes {
public:
    Bytes& raw(const std::string& s) {
        mBytes += s;
        return *this;
    }
    Bytes& u8(uint8_t v) { return raw(std::string(1, static_cast<char>(v))); }
    // Writes the low byte first, so u16(0x0102) appends 02 01. u32 and u64 build on this in the
    // same order.
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(v & 0xFFFFFFFF).u32(v >> 32); }
    // A 32-bit length prefix followed by the bytes, with no terminator. text("") writes only four
    // zero bytes.
    Bytes& text(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
    // The mark, the kind, the zero byte, device and inode of `path`.
    Bytes& head(const std::string& path, uint8_t kind = 0, uint16_t version = 1) {
        // Zero-initialised so that, if lstat fails, device and inode are written as zeros.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        // The header is 24 bytes: the 4-byte mark, a 16-bit version, the kind byte, a zero byte,
        // then the 64-bit device and inode numbers.
        return raw("TVBM").u16(version).u8(kind).u8(0).u64(st.st_dev).u64(st.st_ino);
    }
    const std::string& str() const { return mBytes; }

private:
    std::string mBytes;
};

TEST_F(URLBookmarksTest, DataFromOutsideIsCheckedBeforeUse) {
    const std::string file = folder.Write("f", "x");
    // The smallest well-formed bookmark: header, absolute path, empty relative path and a key
    // count of zero. It returns a builder, so cases can append to it.
    const auto valid = [&] { return Bytes().head(file).text(file).text("").u32(0); };
    // Each case below changes one thing from this fixture, so a failure there comes from that
    // change alone.
    ASSERT_TRUE(resolve(dataOf(valid().str()).get()).url.object) << "the fixture itself";

    // A 300 KiB path, which makes the whole bookmark larger than the size the reader accepts.
    const std::string big(300 * 1024, 'a');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"mark only", Bytes().raw("TVBM").u16(1).str()},
        {"other magic", Bytes().raw("TVBX").u16(1).u8(0).u8(0).u64(0).u64(0).text(file).text("").u32(0).str()},
        {"other version", Bytes().head(file, 0, 2).text(file).text("").u32(0).str()},
        {"unknown kind", Bytes().head(file, 3).text(file).text("").u32(0).str()},
        {"length past the end", Bytes().head(file).u32(1000).raw(file).str()},
        {"length near 2^32", Bytes().head(file).u32(0xFFFFFFFF).raw(file).str()},
        {"relative path", Bytes().head(file).text("tmp/f").text("").u32(0).str()},
        {"absolute relative path", Bytes().head(file).text(file).text("/f").u32(0).str()},
        {"NUL in the path", Bytes().head(file).text(file + std::string(1, '\0') + "x").text("").u32(0).str()},
        {"no UTF-8", Bytes().head(file).text(file + "\xFF").text("").u32(0).str()},
        {"unknown key", Bytes().head(file).text(file).text("").u32(1).text("NSURLNoSuchKey").str()},
        {"key count past the end", Bytes().head(file).text(file).text("").u32(1000).str()},
        {"trailing byte", valid().u8(0).str()},
        {"past the size cap", Bytes().head(file).text("/" + big).text("").u32(0).str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Resolution r = resolve(dataOf(c.bytes).get());
        EXPECT_EQ(r.url.error, EINVAL);
        // A rejected bookmark must leave the stale flag untouched.
        EXPECT_EQ(r.stale, 2);
    }
    // Not data at all.
    EXPECT_EQ(resolve(nullptr).url.error, EINVAL);
    // The string's text matches the mark, so only a type check on the object can reject it.
    EXPECT_EQ(resolve(reinterpret_cast<CFDataRef>(CFSTR("TVBM"))).url.error, EINVAL);
}

TEST_F(URLBookmarksTest, BookmarkFilesAndLinksAreAliasFiles) {
    const std::string target = folder.Write("target", "x");
    fs::create_symlink("target", folder / "link");
    CFOwned<CFURLRef> bookmarkFile = pathURL(folder / "bookmark");
    auto data = create(pathURL(target).get());
    CFErrorRef error = reinterpret_cast<CFErrorRef>(0x1);
    ASSERT_TRUE(CFURLWriteBookmarkDataToFile(data.object.get(), bookmarkFile.get(), 0, &error));
    EXPECT_EQ(error, nullptr);
    // The file holds exactly the bookmark bytes, with nothing added.
    EXPECT_EQ(testsupport::FileBytes(folder / "bookmark"), bytesOf(data.object.get()));

    // Both the written bookmark file and a symbolic link count as alias files, and both lead back
    // to the target.
    for (const char* alias : {"bookmark", "link"}) {
        SCOPED_TRACE(alias);
        auto read = call<CFDataRef>(
            [&](CFErrorRef* e) { return CFURLCreateBookmarkDataFromFile(nullptr, pathURL(folder / alias).get(), e); });
        ASSERT_TRUE(read.object);
        EXPECT_EQ(textOf(resolve(read.object.get()).url.object.get()), textOf(pathURL(target).get()));
    }
    for (const std::string& notAlias : {target, folder.MakeFolder("sub"), folder / "missing"}) {
        SCOPED_TRACE(notAlias);
        auto read = call<CFDataRef>(
            [&](CFErrorRef* e) { return CFURLCreateBookmarkDataFromFile(nullptr, pathURL(notAlias).get(), e); });
        // A missing item gives ENOENT. A regular file or a folder that is no alias gives EINVAL.
        EXPECT_EQ(read.error, notAlias.ends_with("missing") ? ENOENT : EINVAL);
    }
}

TEST_F(URLBookmarksTest, WritingABookmarkFileLeavesTheOldOneOnFailure) {
    const std::string target = folder.Write("target", "x");
    auto data = create(pathURL(target).get());
    const std::string existing = folder.Write("existing", "old contents");
    CFOwned<CFURLRef> existingURL = pathURL(existing);
    // Only the mark, with no header fields after it, so writing must reject the data.
    CFOwned<CFDataRef> noBookmark = dataOf("TVBM");
    CFOwned<CFURLRef> inMissingFolder = pathURL(folder / "none/bookmark");
    CFOwned<CFURLRef> aFolder = pathURL(folder.MakeFolder("dir"), true);
    const struct {
        const char* what;
        CFDataRef data;
        CFURLRef url;
        int error;
    } cases[] = {
        {"no bookmark", noBookmark.get(), existingURL.get(), EINVAL},
        {"no data", nullptr, existingURL.get(), EINVAL},
        {"no file URL", data.object.get(), nullptr, EINVAL},
        {"missing folder", data.object.get(), inMissingFolder.get(), ENOENT},
        {"a folder in the way", data.object.get(), aFolder.get(), EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFErrorRef error = nullptr;
        EXPECT_FALSE(CFURLWriteBookmarkDataToFile(c.data, c.url, 0, &error));
        EXPECT_EQ(posixCode(error), c.error);
        // Any error that was handed back is owned here and must be released.
        if (error) CFRelease(error);
    }
    // Each case that points at `existing` must fail without touching its contents.
    EXPECT_EQ(testsupport::FileBytes(existing), "old contents");
    // Nothing but the files made here is left in the folder.
    std::vector<std::string> names;
    // A listing of the whole folder, so any file left behind by a failed write would show up in
    // the names.
    for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // No "bookmark" file or other entry appears beyond the three made by this test.
    EXPECT_EQ(names, (std::vector<std::string>{"dir", "existing", "target"}));
}

}  // namespace
