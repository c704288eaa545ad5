// URLs: texts kept as given, components, resolution against a base (RFC
// 3986's examples), file-system paths both ways, appended components and
// FSRef records.
#include "CFTestSupport.h"

#include "support/TempFolder.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

using URLTest = CFTest;

CFOwned<CFURLRef> makeURL(const std::string& text, CFURLRef base = nullptr) {
    return CFOwned<CFURLRef>(CFURLCreateWithString(nullptr, makeString(text).get(), base));
}

CFOwned<CFURLRef> pathURL(const std::string& path, bool isDirectory, CFURLPathStyle style = kCFURLPOSIXPathStyle) {
    return CFOwned<CFURLRef>(CFURLCreateWithFileSystemPath(nullptr, makeString(path).get(), style, isDirectory));
}

std::string textOf(CFURLRef url) {
    return utf8Of(CFURLGetString(url));
}

std::string absoluteTextOf(CFURLRef url) {
    CFOwned<CFURLRef> absolute(CFURLCopyAbsoluteURL(url));
    return absolute ? textOf(absolute.get()) : "<null>";
}

// A copied component as text; "<null>" when there is none.
std::string component(CFStringRef copied) {
    CFOwned<CFStringRef> owned(copied);
    return owned ? utf8Of(owned.get()) : "<null>";
}

std::optional<std::string> fileSystemPath(CFURLRef url, bool resolve = true, CFIndex size = PATH_MAX) {
    std::string buffer(static_cast<size_t>(size), '\x7f');
    if (!CFURLGetFileSystemRepresentation(url, resolve, reinterpret_cast<UInt8*>(buffer.data()), size))
        return std::nullopt;
    return std::string(buffer.c_str());
}

struct ComponentCase {
    const char* text;
    const char* scheme;
    const char* host;
    const char* netLocation;
    const char* user;
    const char* password;
    SInt32 port;
    const char* query;
    bool decomposable;
};

TEST_F(URLTest, ComponentsComeFromTheText) {
    const ComponentCase cases[] = {
        {"http://www.example.com/a/b.html", "http", "www.example.com", "www.example.com", "<null>", "<null>", -1,
         "<null>", true},
        {"http://example.com:8080/", "http", "example.com", "example.com:8080", "<null>", "<null>", 8080, "<null>",
         true},
        {"http://h:/x", "http", "h", "h:", "<null>", "<null>", -1, "<null>", true},
        {"http://h:99999999999/", "http", "h", "h:99999999999", "<null>", "<null>", -1, "<null>", true},
        {"ftp://us%20er:p%40ss@ftp.example.com:21/f", "ftp", "ftp.example.com", "us%20er:p%40ss@ftp.example.com:21",
         "us er", "p@ss", 21, "<null>", true},
        {"ftp://anonymous@h/", "ftp", "h", "anonymous@h", "anonymous", "<null>", -1, "<null>", true},
        {"ftp://user:@h/", "ftp", "h", "user:@h", "user", "", -1, "<null>", true},
        {"http://[::1]:631/printers", "http", "::1", "[::1]:631", "<null>", "<null>", 631, "<null>", true},
        {"http://[2001:db8::7]/", "http", "2001:db8::7", "[2001:db8::7]", "<null>", "<null>", -1, "<null>", true},
        {"http://h/s?q=a%20b&r=%2F#frag", "http", "h", "h", "<null>", "<null>", -1, "q=a%20b&r=%2F", true},
        {"http://h/s?", "http", "h", "h", "<null>", "<null>", -1, "", true},
        {"http://ex%41mple.com/", "http", "exAmple.com", "ex%41mple.com", "<null>", "<null>", -1, "<null>", true},
        {"file:///tmp/a.txt", "file", "<null>", "<null>", "<null>", "<null>", -1, "<null>", true},
        {"file://localhost/tmp/", "file", "localhost", "localhost", "<null>", "<null>", -1, "<null>", true},
        {"mailto:someone@example.com?subject=Hi", "mailto", "<null>", "<null>", "<null>", "<null>", -1, "subject=Hi",
         false},
        {"urn:isbn:0451450523", "urn", "<null>", "<null>", "<null>", "<null>", -1, "<null>", false},
        {"a/b.txt?x=1", "<null>", "<null>", "<null>", "<null>", "<null>", -1, "x=1", true},
        {"//host.example/p", "<null>", "host.example", "host.example", "<null>", "<null>", -1, "<null>", true},
        {"", "<null>", "<null>", "<null>", "<null>", "<null>", -1, "<null>", true},
    };
    for (const ComponentCase& c : cases) {
        SCOPED_TRACE(c.text);
        CFOwned<CFURLRef> url = makeURL(c.text);
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(textOf(url.get()), c.text);
        EXPECT_EQ(CFURLGetBaseURL(url.get()), nullptr);
        EXPECT_EQ(component(CFURLCopyScheme(url.get())), c.scheme);
        EXPECT_EQ(component(CFURLCopyHostName(url.get())), c.host);
        EXPECT_EQ(component(CFURLCopyNetLocation(url.get())), c.netLocation);
        EXPECT_EQ(component(CFURLCopyUserName(url.get())), c.user);
        EXPECT_EQ(component(CFURLCopyPassword(url.get())), c.password);
        EXPECT_EQ(CFURLGetPortNumber(url.get()), c.port);
        EXPECT_EQ(component(CFURLCopyQueryString(url.get(), nullptr)), c.query);
        EXPECT_EQ(CFURLCanBeDecomposed(url.get()), c.decomposable);
    }
}

