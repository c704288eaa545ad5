// The fast tokenizer of XML property lists in their common form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::plists {

// The elements of an XML property list, and their names.
enum class PListElement : uint8_t { PList, Array, Dict, Key, String, Integer, Real, Date, Data, True, False };
inline constexpr std::string_view kPListElementNames[] = {"plist", "array", "dict", "key",  "string", "integer",
                                                          "real",  "date",  "data", "true", "false"};

// The document type of XML property lists: the one the writer writes and
// the only one the scanner takes.
inline constexpr std::string_view kPListDocumentType =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

// Splits the bytes of an XML property list into its elements, straight from
// the bytes, for the strict subset of XML that property lists are written in
// (the form XMLPListWriter writes, and the usual one of other writers), and
// declines everything else. XMLPListReader hands a declined document whole
// to expat, which stays the reader of every other form of XML, and of every
// error: so a document this scanner takes must be one that expat reads the
// same, and when in doubt it declines.
//
// The subset, in UTF-8 (a document without an XML declaration is UTF-8):
// - an optional XML declaration, exactly `<?xml version="1.0"?>` with, in
//   this order, optionally ` encoding="UTF-8"` (in any letter case) and
//   ` standalone="yes"` or ` standalone="no"`, at the first byte;
// - an optional document type, exactly
//   `<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN"
//   "http://www.apple.com/DTDs/PropertyList-1.0.dtd">` (no internal subset);
// - elements of the property-list names only, as `<name>`, `</name>` and
//   `<name/>`, without white space inside the tag and without attributes,
//   except `<plist version="1.0">`; each end tag closing the element open
//   last;
// - between markup (before, inside and after the <plist>, wherever no
//   value's text stands) spaces, tabs and line feeds only;
// - the text of a value element ("<string>...</string>") of well-formed
//   UTF-8 characters that XML allows, tab and line feed the only control
//   characters, without "]]>", and with references only of the five
//   predefined entities (&lt; &gt; &amp; &quot; &apos;) and of characters
//   by number (&#233; &#xE9;) that XML allows;
// - nothing after the root element but white space.
// Declined among others: a carriage return anywhere (XML turns line ends
// into line feeds), comments, processing instructions, CDATA sections, any
// other declaration or encoding, a byte order mark, an element or text
// inside a value element, any other reference. Whether the elements make a
// property list (names in their place, keys before values, the values'
// text) is for the reader to judge, as it judges expat's.
//
// The scanner keeps no copy of the document: the text of a value is a view
// of the bytes, or of a buffer of its own when a reference had to be
// decoded.
class XMLPListScanner {
public:
    enum class Token : uint8_t {
        Start,     // the start of a <plist>, <array> or <dict>: element()
        End,       // the end of the container started last (its end tag, or the "/>" of its start tag)
        Leaf,      // a whole value element with its text: element(), text()
        Finished,  // the end of the bytes, after the root element and white space
        Declined,  // something outside the subset: the document goes to expat
    };

    // The bytes must stay valid while the scanner is used.
    XMLPListScanner(const uint8_t* bytes, size_t size) noexcept;

    // The next token. Once Finished or Declined, the same again. Throws
    // std::bad_alloc.
    Token next();

    // Of the last Start or Leaf token.
    PListElement element() const noexcept { return element_; }
    // Of the last Leaf token: its text with the references decoded; valid
    // until the next call of next().
    std::string_view text() const noexcept { return text_; }

private:
    Token prolog();
    Token tag();
    Token leafText(PListElement element);
    Token epilog();
    Token decline() noexcept;
    // The reference at at_ ('&'), decoded onto decoded_; false when it is
    // outside the subset.
    bool reference();
    void skipSpace() noexcept;
    bool follows(std::string_view bytes) const noexcept;
    // The length of the end tag of `element` when it stands at the scan
    // position, else 0.
    size_t endTagFollows(PListElement element) const noexcept;

    const uint8_t* at_;
    const uint8_t* end_;
    bool started_ = false;
    bool done_ = false;         // final_ given, and given again
    Token final_ = Token::Finished;
    bool pendingEnd_ = false;   // a "<array/>" or "<dict/>" given as Start, its End next
    PListElement element_ = PListElement::PList;
    std::string_view text_;
    std::string decoded_;                // the text of a value that holds references
    std::vector<PListElement> open_;     // the containers open
};

}  // namespace tv::plists
