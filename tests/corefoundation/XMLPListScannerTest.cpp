// The fast scanner of XML property lists against expat: the documents it
// reads give the list expat's reading gives, and every document just outside
// its forms gets expat's own answer, list or error with its line.
#include "PropertyListSupport.h"

#include <string>
#include <vector>

namespace {

using namespace plisttest;
using namespace std::string_literals;

using XMLPListScannerTest = CFTest;

// One reading's outcome: the list, or null, together with the text of whatever reason the reader
// returned.
struct Answer {
    CFOwned<CFPropertyListRef> list;
    std::string error;
};

// Wraps the bytes in CFData, reads them with the chosen tokenizers and mutability, and keeps both
// the list and the error text. Mutability defaults to 0, which is kCFPropertyListImmutable.
Answer readWith(const std::string& bytes, TVCFXMLTokenizers tokenizers, CFOptionFlags mutability = 0) {
    CFOwned<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    // Starts as null, so a read that succeeds without setting a reason passes null on to text()
    // rather than an uninitialised pointer.
    CFStringRef reason = nullptr;
    Answer answer;
    answer.list.reset(TVCFPropertyListCreateWithXMLTokenizers(data.get(), mutability, tokenizers, &reason));
    // owned takes the returned reason before its text is copied out at the next line.
    CFOwned<CFStringRef> owned(reason);
    answer.error = text(reason);
    return answer;
}

// Both the same error, or lists that are equal, write the same XML (so that
// an integer is not a real, nor data a string), and are mutable alike.
void expectSameAnswer(const Answer& got, const Answer& expat) {
    // Both readings must succeed, or both must fail. On a mismatch, both errors are printed,
    // showing which side refused and why. Because this ASSERT sits in a void helper, it returns
    // only from the helper, and the caller's loop goes on.
    ASSERT_EQ(got.list == nullptr, expat.list == nullptr) << "got: " << got.error << "\nexpat: " << expat.error;
    if (!got.list) {
        // Errors are compared as whole texts, so the message and the line number it names must
        // both match expat's.
        EXPECT_EQ(got.error, expat.error);
        return;
    }
    EXPECT_TRUE(CFEqual(got.list.get(), expat.list.get()));
    EXPECT_EQ(writeList(got.list.get(), kCFPropertyListXMLFormat_v1_0),
              writeList(expat.list.get(), kCFPropertyListXMLFormat_v1_0));
    // Only whether TVCFEditRefusal returns null is compared, not what it returns, so both lists
    // must agree on that point for every mutability option the callers pass.
    EXPECT_EQ(TVCFEditRefusal(got.list.get()) == nullptr, TVCFEditRefusal(expat.list.get()) == nullptr);
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string inString(const std::string& text) {
    return plist("<string>" + text + "</string>");
}

// A named input; the name goes into SCOPED_TRACE so a failure says which document it came from.
struct Document {
    const char* name;
    std::string bytes;
};

// A list of every kind of value, written by CFPropertyListWrite.
std::string writtenList() {
    // The dictionary holds every kind of value, plus text with markup characters, both kinds of
    // quote, a "]]>" run, CR LF, tab and multi-byte characters, and empty keys and containers.
    // Whatever form the writer gives all of these, the scanner must read it back just as expat
    // does.
    CFOwned<CFDictionaryRef> list = dictionary({
        {makeString("text").get(), makeString("caf\xC3\xA9 & <tea> \"quoted\" 'single' a]]>b\r\n\t\xF0\x9F\x98\x80").get()},
        {makeString("numbers").get(), array({integer(-7).get(), integer128(0, ~uint64_t(0)).get(), real(2.5).get(),
                                             real(-1e300).get()}).get()},
        {makeString("when").get(), date(123456789.5).get()},
        {makeString("bytes").get(), makeData(std::string(200, '\x7F') + "\x00\xFF"s).get()},
        {makeString("flags").get(), array({kCFBooleanTrue, kCFBooleanFalse}).get()},
        {makeString("empty").get(), array({dictionary({}).get(), array({}).get(), makeString("").get(),
                                           makeData("").get()}).get()},
        {makeString("").get(), dictionary({{makeString("nested key").get(), makeString("value").get()}}).get()},
    });
    // If writing fails, the text is empty and this expectation prints the writer's error. The
    // empty document then fails again later, when the scanner declines it.
    std::string error;
    std::string bytes = writeList(list.get(), kCFPropertyListXMLFormat_v1_0, &error);
    EXPECT_NE(bytes, "") << error;
    return bytes;
}

// Every document listed here is one the scanner must take on its own. Under each of the three
// mutability options, it must give the same list as expat, with the same XML and the same
// mutability.
TEST_F(XMLPListScannerTest, ReadsTheCommonFormsAsExpatDoes) {
    const std::vector<Document> documents = {
        {"a list written here", writtenList()},
        {"no declaration, no document type", "<plist><true/></plist>"},
        {"a declaration without an encoding", "<?xml version=\"1.0\"?><plist><true/></plist>"},
        {"the encoding in small letters", "<?xml version=\"1.0\" encoding=\"utf-8\"?><plist><true/></plist>"},
        {"the encoding in mixed letters", "<?xml version=\"1.0\" encoding=\"Utf-8\"?><plist><true/></plist>"},
        {"standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<plist><true/></plist>"},
        {"not standalone", "<?xml version=\"1.0\" standalone=\"no\"?><plist><true/></plist>"},
        {"a document type without a declaration",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
         "<plist><false/></plist>"},
        {"white space around everything", "<?xml version=\"1.0\"?> \t\n<plist version=\"1.0\">\n\t <array>\n\t\t<true/>"
                                          "\n\t</array>  \n</plist>\n\t \n"},
        {"empty containers", plist("<array><array/><dict/><array></array><dict></dict></array>")},
        {"empty values", plist("<array><string/><string></string><data/><data></data></array>")},
        {"an empty key", plist("<dict><key/><true/><key></key><false/></dict>")},
        {"white space in true and false", plist("<array><true> </true><false>\n\t</false></array>")},
        {"the predefined entities", inString("&lt;&gt;&amp;&quot;&apos;")},
        {"character references", inString("&#233;&#xE9;&#xe9;&#x1F600;&#0065;&#x0000041;&#x10FFFF;&#xFFFD;")},
        {"references to white space", plist("<array><string>&#9;&#10;&#13;&#32;</string><string>a&#13;</string></array>")},
        {"references at the ends of the text", inString("&amp;middle&amp;")},
        {"a reference in a key", plist("<dict><key>&lt;k&gt;</key><string>v</string></dict>")},
        {"brackets and '>' on their own",
         plist("<array><string>a]b]]c>d]</string><string>]]</string><string>x]]]</string></array>")},
        {"tab and line feed in text", inString("\ta\n\tb\n")},
        {"characters of two, three and four bytes", inString("\xC2\x80\xC2\x85\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
                                                             "\xEF\xBF\xBD\xEF\xB7\x90\xF0\x90\x80\x80\xF0\x9F\xBF\xBE"
                                                             "\xF4\x8F\xBF\xBF")},
        {"DEL", inString("\x7F")},
        {"text of every length", [] {
             // Forty-one strings, of lengths 0 through 40, in one array, so runs of plain text end
             // at every offset from 0 to 40.
             std::string body = "<array>";
             for (int n = 0; n <= 40; ++n) body += "<string>" + std::string(static_cast<size_t>(n), 'x') + "</string>";
             return plist(body + "</array>");
         }()},
        {"values with white space", plist("<array><integer> 42\n</integer><real>\t-1.5e3 </real>"
                                          "<date> 2001-01-01T00:00:00Z\n</date><data>\n\tQUJD\n\tREVG\n</data></array>")},
        {"a later value for a key replaces an earlier one",
         plist("<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>")},
        {"the deepest nesting", [] {
             // 512 nested arrays around a single true. The "nesting too deep" document further
             // down opens 513 and is left to expat.
             std::string body;
             for (int i = 0; i < 512; ++i) body += "<array>";
             body += "<true/>";
             for (int i = 0; i < 512; ++i) body += "</array>";
             return plist(body);
         }()},
    };
    for (const Document& d : documents) {
        SCOPED_TRACE(d.name);
        for (CFOptionFlags mutability : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                         kCFPropertyListMutableContainersAndLeaves}) {
            SCOPED_TRACE(mutability);
            const Answer scanned = readWith(d.bytes, kTVCFXMLScannerOnly, mutability);
            // An ASSERT in the test body ends the whole test at the first document the scanner
            // declines, so later documents are not checked in that run.
            ASSERT_NE(scanned.list, nullptr) << "the scanner declined";
            expectSameAnswer(scanned, readWith(d.bytes, kTVCFXMLExpatOnly, mutability));
        }
    }
}

// Every document here must be declined by the scanner on its own. The scanner-then-expat path must
// then give exactly expat's list, or expat's error with the same text.
TEST_F(XMLPListScannerTest, LeavesEveryOtherDocumentToExpat) {
    const std::string doctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    // Two bytes FF FE, then each character followed by a zero byte. The s suffix makes the loop
    // run over a std::string, which stops before the terminator; looping over the plain array
    // would add the trailing NUL as one more character.
    const std::string utf16 = [] {
        std::string bytes = "\xFF\xFE";
        for (char c : "<plist><true/></plist>"s) bytes += std::string(1, c) + '\0';
        return bytes;
    }();
    const std::vector<Document> documents = {
        // Carriage returns, which XML reads as line feeds.
        {"a carriage return in text", inString("a\rb")},
        {"a carriage return and line feed in text", inString("a\r\nb")},
        {"carriage returns between elements", "<plist>\r\n<array>\r\n<true/>\r\n</array>\r\n</plist>"},
        {"a carriage return after the declaration", "<?xml version=\"1.0\"?>\r\n<plist><true/></plist>"},
        {"a carriage return after the root", "<plist><true/></plist>\r\n"},
        // References.
        {"an undeclared entity", inString("&bogus;")},
        {"an entity in capitals", inString("&LT;")},
        {"an entity without its semicolon", inString("&amp")},
        {"an ampersand alone", inString("a & b")},
        {"a reference with a capital X", inString("&#X41;")},
        {"a reference without its semicolon", inString("&#65")},
        {"a reference without digits", inString("&#;")},
        {"a hexadecimal reference without digits", inString("&#x;")},
        {"a reference with a foreign digit", inString("&#6a;")},
        {"a reference to NUL", inString("&#0;")},
        {"a reference to a control character", inString("&#1;")},
        {"a reference to a high surrogate", inString("&#xD800;")},
        {"a reference to a low surrogate", inString("&#57343;")},
        {"a reference to U+FFFE", inString("&#xFFFE;")},
        {"a reference to U+FFFF", inString("&#65535;")},
        {"a reference past U+10FFFF", inString("&#x110000;")},
        {"a reference of many digits", inString("&#000000000065;")},
        {"a reference of a huge number", inString("&#99999999999999999999;")},
        {"a reference between elements", plist("<array>&#32;<true/></array>")},
        {"a reference to a letter between elements", plist("<array>&#65;<true/></array>")},
        // Text.
        {"the end of a CDATA section", inString("a]]>b")},
        {"NUL", inString("a\0b"s)},
        {"a control character", inString("a\x01")},
        {"a vertical tab", inString("\x0B")},
        {"a form feed", inString("\x0C")},
        {"unit separator", inString("\x1F")},
        {"text between elements", plist("<array>x<true/></array>")},
        {"text in true", plist("<true>x</true>")},
        {"'>' between elements", plist("<array>><true/></array>")},
        // UTF-8.
        {"a lone continuation byte", inString("\x80")},
        {"a two-byte sequence cut off", inString("\xC3")},
        {"a three-byte sequence cut off", inString("\xE2\x82")},
        {"an overlong NUL", inString("\xC0\x80")},
        {"an overlong two-byte character", inString("\xC1\xBF")},
        {"an overlong three-byte character", inString("\xE0\x80\x80")},
        {"an overlong four-byte character", inString("\xF0\x80\x80\x80")},
        {"a surrogate", inString("\xED\xA0\x80")},
        {"U+FFFE", inString("\xEF\xBF\xBE")},
        {"U+FFFF", inString("\xEF\xBF\xBF")},
        {"past U+10FFFF", inString("\xF4\x90\x80\x80")},
        {"a five-byte lead", inString("\xF8\x88\x80\x80\x80")},
        {"0xFF", inString("\xFF")},
        {"a non-ASCII byte between elements", plist("<array>\xC2\xA0<true/></array>")},
        {"a non-ASCII byte in a tag", plist("<string\xC3\xA9>a</string\xC3\xA9>")},
        // Tags.
        {"a mismatched end tag", plist("<array></dict>")},
        {"a value closed by another name", plist("<string>a</key>")},
        {"the root closed inside an array", "<plist><array><true/></plist>"},
        {"an end tag before any element", "</plist>"},
        {"an attribute on a value", plist("<string id=\"1\">a</string>")},
        {"an attribute on a container", plist("<array kind=\"x\"><true/></array>")},
        {"another version of plist", "<plist version=\"1.1\"><true/></plist>"},
        {"the version in single quotes", "<plist version='1.0'><true/></plist>"},
        {"two spaces before the version", "<plist  version=\"1.0\"><true/></plist>"},
        {"a second attribute on plist", "<plist version=\"1.0\" x=\"y\"><true/></plist>"},
        {"white space before '/>'", plist("<true />")},
        {"white space in a start tag", plist("<string >a</string>")},
        {"white space in an end tag", plist("<array><true/></array >")},
        {"white space after '<'", plist("< true/>")},
        {"an unknown element", plist("<array><foo/></array>")},
        {"a longer name", plist("<strings>a</strings>")},
        {"a shorter name", plist("<dat>a</dat>")},
        {"a name in capitals", plist("<TRUE/>")},
        {"a prefixed name", plist("<x:string xmlns:x=\"urn:x\">a</x:string>")},
        {"a value inside a value", plist("<string>a<true/></string>")},
        {"an empty start tag of plist with a value", "<plist/>"},
        {"a document cut off in a tag", "<plist><arr"},
        {"a document cut off in text", "<plist><string>abc"},
        {"a document cut off after a start tag", "<plist><array>"},
        {"a document cut off in an end tag", "<plist><string>abc</str"},
        // Around the root.
        {"a second root", "<plist><true/></plist><plist><true/></plist>"},
        {"text after the root", "<plist><true/></plist>x"},
        {"a NUL after the root", "<plist><true/></plist>\0"s},
        {"a comment before the root", "<!-- c --><plist><true/></plist>"},
        {"a comment in an array", plist("<array><!-- c --><true/></array>")},
        {"a comment in text", inString("a<!-- c -->b")},
        {"a comment after the root", "<plist><true/></plist><!-- c -->"},
        {"an instruction in an array", plist("<array><?pi x?><true/></array>")},
        {"an instruction after the root", "<plist><true/></plist><?pi x?>"},
        {"a CDATA section", inString("<![CDATA[a<b]]>")},
        // Document types.
        {"a document type with an internal subset", "<!DOCTYPE plist [ ]><plist><true/></plist>"},
        {"a document type declaring an entity", "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>"},
        {"a document type of the system form", "<!DOCTYPE plist SYSTEM \"plist.dtd\"><plist><true/></plist>"},
        {"a document type of another public identifier",
         "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist><true/></plist>"},
        {"a document type of another name",
         "<!DOCTYPE dict PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
         "<plist><true/></plist>"},
        {"a document type in small letters",
         "<!doctype plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
         "<plist><true/></plist>"},
        {"a document type with white space before '>'",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\" >"
         "<plist><true/></plist>"},
        {"two document types", doctype + doctype + "<plist><true/></plist>"},
        {"a document type after the root", "<plist><true/></plist>" + doctype},
        {"an undeclared entity under the document type", doctype + "<plist><string>&x;</string></plist>"},
        {"an undeclared entity under the document type, standalone",
         "<?xml version=\"1.0\" standalone=\"yes\"?>" + doctype + "<plist><string>&x;</string></plist>"},
        // XML declarations.
        {"version 1.1", "<?xml version=\"1.1\"?><plist><true/></plist>"},
        {"the version in single quotes", "<?xml version='1.0'?><plist><true/></plist>"},
        {"the encoding UTF8", "<?xml version=\"1.0\" encoding=\"UTF8\"?><plist><true/></plist>"},
        {"the encoding ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xE9</string></plist>"},
        {"the encoding US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><plist><string>\xC3\xA9</string></plist>"},
        {"the encoding UTF-16 in UTF-8 bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>"},
        {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><plist><true/></plist>"},
        {"the encoding cut off", "<?xml version=\"1.0\" encoding=\"UTF-"},
        {"standalone maybe", "<?xml version=\"1.0\" standalone=\"maybe\"?><plist><true/></plist>"},
        {"standalone before the encoding",
         "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><plist><true/></plist>"},
        {"white space before '?>'", "<?xml version=\"1.0\" ?><plist><true/></plist>"},
        {"no space before the encoding", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><plist><true/></plist>"},
        {"two declarations", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><plist><true/></plist>"},
        {"a declaration after the document type", doctype + "<?xml version=\"1.0\"?><plist><true/></plist>"},
        {"a style sheet instruction", "<?xml-stylesheet href=\"a.css\"?><plist><true/></plist>"},
        {"a declaration alone", "<?xml version=\"1.0\"?>"},
        {"UTF-16 with a byte order mark", utf16},
        // Elements that make no list, with their lines.
        {"no value", plist("")},
        {"a key without a value", plist("<dict>\n<key>a</key>\n</dict>")},
        {"a value without a key", plist("\n<dict><string>a</string></dict>")},
        {"two values", plist("<true/>\n<false/>")},
        {"a value outside a plist", "<dict/>"},
        {"a malformed integer", plist("\n\n<integer>12a</integer>")},
        {"a malformed date", plist("<date>2001-13-01T00:00:00Z</date>")},
        {"malformed base64", plist("<data>\nAB$C\n</data>")},
        {"nesting too deep", [] {
             // 513 arrays are opened, one more than the deepest document read above, and none is
             // closed. Whatever error expat names for this is the answer the combined path must
             // give.
             std::string body;
             for (int i = 0; i < 513; ++i) body += "<array>\n";
             return plist(body);
         }()},
    };
    for (const Document& d : documents) {
        SCOPED_TRACE(d.name);
        // The scanner's refusal is checked only under the default immutable option.
        EXPECT_EQ(readWith(d.bytes, kTVCFXMLScannerOnly).list, nullptr) << "the scanner read it";
        // The combined path is compared for the immutable and the fully mutable options;
        // kCFPropertyListMutableContainers alone is not run here.
        for (CFOptionFlags mutability : {kCFPropertyListImmutable, kCFPropertyListMutableContainersAndLeaves}) {
            SCOPED_TRACE(mutability);
            expectSameAnswer(readWith(d.bytes, kTVCFXMLScannerThenExpat, mutability),
                             readWith(d.bytes, kTVCFXMLExpatOnly, mutability));
        }
    }
}

// Every byte that ends a run of plain text, at every place of a text longer
// than the scanner's blocks: read as expat reads it.
TEST_F(XMLPListScannerTest, TextIsReadAlikeWhereverItsSpecialCharactersStand) {
    // The "\x00"s literal needs its suffix: a plain "\x00" would make an empty std::string and
    // test nothing.
    const std::string specials[] = {"\xC3\xA9", "\xF0\x9F\x98\x80", "&amp;", "&#x1F600;", "\t", "\n", "]",  "]]>",
                                    "\r",       "\x01",             "\x00"s, "\xC3",       "\xFF", "&", "<", "]]"};
    for (const std::string& special : specials) {
        // For each special, every length from 0 to 40 and every place from 0 to length. For
        // example, length 2 gives the special before, between and after the two 'a's. That makes
        // 41 × 42 / 2 = 861 bodies per special, each read twice.
        for (size_t length = 0; length <= 40; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string body = std::string(length, 'a');
                body.insert(at, special);
                const std::string bytes = inString(body);
                SCOPED_TRACE(testing::PrintToString(body));
                const Answer expat = readWith(bytes, kTVCFXMLExpatOnly);
                const Answer scanned = readWith(bytes, kTVCFXMLScannerOnly);
                // A carriage return or a '<' must always send the document back to expat. The
                // scanner's list must be null even where expat does read a list.
                if (special == "\r" || special == "<") {
                    EXPECT_EQ(scanned.list, nullptr);
                } else {
                    // Every other character, and every error, is the scanner's to judge.
                    ASSERT_EQ(scanned.list == nullptr, expat.list == nullptr) << expat.error;
                }
                // When the scanner did read a list, expectSameAnswer holds it to expat's XML and
                // mutability as well as to equality.
                if (scanned.list) expectSameAnswer(scanned, expat);
            }
        }
    }
}

// Each byte after each lead byte, and samples of the longer sequences: the
// scanner reads exactly the UTF-8 characters expat reads, as expat reads
// them.
TEST_F(XMLPListScannerTest, ReadsExactlyTheUTF8CharactersExpatReads) {
    // Every lead byte from 0x80 to 0xFF with every possible second byte: 128 × 256 = 32768
    // two-byte sequences.
    std::vector<std::string> sequences;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int second = 0; second <= 0xFF; ++second) {
            sequences.push_back({static_cast<char>(lead), static_cast<char>(second)});
        }
    }
    // Three- and four-byte sequences take their later bytes only from this list, not from all 256
    // values. That gives 32 × 13 × 13 = 5408 three-byte and 16 × 169 × 4 = 10816 four-byte
    // sequences.
    const int edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBD, 0xBE, 0xBF, 0xC0, 0xFF};
    for (int lead = 0xE0; lead <= 0xFF; ++lead) {
        for (int second : edges) {
            for (int third : edges) {
                sequences.push_back({static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)});
                if (lead >= 0xF0) {
                    for (int fourth : {0x41, 0x80, 0xBF, 0xC0}) {
                        sequences.push_back({static_cast<char>(lead), static_cast<char>(second),
                                             static_cast<char>(third), static_cast<char>(fourth)});
                    }
                }
            }
        }
    }
    for (const std::string& sequence : sequences) {
        // A bare root with no header, so each sequence stands directly inside the string's text.
        const std::string bytes = "<plist><string>" + sequence + "</string></plist>";
        const Answer expat = readWith(bytes, kTVCFXMLExpatOnly);
        const Answer scanned = readWith(bytes, kTVCFXMLScannerOnly);
        // Only success and CFEqual are compared here, not the error text. ADD_FAILURE, unlike
        // ASSERT, lets the loop go on, so a single run reports every sequence on which the two
        // disagree.
        if ((scanned.list == nullptr) != (expat.list == nullptr) ||
            (scanned.list && !CFEqual(scanned.list.get(), expat.list.get()))) {
            ADD_FAILURE() << "bytes " << testing::PrintToString(sequence) << ": " << expat.error;
        }
    }
}

}  // namespace
