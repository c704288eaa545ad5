// URLs: construction from text and paths, components, paths, the file item
// a URL names, FSRef records.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFTestSupport.h"
#include "cfobjects/framework/FunctionLoader.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/TypeMismatchException.h"
#include "cfobjects/system/CFURL.h"
#include "support/TempFolder.h"

namespace {

using CoreFoundation::CFType;
using CoreFoundation::CFURL;
using CoreFoundation::HasOwnership;
using cftest::CFObjectsTest;
using cftest::OwnedString;

std::shared_ptr<CFURL> URL(const fw::Text& text) {
    return CFType::New<CFURL>(text);
}

std::string Utf8(const fw::Text& text) {
    return text.ToUTF8();
}

class CFURLTest : public CFObjectsTest {};

TEST_F(CFURLTest, TextWithOrWithoutANilBaseGivesTheSameURL) {
    auto plain = URL("file:///tmp/a.txt");
    auto withNil = CFType::New<CFURL>(nullptr, "file:///tmp/a.txt");
    auto withNilText = CFType::New<CFURL>(nullptr, fw::Text("file:///tmp/a.txt"));
    EXPECT_TRUE(plain->Equals(withNil));
    EXPECT_TRUE(plain->Equals(withNilText));
    EXPECT_EQ(Utf8(plain->StringValue()), "file:///tmp/a.txt");
    EXPECT_EQ(plain->BaseURL(), nullptr);
    EXPECT_EQ(plain->TypeID(), ::CFURLGetTypeID());
    EXPECT_EQ(Utf8(plain->VariantValue().TextValue()), "file:///tmp/a.txt");
}

TEST_F(CFURLTest, PlatformStringsServeWhereTextDoes) {
    OwnedString text("file:///tmp/a b/");
    OwnedString relative("c.txt");
    OwnedString component("d e");
    OwnedString path("/tmp/a b");
    auto fromText = CFType::New<CFURL>(nullptr, text.get());
    EXPECT_FALSE(fromText->HoldsReference()) << "a space makes no URL, as with text";
    auto base = CFType::New<CFURL>(nullptr, ::CFSTR("file:///tmp/"));
    EXPECT_EQ(Utf8(CFType::New<CFURL>(base, relative.get())->StringValue()), "file:///tmp/c.txt");
    auto folder = CFURL::CreateFromPOSIXPath(path.get(), true);
    EXPECT_EQ(Utf8(folder->StringValue()), "file:///tmp/a%20b/");
    EXPECT_EQ(Utf8(folder->AppendComponent(component.get(), false)->Path(true)), "/tmp/a b/d e");
    for (CFStringRef s : {text.get(), relative.get(), component.get(), path.get()}) {
        EXPECT_EQ(cftest::RetainCount(s), 1) << "each call gives its retain back";
    }
}

TEST_F(CFURLTest, ARelativeURLKeepsItsBase) {
    auto base = URL("file:///tmp/");
    auto url = CFType::New<CFURL>(base, "a.txt");
    EXPECT_EQ(Utf8(url->RelativeURL()), "a.txt");
    EXPECT_EQ(Utf8(url->StringValue()), "file:///tmp/a.txt");
    auto back = url->BaseURL();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Equals(base));
    EXPECT_NE(back.get(), base.get()) << "a new wrapper";
    EXPECT_EQ(Utf8(url->AbsoluteURL()->RelativeURL()), "file:///tmp/a.txt");

    // A base wrapper that holds no reference counts as no base.
    auto empty = URL("no url");
    ASSERT_FALSE(empty->HoldsReference());
    auto onEmpty = CFType::New<CFURL>(empty, "a.txt");
    EXPECT_TRUE(onEmpty->Equals(URL("a.txt")));
    EXPECT_EQ(onEmpty->BaseURL(), nullptr);
}