TEST_F(URLTest, TextsThatAreNoURIReferenceMakeNoURL) {
    const char* cases[] = {
        "http://exa mple.com/", "a b", "http://h/%zz", "http://h/%4", "http://[::1/", "http://h/\xC3\xA9",
        "http://h/<x>", "ht tp://h/", "http://h/a\"b", "%", "http://h/#a#b",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(makeURL(text), nullptr);
    }
    // A string holding a NUL, or no string at all.
    const UniChar withNul[] = {'h', 't', 't', 'p', ':', 0, 'x'};
    CFOwned<CFStringRef> nul(CFStringCreateWithCharacters(nullptr, withNul, 7));
    EXPECT_EQ(CFURLCreateWithString(nullptr, nul.get(), nullptr), nullptr);
    EXPECT_EQ(CFURLCreateWithString(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CFURLCreateWithString(kCFAllocatorNull, CFSTR("http://h/"), nullptr), nullptr);
}

TEST_F(URLTest, QueryEscapesAreDecodedOnlyWhenAsked) {
    CFOwned<CFURLRef> url = makeURL("http://h/?a=%41%20b&c=%26%3D&d=%C3%A9");
    EXPECT_EQ(component(CFURLCopyQueryString(url.get(), nullptr)), "a=%41%20b&c=%26%3D&d=%C3%A9");
    EXPECT_EQ(component(CFURLCopyQueryString(url.get(), CFSTR(""))), "a=A b&c=&=&d=\xC3\xA9");
    EXPECT_EQ(component(CFURLCopyQueryString(url.get(), CFSTR("&="))), "a=A b&c=%26%3D&d=\xC3\xA9");
    CFOwned<CFURLRef> notUTF8 = makeURL("http://h/?x=%FF");
    EXPECT_EQ(component(CFURLCopyQueryString(notUTF8.get(), CFSTR(""))), "<null>");
    EXPECT_EQ(component(CFURLCopyQueryString(notUTF8.get(), nullptr)), "x=%FF");
}

// RFC 3986, section 5.4: every example of resolution against one base.
TEST_F(URLTest, ReferencesResolveAsRFC3986Says) {
    const std::pair<const char*, const char*> cases[] = {
        // 5.4.1 normal examples
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"},
        {"../", "http://a/b/"}, {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // 5.4.2 abnormal examples
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"}, {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"}, {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"}, {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
    };
    CFOwned<CFURLRef> base = makeURL("http://a/b/c/d;p?q");
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        CFOwned<CFURLRef> url = makeURL(reference, base.get());
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(textOf(url.get()), reference) << "the text stays as given";
        EXPECT_EQ(absoluteTextOf(url.get()), expected);
    }
}

TEST_F(URLTest, ARelativeURLKeepsItsBaseAndAnAbsoluteOneDropsIt) {
    CFOwned<CFURLRef> base = makeURL("http://user:pw@a:81/b/c?q");
    CFOwned<CFURLRef> relative = makeURL("d/e?x", base.get());
    EXPECT_EQ(CFURLGetBaseURL(relative.get()), base.get());
    // Components are those of the absolute URL.
    EXPECT_EQ(component(CFURLCopyHostName(relative.get())), "a");
    EXPECT_EQ(component(CFURLCopyUserName(relative.get())), "user");
    EXPECT_EQ(CFURLGetPortNumber(relative.get()), 81);
    EXPECT_EQ(component(CFURLCopyQueryString(relative.get(), nullptr)), "x");
    EXPECT_EQ(absoluteTextOf(relative.get()), "http://user:pw@a:81/b/d/e?x");

    CFOwned<CFURLRef> absolute = makeURL("ftp://other/", base.get());
    EXPECT_EQ(CFURLGetBaseURL(absolute.get()), nullptr);

    // Without a base the absolute URL is the URL itself.
    CFOwned<CFURLRef> self(CFURLCopyAbsoluteURL(base.get()));
    EXPECT_EQ(self.get(), base.get());

    // A chain of relative bases resolves from its root.
    CFOwned<CFURLRef> middle = makeURL("x/y/", base.get());
    CFOwned<CFURLRef> leaf = makeURL("../z", middle.get());
    EXPECT_EQ(absoluteTextOf(leaf.get()), "http://user:pw@a:81/b/x/z");
    CFOwned<CFURLRef> rootless = makeURL("p/q/");
    CFOwned<CFURLRef> onRootless = makeURL("../r", rootless.get());
    EXPECT_EQ(absoluteTextOf(onRootless.get()), "p/r");
}

// Dot-segment removal can leave a path that would read as an authority or a
// scheme; the absolute text keeps it a path.
TEST_F(URLTest, AResolvedPathNeverReadsAsAnotherPart) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"x:a", "/.//b", "x:/.//b"},
        {"x:/a", "..//b", "x:/.//b"},
        {"h?q", "../b:c/d", "./b:c/d"},
        {"a", "./b:c", "./b:c"},
        {"a", "/.//b", "/.//b"},
    };
    for (const auto& [baseText, reference, expected] : cases) {
        SCOPED_TRACE(reference);
        CFOwned<CFURLRef> base = makeURL(baseText);
        CFOwned<CFURLRef> url = makeURL(reference, base.get());
        ASSERT_NE(url, nullptr);
        CFOwned<CFURLRef> absolute(CFURLCopyAbsoluteURL(url.get()));
        ASSERT_NE(absolute, nullptr);
        EXPECT_EQ(textOf(absolute.get()), expected);
        EXPECT_EQ(component(CFURLCopyNetLocation(absolute.get())), "<null>");
    }
}

