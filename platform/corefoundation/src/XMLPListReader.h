// The reader of XML property lists: a fast scanner of the common form, and
// expat for every other.
#pragma once

#include "PListStringTable.h"
#include "PListValues.h"
#include "XMLPListScanner.h"

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::plists {

// Reads an XML property list of untrusted bytes: a <plist> element holding
// one value of the elements <dict> (of <key> and value pairs), <array>,
// <string>, <integer>, <real>, <date>, <data>, <true/> and <false/>.
//
// Two tokenizers drive the same handling of the elements. XMLPListScanner
// goes first: it reads the strict, common subset of XML that property lists
// are written in straight from the bytes, and declines anything else. When
// it declines, or the elements it gave make no list, everything made from
// them is freed and expat reads the document again from its first byte:
// expat is the reader of record, of every other form of XML and of every
// error, whose text and line number are always expat's. So the list read,
// or the error given, is the same whichever tokenizer read the bytes.
//
// Nothing outside the bytes is ever loaded, and a document that declares an
// entity, or refers to one it does not declare, is refused. Every element
// is checked: an unknown element, text where a container expects elements,
// a key without a value or a value without a key, malformed base64, an
// integer outside -2^63 to 2^64 - 1, a malformed real or date give an
// error naming the line. Containers nested deeper than kMaxDepth are
// refused.
//
// Immutable strings of equal text (dictionary keys above all) are made once
// and shared. The scanner hands over the text of a value as a view of the
// bytes; the bytes go to expat in pieces, so its buffer stays small. The
// working memory beyond the objects made is the stack of open elements, the
// text of the element being read (copied only from expat), and the table of
// strings made (see PListStringTable).
class XMLPListReader {
public:
    // Which tokenizer reads the bytes: the scanner, and expat when it
    // declines (what every reading uses); or, for tests that compare the two,
    // expat alone, or the scanner alone (which gives no list for a document
    // it declines).
    enum class Tokenizers { ScannerThenExpat, ExpatOnly, ScannerOnly };

    // The bytes must stay valid while the reader runs.
    XMLPListReader(const uint8_t* bytes, size_t size, Mutabilities mutabilities,
                   Tokenizers tokenizers = Tokenizers::ScannerThenExpat) noexcept;
    ~XMLPListReader();
    XMLPListReader(const XMLPListReader&) = delete;
    XMLPListReader& operator=(const XMLPListReader&) = delete;

    // The list's root, owned by the caller; nullptr with the reason in
    // `error` when the bytes hold no well-formed list. Throws std::bad_alloc.
    CFPropertyListRef read(std::string& error);

private:
    using Element = PListElement;

    struct Frame {
        Element element;
        // A <dict>: the key read and waiting for its value (retained).
        CFTypeRef key = nullptr;
        // A <plist>: whether it holds its value.
        bool full = false;
        // A <array> or <dict>: where its values (a <dict>'s keys and values
        // in turn) begin in values_.
        size_t first = 0;
    };

    static void XMLCALL onStart(void* reader, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* reader, const XML_Char* name);
    static void XMLCALL onText(void* reader, const XML_Char* text, int length);
    static void XMLCALL onEntityDeclaration(void* reader, const XML_Char* name, int isParameterEntity,
                                            const XML_Char* value, int valueLength, const XML_Char* base,
                                            const XML_Char* systemId, const XML_Char* publicId,
                                            const XML_Char* notationName);
    static void XMLCALL onSkippedEntity(void* reader, const XML_Char* name, int isParameterEntity);

    // The list read by the scanner alone, or nullptr when it declined.
    CFPropertyListRef scan();
    CFPropertyListRef readWithExpat(std::string& error);

    // The handling of the elements, whichever tokenizer found them.

    // Whether the element may start where it stands; fails with the reason
    // when not.
    bool placed(Element element);
    void start(Element element);
    void end();
    void text(std::string_view text);
    // A whole value element with its text: start(), text() and end() in one
    // (without a frame of its own).
    void leaf(Element element, std::string_view text);
    // Ends the value element open last, of the text.
    void endLeaf(Element element, std::string_view text);
    // Hands the value of a finished value element (owned by the caller) on:
    // a key to its <dict>, a value to the element around it.
    void store(Element element, CFTypeRef value);
    // Hands a finished value (owned by the caller) to the element around it.
    void deliver(CFTypeRef value);
    // The array or dictionary of the values of the container open last,
    // made at its size once they are all read; they leave values_.
    CFTypeRef makeArray(size_t first);
    CFTypeRef makeDictionary(size_t first);
    void dropValues(size_t first) noexcept;
    CFTypeRef leafValue(Element element, std::string_view text);
    // Stops the reading with the reason (expat's: with the line added).
    void fail(const std::string& reason);
    bool failed() const noexcept { return !error_.empty(); }
    void releaseAll() noexcept;

    const uint8_t* bytes_;
    size_t size_;
    Mutabilities mutabilities_;
    Tokenizers tokenizers_;
    XML_Parser parser_ = nullptr;
    std::vector<Frame> frames_;
    // The values of the open containers (retained), those of each after
    // those of the one around it.
    std::vector<CFTypeRef> values_;
    unsigned depth_ = 0;                   // open containers
    std::string text_;                     // of the open leaf element (from expat)
    std::u16string units_;                 // the same, decoded
    PListStringTable strings_;             // the immutable strings made
    size_t made_ = 0;                      // objects made
    CFTypeRef root_ = nullptr;             // retained
    std::string error_;
    // Memory ran out inside a handler: std::bad_alloc is thrown again once
    // expat has returned (nothing is thrown through expat).
    bool outOfMemory_ = false;
};

}  // namespace tv::plists