TEST_F(CFURLTest, ATextThatIsNoURLGivesAWrapperHoldingNothing) {
    auto url = URL("http://exa mple.com/");
    EXPECT_FALSE(url->HoldsReference());
    const std::vector<std::pair<const char*, fw::Text>> texts = {
        {"HostName", url->HostName()},         {"NetLocation", url->NetLocation()},
        {"Password", url->Password()},         {"QueryString", url->QueryString("x")},
        {"Scheme", url->Scheme()},             {"UserName", url->UserName()},
        {"Path", url->Path(true)},             {"RelativeURL", url->RelativeURL()},
        {"StringValue", url->StringValue()},
    };
    for (const auto& [name, text] : texts) EXPECT_EQ(Utf8(text), "") << name;
    EXPECT_EQ(url->Port(), -1);
    EXPECT_FALSE(url->IsDecomposable());
    EXPECT_EQ(url->BaseURL(), nullptr);
    EXPECT_EQ(url->Item(), nullptr);
    auto absolute = url->AbsoluteURL();
    ASSERT_NE(absolute, nullptr);
    EXPECT_FALSE(absolute->HoldsReference());
    EXPECT_NE(absolute.get(), url.get());
    auto appended = url->AppendComponent("c", true);
    ASSERT_NE(appended, nullptr);
    EXPECT_FALSE(appended->HoldsReference());
    EXPECT_EQ(Calls({"CFURLCopyHostName", "CFURLCopyScheme", "CFURLCopyUserName", "CFURLCopyQueryString",
                     "CFURLGetPortNumber", "CFURLCanBeDecomposed", "CFURLGetFileSystemRepresentation",
                     "CFURLCopyAbsoluteURL", "CFURLCreateCopyAppendingPathComponent", "CFURLGetString"}),
              0);
}

struct ComponentCase {
    const char* text;
    const char* scheme;
    const char* host;
    const char* netLocation;
    const char* user;
    const char* password;
    std::int64_t port;
    const char* query;
    bool decomposable;
};

TEST_F(CFURLTest, ComponentsOfURLs) {
    const ComponentCase cases[] = {
        {"http://example.com:8080/a", "http", "example.com", "example.com:8080", "", "", 8080, "", true},
        {"http://example.com/a", "http", "example.com", "example.com", "", "", -1, "", true},
        {"ftp://us%20er:p%40ss@ftp.example.com:21/f", "ftp", "ftp.example.com", "us%20er:p%40ss@ftp.example.com:21",
         "us er", "p@ss", 21, "", true},
        {"http://[2001:db8::7]:631/", "http", "2001:db8::7", "[2001:db8::7]:631", "", "", 631, "", true},
        {"http://h/s?q=a%20b&r=%2F", "http", "h", "h", "", "", -1, "q=a%20b&r=%2F", true},
        {"mailto:someone@example.com?subject=Hi", "mailto", "", "", "", "", -1, "subject=Hi", false},
        {"a/b.txt?x=1", "", "", "", "", "", -1, "x=1", true},
    };
    for (const ComponentCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL(c.text);
        ASSERT_TRUE(url->HoldsReference());
        EXPECT_EQ(Utf8(url->Scheme()), c.scheme);
        EXPECT_EQ(Utf8(url->HostName()), c.host);
        EXPECT_EQ(Utf8(url->NetLocation()), c.netLocation);
        EXPECT_EQ(Utf8(url->UserName()), c.user);
        EXPECT_EQ(Utf8(url->Password()), c.password);
        EXPECT_EQ(url->Port(), c.port);
        EXPECT_EQ(Utf8(url->QueryString("")), c.query);
        EXPECT_EQ(url->IsDecomposable(), c.decomposable);
    }
}

TEST_F(CFURLTest, QueryStringIgnoresItsTextAndKeepsTheEscapes) {
    auto url = URL("http://h/?a=%41%20b&c=%26");
    for (const char* text : {"", "&", "%", "anything"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utf8(url->QueryString(text)), "a=%41%20b&c=%26");
    }
}