TEST_F(URLTest, URLsAreEqualWithTheSameTextAndEqualBases) {
    CFOwned<CFURLRef> base1 = makeURL("file:///tmp/");
    CFOwned<CFURLRef> base2 = makeURL("file:///tmp/");
    CFOwned<CFURLRef> other = makeURL("file:///var/");
    CFOwned<CFURLRef> a = makeURL("a.txt", base1.get());
    CFOwned<CFURLRef> b = makeURL("a.txt", base2.get());
    CFOwned<CFURLRef> c = makeURL("a.txt", other.get());
    CFOwned<CFURLRef> d = makeURL("a.txt");
    CFOwned<CFURLRef> full = makeURL("file:///tmp/a.txt");
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    EXPECT_FALSE(CFEqual(a.get(), c.get()));
    EXPECT_FALSE(CFEqual(a.get(), d.get()));
    EXPECT_FALSE(CFEqual(a.get(), full.get())) << "same place, other text";
    CFOwned<CFURLRef> absolute(CFURLCopyAbsoluteURL(a.get()));
    EXPECT_TRUE(CFEqual(absolute.get(), full.get()));
    EXPECT_EQ(CFGetTypeID(a.get()), CFURLGetTypeID());
    CFOwned<CFStringRef> description(CFCopyDescription(a.get()));
    EXPECT_NE(utf8Of(description.get()).find("{string = a.txt, base = <CFURL"), std::string::npos);
}

