// The reader of XML property lists, over expat.
#pragma once

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "PListStringTable.h"
#include "PListValues.h"

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tv::plists {

// Reads an XML property list of untrusted bytes: a <plist> element holding
// one value of the elements <dict> (of <key> and value pairs), <array>,
// <string>, <integer>, <real>, <date>, <data>, <true/> and <false/>.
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
// and shared. The bytes go to expat in pieces, so its buffer stays small; the
// working memory beyond the objects made is the stack of open elements, the
// text of the element being read, and the table of strings made (see
// PListStringTable).
class XMLPListReader {
public:
    // The bytes must stay valid while the reader runs.
    XMLPListReader(const uint8_t* bytes, size_t size, Mutabilities mutabilities) noexcept;
    ~XMLPListReader();
    XMLPListReader(const XMLPListReader&) = delete;
    XMLPListReader& operator=(const XMLPListReader&) = delete;

    // The list's root, owned by the caller; nullptr with the reason in
    // `error` when the bytes hold no well-formed list. Throws std::bad_alloc.
    CFPropertyListRef read(std::string& error);

private:
    enum class Element { PList, Array, Dict, Key, String, Integer, Real, Date, Data, True, False };

    struct Frame {
        Element element;
        // A <dict>: the key read and waiting for its value (retained).
        CFTypeRef key = nullptr;
        // A <plist>: whether it holds its value.
        bool full = false;
    };

    static void XMLCALL onStart(void* reader, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* reader, const XML_Char* name);
    static void XMLCALL onText(void* reader, const XML_Char* text, int length);
    static void XMLCALL onEntityDeclaration(void* reader, const XML_Char* name, int isParameterEntity,
                                            const XML_Char* value, int valueLength, const XML_Char* base,
                                            const XML_Char* systemId, const XML_Char* publicId,
                                            const XML_Char* notationName);
    static void XMLCALL onSkippedEntity(void* reader, const XML_Char* name, int isParameterEntity);

    void start(const char* name);
    void end();
    void text(const char* text, size_t length);
    // Hands a finished value (owned by the caller) to the element around it.
    void deliver(CFTypeRef value);
    CFTypeRef leafValue(Element element);
    // Stops the parser with the reason (the line is added).
    void fail(const std::string& reason);
    bool failed() const noexcept { return !error_.empty(); }
    void releaseAll() noexcept;

    const uint8_t* bytes_;
    size_t size_;
    Mutabilities mutabilities_;
    XML_Parser parser_ = nullptr;
    std::vector<Frame> frames_;
    std::deque<ArrayBuilder> arrays_;      // of the open <array> elements
    std::deque<DictionaryBuilder> dicts_;  // of the open <dict> elements
    unsigned depth_ = 0;                   // open containers
    std::string text_;                     // of the open leaf element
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