TEST_F(CFURLTest, ResolutionAgainstABaseFollowsRFC3986) {
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},       {"../g", "http://a/b/g"},        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},  {"../../../g", "http://a/g"},    {"g;x=1/../y", "http://a/b/c/y"},
        {"", "http://a/b/c/d;p?q"},    {"g?y/./x", "http://a/b/c/g?y/./x"},
    };
    auto base = URL("http://a/b/c/d;p?q");
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        auto url = CFType::New<CFURL>(base, reference);
        EXPECT_EQ(Utf8(url->RelativeURL()), reference);
        EXPECT_EQ(Utf8(url->StringValue()), expected);
    }
}

TEST_F(CFURLTest, HiddenByNameComponentFunctionsRaiseNotFound) {
    auto url = URL("ftp://u:p@h/");
    const std::vector<std::pair<const char*, fw::Text (CFURL::*)() const>> getters = {
        {"CFURLCopyNetLocation", &CFURL::NetLocation},
        {"CFURLCopyPassword", &CFURL::Password},
    };
    for (const auto& [function, getter] : getters) {
        SCOPED_TRACE(function);
        fw::FunctionLoader::Hide(function);
        try {
            ((*url).*getter)();
            ADD_FAILURE() << "no error";
        } catch (const fw::FunctionNotFoundException& e) {
            EXPECT_EQ(e.FunctionName(), function);
            EXPECT_EQ(e.LibraryName(), "Carbon.framework");
        }
        fw::FunctionLoader::Unhide(function);
        EXPECT_NE(Utf8(((*url).*getter)()), "");
    }
}

struct PathCase {
    const char* path;
    bool isDirectory;
    const char* url;
};