struct PathCase {
    const char* path;
    bool isDirectory;
    const char* url;
    const char* back;  // the file-system representation
};

TEST_F(URLTest, PathsBecomeFileURLsAndComeBack) {
    const PathCase cases[] = {
        {"/tmp", true, "file:///tmp/", "/tmp"},
        {"/tmp/", false, "file:///tmp", "/tmp"},
        {"/tmp//", true, "file:///tmp/", "/tmp"},
        {"/", false, "file:///", "/"},
        {"/a b/c.txt", false, "file:///a%20b/c.txt", "/a b/c.txt"},
        {"/100%/x", false, "file:///100%25/x", "/100%/x"},
        {"/a#b?c;d", false, "file:///a%23b%3Fc%3Bd", "/a#b?c;d"},
        {"/caf\xC3\xA9/\xE6\x97\xA5.txt", false, "file:///caf%C3%A9/%E6%97%A5.txt", "/caf\xC3\xA9/\xE6\x97\xA5.txt"},
        {"/x/A-Z_a.z~0/", true, "file:///x/A-Z_a.z~0/", "/x/A-Z_a.z~0"},
        {"/x:y@z+w", false, "file:///x%3Ay%40z%2Bw", "/x:y@z+w"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        CFOwned<CFURLRef> url = pathURL(c.path, c.isDirectory);
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(textOf(url.get()), c.url);
        EXPECT_EQ(CFURLGetBaseURL(url.get()), nullptr);
        EXPECT_EQ(fileSystemPath(url.get()), std::optional<std::string>(c.back));
        // The text made by hand names the same path.
        CFOwned<CFURLRef> again = makeURL(c.url);
        EXPECT_TRUE(CFEqual(url.get(), again.get()));
    }
}

TEST_F(URLTest, ARelativePathIsRelativeToTheCurrentFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    CFOwned<CFURLRef> url = pathURL("sub dir/f.txt", false);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(textOf(url.get()), "sub%20dir/f.txt");
    CFURLRef base = CFURLGetBaseURL(url.get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(fileSystemPath(base), cwd);
    EXPECT_EQ(fileSystemPath(url.get(), false), "sub dir/f.txt");
    EXPECT_EQ(fileSystemPath(url.get(), true), (std::filesystem::path(cwd) / "sub dir/f.txt").string());
}

TEST_F(URLTest, PathsThatMakeNoURL) {
    EXPECT_EQ(pathURL("/tmp", false, kCFURLHFSPathStyle), nullptr);
    EXPECT_EQ(pathURL("Macintosh HD:tmp", false, kCFURLHFSPathStyle), nullptr);
    EXPECT_EQ(pathURL("C:\\tmp", false, kCFURLWindowsPathStyle), nullptr);
    EXPECT_EQ(pathURL("", false), nullptr);
    const UniChar withNul[] = {'/', 'a', 0, 'b'};
    CFOwned<CFStringRef> nul(CFStringCreateWithCharacters(nullptr, withNul, 4));
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, nul.get(), kCFURLPOSIXPathStyle, false), nullptr);
    const UniChar loneSurrogate[] = {'/', 0xD800};
    CFOwned<CFStringRef> lone(CFStringCreateWithCharacters(nullptr, loneSurrogate, 2));
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, lone.get(), kCFURLPOSIXPathStyle, false), nullptr);
}

TEST_F(URLTest, OnlyLocalFileURLsHaveAFileSystemRepresentation) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///etc/hosts", "/etc/hosts"},
        {"FILE://LocalHost/etc/", "/etc"},
        {"file:///a%2Fb", "/a/b"},
        {"file:///a?q#f", "/a"},
        {"file://otherhost/etc/hosts", std::nullopt},
        {"http://h/etc/hosts", std::nullopt},
        {"mailto:a@b", std::nullopt},
        {"file:relative", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file://", std::nullopt},
        {"dir%20x/f", "dir x/f"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        CFOwned<CFURLRef> url = makeURL(text);
        ASSERT_NE(url, nullptr);
        std::string buffer(64, '\x7f');
        const bool written =
            CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(buffer.data()), 64);
        EXPECT_EQ(written, expected.has_value());
        if (expected) {
            EXPECT_EQ(std::string(buffer.c_str()), *expected);
        } else {
            EXPECT_EQ(buffer, std::string(64, '\x7f')) << "nothing written";
        }
    }
}

TEST_F(URLTest, AShortBufferGetsNothing) {
    CFOwned<CFURLRef> url = makeURL("file:///abc");
    UInt8 buffer[5];
    std::memset(buffer, 0x7f, sizeof buffer);
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, 4)) << "no room for the terminator";
    for (const UInt8 b : buffer) EXPECT_EQ(b, 0x7f);
    EXPECT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, 5));
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "/abc");
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, nullptr, 5));
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, 0));
}

TEST_F(URLTest, APathBeyond64KiBRoundTrips) {
    std::string path;
    while (path.size() <= 70000) path += "/segment with space";
    CFOwned<CFURLRef> url = pathURL(path, false);
    ASSERT_NE(url, nullptr);
    EXPECT_FALSE(fileSystemPath(url.get(), true, 65536).has_value());
    EXPECT_EQ(fileSystemPath(url.get(), true, static_cast<CFIndex>(path.size()) + 1), path);
}

TEST_F(URLTest, AppendingAComponentKeepsTheRestOfTheURL) {
    const std::tuple<const char*, const char*, bool, const char*> cases[] = {
        {"file:///tmp/", "c", true, "file:///tmp/c/"},
        {"file:///tmp", "c d.txt", false, "file:///tmp/c%20d.txt"},
        {"http://h", "x", false, "http://h/x"},
        {"http://h/p?q=1#f", "x", false, "http://h/p/x?q=1#f"},
        {"a/b/", "caf\xC3\xA9", false, "a/b/caf%C3%A9"},
        {"", "c", false, "c"},
    };
    for (const auto& [text, name, isDirectory, expected] : cases) {
        SCOPED_TRACE(text);
        CFOwned<CFURLRef> url = makeURL(text);
        CFOwned<CFURLRef> appended(
            CFURLCreateCopyAppendingPathComponent(nullptr, url.get(), makeString(name).get(), isDirectory));
        ASSERT_NE(appended, nullptr);
        EXPECT_EQ(textOf(appended.get()), expected);
    }
    CFOwned<CFURLRef> base = makeURL("http://h/dir/");
    CFOwned<CFURLRef> relative = makeURL("sub", base.get());
    CFOwned<CFURLRef> appended(CFURLCreateCopyAppendingPathComponent(nullptr, relative.get(), CFSTR("x"), false));
    EXPECT_EQ(CFURLGetBaseURL(appended.get()), base.get());
    EXPECT_EQ(absoluteTextOf(appended.get()), "http://h/dir/sub/x");

    CFOwned<CFURLRef> opaque = makeURL("mailto:a@b");
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, opaque.get(), CFSTR("x"), false), nullptr);
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, base.get(), CFSTR(""), false), nullptr);
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, nullptr, CFSTR("x"), false), nullptr);
}

TEST_F(URLTest, NullAndOtherObjectsAreHarmless) {
    EXPECT_EQ(CFURLCopyAbsoluteURL(nullptr), nullptr);
    EXPECT_EQ(CFURLGetString(nullptr), nullptr);
    EXPECT_EQ(CFURLGetBaseURL(nullptr), nullptr);
    EXPECT_EQ(CFURLGetPortNumber(nullptr), -1);
    EXPECT_FALSE(CFURLCanBeDecomposed(nullptr));
    EXPECT_EQ(CFURLCopyScheme(nullptr), nullptr);
    EXPECT_EQ(CFURLCopyHostName(reinterpret_cast<CFURLRef>(CFSTR("http://h/"))), nullptr);
    EXPECT_EQ(CFURLCreateWithString(nullptr, CFSTR("a"), reinterpret_cast<CFURLRef>(CFSTR("http://h/"))), nullptr);
}