TEST_F(CFURLTest, PathsRoundTrip) {
    const PathCase cases[] = {
        {"/tmp", true, "file:///tmp/"},
        {"/tmp/a b.txt", false, "file:///tmp/a%20b.txt"},
        {"/tmp/100%.txt", false, "file:///tmp/100%25.txt"},
        {"/tmp/a#b?c", false, "file:///tmp/a%23b%3Fc"},
        {"/tmp/caf\xC3\xA9", true, "file:///tmp/caf%C3%A9/"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        auto url = CFURL::CreateFromPOSIXPath(c.path, c.isDirectory);
        EXPECT_EQ(Utf8(url->StringValue()), c.url);
        EXPECT_EQ(Utf8(url->Path(false)), c.path);
        EXPECT_EQ(Utf8(url->Path(true)), c.path);
        EXPECT_TRUE(url->Path(true).Encoding().has_value()) << "marked as UTF-8";
    }
    auto tmp = CFURL::CreateFromPOSIXPath("/tmp", true);
    EXPECT_EQ(Utf8(tmp->AppendComponent("c", true)->StringValue()), "file:///tmp/c/");
    EXPECT_EQ(Utf8(tmp->AppendComponent("d e", false)->Path(true)), "/tmp/d e");
}

TEST_F(CFURLTest, OnlyThePOSIXPathStyleMakesURLs) {
    for (std::int64_t style : {1, 2, 7}) {
        SCOPED_TRACE(style);
        auto url = CFURL::CreateFromFilesystemPath("/tmp", style, true);
        ASSERT_NE(url, nullptr);
        EXPECT_FALSE(url->HoldsReference());
    }
    EXPECT_FALSE(CFURL::CreateFromHFSPath("Macintosh HD:tmp", true)->HoldsReference());
    EXPECT_TRUE(CFURL::CreateFromFilesystemPath("/tmp", 0, true)->HoldsReference());
}

TEST_F(CFURLTest, APathOf64KiBOrMoreGivesTheEmptyText) {
    std::string path;
    while (path.size() < 65536) path += "/segment";
    auto url = CFURL::CreateFromPOSIXPath(path, false);
    ASSERT_TRUE(url->HoldsReference());
    EXPECT_EQ(Utf8(url->Path(true)), "");
    EXPECT_EQ(Calls({"CFURLGetFileSystemRepresentation"}), 7);

    path.resize(65535 - 1);
    auto fits = CFURL::CreateFromPOSIXPath(path, false);
    EXPECT_EQ(Utf8(fits->Path(true)).size(), path.size());
}

TEST_F(CFURLTest, AURLThatNamesNoFileHasNoPath) {
    for (const char* text : {"http://h/x", "mailto:a@b", "file://elsewhere/x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utf8(URL(text)->Path(true)), "");
        EXPECT_EQ(URL(text)->Item(), nullptr);
    }
}

class CFURLFileTest : public CFObjectsTest {
protected:
    testsupport::TempFolder folder;
};

TEST_F(CFURLFileTest, AFilesURLIsEqualByEitherRoute) {
    const std::string file = folder.Write("a b#c.txt", "x");
    const std::string sub = folder.MakeFolder("sub dir");
    for (const auto& [path, isDirectory] : {std::pair{file, false}, std::pair{sub, true}}) {
        SCOPED_TRACE(path);
        const fw::FileItem item{std::filesystem::path(path)};
        auto fromItemText = URL(item.URLPath());
        auto fromPath = CFURL::CreateFromPOSIXPath(path, isDirectory);
        EXPECT_TRUE(fromItemText->Equals(fromPath));
        auto back = fromPath->Item();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->NativePath(), item.NativePath());
    }
}

TEST_F(CFURLFileTest, FSRefRecordsComeBackAsURLs) {
    const std::string file = folder.Write("f.txt", "x");
    auto url = CFURL::CreateFromPOSIXPath(file, false);
    auto record = fw::ByteBuffer::Create(sizeof(FSRef));
    ASSERT_TRUE(::CFURLGetFSRef(static_cast<CFURLRef>(url->Handle()),
                                reinterpret_cast<FSRef*>(record->Data())));
    EXPECT_TRUE(CFURL::CreateFromFSRef(record)->Equals(url));

    auto shortRecord = fw::ByteBuffer::Create(sizeof(FSRef) - 1);
    std::memcpy(shortRecord->Data(), record->Data(), sizeof(FSRef) - 1);
    auto none = CFURL::CreateFromFSRef(shortRecord);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->HoldsReference());
    EXPECT_EQ(Calls({"CFURLCreateFromFSRef"}), 1) << "the short record never reaches the platform";

    auto edited = fw::ByteBuffer::Create(sizeof(FSRef));
    std::memcpy(edited->Data(), record->Data(), sizeof(FSRef));
    edited->Data()[30] ^= 1;
    EXPECT_FALSE(CFURL::CreateFromFSRef(edited)->HoldsReference());
    EXPECT_THROW(CFURL::CreateFromFSRef(nullptr), fw::NilObjectException);
}

TEST_F(CFURLTest, ClassIDIsAskedOnce) {
    const CFTypeID expected = ::CFURLGetTypeID();
    EXPECT_EQ(CFURL::ClassID(), expected);
    ::TVCFResetCallCounts();
    URL("a");
    URL("b")->BaseURL();
    EXPECT_EQ(CFURL::ClassID(), expected);
    EXPECT_EQ(Calls({"CFURLGetTypeID"}), 0);
}

TEST_F(CFURLTest, OnlyURLReferencesAreAdopted) {
    OwnedString text("file:///tmp/");
    EXPECT_THROW(CFType::New<CFURL>(static_cast<CFTypeRef>(text.get()), HasOwnership(false)),
                 fw::TypeMismatchException);
    EXPECT_EQ(cftest::RetainCount(text.get()), 1);
    auto none = CFType::New<CFURL>(static_cast<CFTypeRef>(nullptr), HasOwnership(true));
    EXPECT_FALSE(none->HoldsReference());
}

}  // namespace