// FSRef records.

class FSRefTest : public CFTest {
protected:
    testsupport::TempFolder folder;

    static std::optional<FSRef> recordOf(const std::string& path, bool isDirectory = false) {
        CFOwned<CFURLRef> url = pathURL(path, isDirectory);
        FSRef record;
        if (!CFURLGetFSRef(url.get(), &record)) return std::nullopt;
        return record;
    }

    static std::string urlOf(const FSRef& record) {
        CFOwned<CFURLRef> url(CFURLCreateFromFSRef(nullptr, &record));
        return url ? textOf(url.get()) : "<null>";
    }
};

TEST_F(FSRefTest, ARecordNamesTheSameItemWhileItStays) {
    const std::string file = folder.Write("a file.txt", "x");
    const std::string sub = folder.MakeFolder("sub");
    CFOwned<CFURLRef> fileURL = pathURL(file, false);
    CFOwned<CFURLRef> subURL = pathURL(sub, true);
    const auto fileRecord = recordOf(file);
    const auto subRecord = recordOf(sub, true);
    ASSERT_TRUE(fileRecord && subRecord);
    EXPECT_EQ(urlOf(*fileRecord), textOf(fileURL.get()));
    EXPECT_EQ(urlOf(*subRecord), textOf(subURL.get())) << "a folder's URL ends in '/'";
    // Two records of one item are the same bytes.
    const auto again = recordOf(file);
    EXPECT_EQ(std::memcmp(&*fileRecord, &*again, sizeof(FSRef)), 0);

    EXPECT_FALSE(recordOf(folder / "missing").has_value());
    FSRef untouched;
    std::memset(&untouched, 0x7f, sizeof untouched);
    CFOwned<CFURLRef> http = makeURL("http://h/x");
    EXPECT_FALSE(CFURLGetFSRef(http.get(), &untouched));
    EXPECT_EQ(untouched.hidden[0], 0x7f);
    EXPECT_EQ(CFURLCreateFromFSRef(nullptr, nullptr), nullptr);
}

TEST_F(FSRefTest, AMovedOrReplacedFileIsNotFound) {
    const std::string moved = folder.Write("moved", "x");
    const std::string replaced = folder.Write("replaced", "x");
    const auto movedRecord = recordOf(moved);
    const auto replacedRecord = recordOf(replaced);
    std::filesystem::rename(moved, folder / "elsewhere");
    // The new file exists before the old one goes, so it has another inode.
    folder.Write("new", "y");
    std::filesystem::rename(folder / "new", replaced);
    EXPECT_EQ(urlOf(*movedRecord), "<null>");
    EXPECT_EQ(urlOf(*replacedRecord), "<null>");
}

TEST_F(FSRefTest, EditedAndForeignRecordsNameNothing) {
    const auto record = recordOf(folder.Write("f", "x"));
    ASSERT_TRUE(record);
    for (size_t i = 0; i < sizeof(FSRef); ++i) {
        for (const UInt8 flip : {0x01, 0x80}) {
            FSRef edited = *record;
            edited.hidden[i] ^= flip;
            EXPECT_EQ(urlOf(edited), "<null>") << "byte " << i << " changed";
        }
    }
    // A record of another process: another key, with the check word (FNV-1a
    // of the first 72 bytes) made right for it.
    FSRef foreign = *record;
    foreign.hidden[8] ^= 0x5a;
    uint64_t check = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < 72; ++i) {
        check ^= foreign.hidden[i];
        check *= 0x100000001b3ull;
    }
    std::memcpy(foreign.hidden + 72, &check, sizeof check);
    EXPECT_EQ(urlOf(foreign), "<null>");
    FSRef zero{};
    EXPECT_EQ(urlOf(zero), "<null>");
}

}  // namespace
