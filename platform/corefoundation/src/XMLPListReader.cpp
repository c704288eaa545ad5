// The reader of XML property lists: the handling of the elements, driven by
// XMLPListScanner or by expat.
#include "XMLPListReader.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "PListDates.h"
#include "StringImpl.h"
#include "Retained.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace tv::plists {

namespace {

// The piece of the bytes given to expat at a time.
constexpr size_t kPiece = 64 * 1024;

// The element's index into kPListElementNames gives its name, which is wrapped in angle brackets
// for messages.
std::string tagOf(PListElement element) {
    return "<" + std::string(kPListElementNames[static_cast<size_t>(element)]) + ">";
}

bool isXMLSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && isXMLSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXMLSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool allXMLSpace(std::string_view text) noexcept {
    return trimmed(text).empty();
}

// Only `a` is folded to lowercase, so `b` must already be lowercase; "NaN" matches "nan".
bool iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// A decimal or hexadecimal ("0x") integer with an optional sign, from -2^63
// to 2^64 - 1.
enum class IntegerResult { Ok, Malformed, OutOfRange };

IntegerResult parseInteger(std::string_view text, IntegerBits& value) noexcept {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Hexadecimal needs at least one digit after the prefix. "0x" alone stays decimal and fails as
    // malformed, because from_chars stops after the 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return IntegerResult::Malformed;
    uint64_t magnitude = 0;
    // from_chars takes no sign for an unsigned type, so a second sign such as "--5" is malformed.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // A magnitude above 2^64 - 1 is out of range, not malformed.
    if (error == std::errc::result_out_of_range) return IntegerResult::OutOfRange;
    if (error != std::errc() || end != text.data() + text.size()) return IntegerResult::Malformed;
    constexpr uint64_t kSignedMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        // A negative value reaches down to -2^63: "-9223372036854775808" is read, and
        // "-9223372036854775809" is out of range.
        if (magnitude > kSignedMax + 1) return IntegerResult::OutOfRange;
        // Negatives are stored in two's complement and marked signed. A positive value above 2^63
        // - 1 is marked as needing the unsigned reading, so "18446744073709551615" gives all bits
        // set with the flag true, while "-1" gives the same bits with it false.
        value = {uint64_t(0) - magnitude, false};
    } else {
        value = {magnitude, magnitude > kSignedMax};
    }
    return IntegerResult::Ok;
}

// A real number: decimal or scientific notation with an optional sign, or
// "nan", "inf" and "infinity" (any letter case) with an optional sign.
std::optional<double> parseReal(std::string_view text) noexcept {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign is refused here because from_chars would itself accept a leading '-', and
    // "+-1" would then parse.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    if (iequals(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
    // The sign applies to infinity; for "nan" it is ignored.
    if (iequals(text, "inf") || iequals(text, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value that does not fit a double fails in from_chars. The finiteness test also refuses
    // forms such as "nan(1)" that from_chars accepts.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

// The value of a base64 digit, or -1.
int base64Digit(char c) noexcept {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The bytes of base64 text, white space ignored and the closing '='
// optional; nullopt when it holds anything else or breaks off inside a byte.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> bytes;
    // Three bytes per four digits, plus room for a short last group.
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    unsigned digits = 0, padding = 0;
    for (char c : text) {
        if (isXMLSpace(c)) continue;
        // Padding is only counted; any digit after it is refused below, so '=' may appear only at
        // the end.
        if (c == '=') {
            ++padding;
            continue;
        }
        const int digit = base64Digit(c);
        if (digit < 0 || padding > 0) return std::nullopt;
        // Each digit adds 6 bits. After four digits the 24 bits are split into three bytes,
        // highest first.
        group = (group << 6) | static_cast<uint32_t>(digit);
        if (++digits == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    // What is left: 2 digits make one byte, 3 make two; the padding, when
    // written, completes the group.
    if (digits == 1 || (padding > 0 && digits + padding != 4)) return std::nullopt;
    if (digits == 2) {
        // Two digits give 12 bits, whose top 8 form the byte: "QQ" gives group (16 << 6) | 16 =
        // 1040, and 1040 >> 4 = 65.
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    } else if (digits == 3) {
        // Three digits give 18 bits, whose top 16 form two bytes.
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    }
    return bytes;
}

}  // namespace

// Only the pointer is kept, so the bytes must stay valid until read returns.
XMLPListReader::XMLPListReader(const uint8_t* bytes, size_t size, Mutabilities mutabilities,
                               Tokenizers tokenizers) noexcept
    : bytes_(bytes), size_(size), mutabilities_(mutabilities), tokenizers_(tokenizers) {}

// Whatever the reader still holds after a failure or a throw is released here; on success read has
// already taken the root out of root_.
XMLPListReader::~XMLPListReader() {
    releaseAll();
    if (parser_) XML_ParserFree(parser_);
}

// Pending keys in frames, values waiting on the stack and any root are each released once, and the
// reader is left empty.
void XMLPListReader::releaseAll() noexcept {
    for (Frame& frame : frames_) release(frame.key);
    frames_.clear();
    dropValues(0);
    release(root_);
    root_ = nullptr;
}

// The scanner is tried first unless only expat is allowed, and expat is the fallback unless only
// the scanner is.
CFPropertyListRef XMLPListReader::read(std::string& error) {
    if (tokenizers_ != Tokenizers::ExpatOnly) {
        // A reader of its own, which frees everything it made when the
        // scanner declines: expat then starts from nothing.
        if (CFPropertyListRef list = XMLPListReader(bytes_, size_, mutabilities_).scan()) return list;
        if (tokenizers_ == Tokenizers::ScannerOnly) {
            error = "The scanner declined the XML property list";
            return nullptr;
        }
    }
    return readWithExpat(error);
}

// Each token drives the same start, end and leaf handling that expat's callbacks use. After each
// one a failure ends the scan with nullptr, which read takes as the scanner declining.
CFPropertyListRef XMLPListReader::scan() {
    using Token = XMLPListScanner::Token;
    XMLPListScanner scanner(bytes_, size_);
    for (;;) {
        switch (scanner.next()) {
            case Token::Start: start(scanner.element()); break;
            case Token::End: end(); break;
            case Token::Leaf: leaf(scanner.element(), scanner.text()); break;
            case Token::Finished: {
                CFTypeRef root = root_;
                // root_ is cleared so the destructor does not release the list handed to the
                // caller.
                root_ = nullptr;
                return root;
            }
            case Token::Declined: return nullptr;
        }
        if (failed()) return nullptr;
    }
}

CFPropertyListRef XMLPListReader::readWithExpat(std::string& error) {
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, onStart, onEnd);
    XML_SetCharacterDataHandler(parser_, onText);
    XML_SetEntityDeclHandler(parser_, onEntityDeclaration);
    XML_SetSkippedEntityHandler(parser_, onSkippedEntity);
    // Entity declarations and skipped entities fail through the two handlers above, and parameter
    // entities are never read.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

    // The bytes go to expat in pieces of at most kPiece because XML_Parse takes an int length. The
    // loop body runs even for zero bytes, so an empty input still reaches expat as a final, empty
    // piece and gets its error.
    size_t at = 0;
    do {
        const size_t piece = std::min(kPiece, size_ - at);
        const bool last = at + piece == size_;
        const XML_Status status = XML_Parse(parser_, reinterpret_cast<const char*>(bytes_ + at),
                                            static_cast<int>(piece), last ? XML_TRUE : XML_FALSE);
        // The handlers catch std::bad_alloc instead of letting it pass through expat's C code and
        // set this flag, so it is thrown again here.
        if (outOfMemory_) throw std::bad_alloc();
        if (status != XML_STATUS_OK) {
            // After a handler failed, the stop status is expected, and the handler's own message
            // is kept.
            if (!failed()) {
                if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
                fail(XML_ErrorString(XML_GetErrorCode(parser_)));
            }
            break;
        }
        at += piece;
    } while (at < size_);

    // A document such as "<plist></plist>" parses but yields no value.
    if (!failed() && !root_) fail("the <plist> element holds no value");
    if (failed()) {
        releaseAll();
        error = "Malformed XML property list " + error_;
        return nullptr;
    }
    CFTypeRef root = root_;
    root_ = nullptr;
    return root;
}

// Only the first reason is kept; later calls do nothing.
void XMLPListReader::fail(const std::string& reason) {
    if (failed()) return;
    if (!parser_) {
        // The scanner's reading, which is given up: expat finds the error
        // again and names its line.
        error_ = reason;
        return;
    }
    error_ = "(line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + "): " + reason;
    // The parse is stopped for good; the status that follows is not taken as a second error.
    XML_StopParser(parser_, XML_FALSE);
}

void XMLCALL XMLPListReader::onStart(void* reader, const XML_Char* name, const XML_Char**) {
    auto* self = static_cast<XMLPListReader*>(reader);
    // Events that arrive after a failure or an out-of-memory stop are ignored.
    if (self->failed() || self->outOfMemory_) return;
    try {
        const std::string_view tag(name);
        // The position of the name in kPListElementNames is cast to Element, so that table's order
        // must match the enumeration.
        const auto* known = std::find(std::begin(kPListElementNames), std::end(kPListElementNames), tag);
        if (known == std::end(kPListElementNames)) return self->fail("unknown element <" + std::string(tag) + ">");
        self->start(static_cast<Element>(known - std::begin(kPListElementNames)));
    } catch (const std::bad_alloc&) {
        self->outOfMemory_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
    }
}

void XMLCALL XMLPListReader::onEnd(void* reader, const XML_Char*) {
    auto* self = static_cast<XMLPListReader*>(reader);
    if (self->failed() || self->outOfMemory_) return;
    try {
        self->end();
    } catch (const std::bad_alloc&) {
        self->outOfMemory_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
    }
}

void XMLCALL XMLPListReader::onText(void* reader, const XML_Char* text, int length) {
    auto* self = static_cast<XMLPListReader*>(reader);
    if (self->failed() || self->outOfMemory_) return;
    try {
        self->text(std::string_view(text, static_cast<size_t>(length)));
    } catch (const std::bad_alloc&) {
        self->outOfMemory_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
    }
}

void XMLCALL XMLPListReader::onEntityDeclaration(void* reader, const XML_Char* name, int, const XML_Char*, int,
                                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                                 const XML_Char*) {
    auto* self = static_cast<XMLPListReader*>(reader);
    try {
        self->fail(std::string("the document declares the entity \"") + name + "\": entities are not allowed");
    } catch (const std::bad_alloc&) {
        self->outOfMemory_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
    }
}

void XMLCALL XMLPListReader::onSkippedEntity(void* reader, const XML_Char* name, int) {
    auto* self = static_cast<XMLPListReader*>(reader);
    try {
        self->fail(std::string("the entity \"") + name + "\" is not defined");
    } catch (const std::bad_alloc&) {
        self->outOfMemory_ = true;
        XML_StopParser(self->parser_, XML_FALSE);
    }
}

// The parent frame decides what may stand here: <plist> only at the top and only once with one
// value, no <key> outside <dict>, a <key> and a value in turn inside <dict>, and nothing inside a
// leaf.
bool XMLPListReader::placed(Element element) {
    if (frames_.empty()) {
        if (element != Element::PList) return fail("the document's element is " + tagOf(element) + ", not <plist>"), false;
        return true;
    }
    Frame& parent = frames_.back();
    switch (parent.element) {
        case Element::PList:
            if (element == Element::PList || element == Element::Key) {
                return fail(tagOf(element) + " cannot stand in <plist>"), false;
            }
            // full is set when <plist> receives its value, so a second value fails.
            if (parent.full) return fail("<plist> holds more than one value"), false;
            return true;
        case Element::Array:
            if (element == Element::PList || element == Element::Key) {
                return fail(tagOf(element) + " cannot stand in <array>"), false;
            }
            return true;
        case Element::Dict:
            if (element == Element::PList) return fail("<plist> cannot stand in <dict>"), false;
            // parent.key holds a key still waiting for its value.
            if (element == Element::Key && parent.key) {
                return fail("a <key> is followed by another <key>, not a value"), false;
            }
            if (element != Element::Key && !parent.key) return fail(tagOf(element) + " in <dict> has no <key>"), false;
            return true;
        default:
            return fail(tagOf(element) + " cannot stand inside a value element"), false;
    }
}

void XMLPListReader::start(Element element) {
    if (!placed(element)) return;
    // The first frame is always <plist>; placed already refused any other document element.
    if (frames_.empty()) {
        frames_.push_back(Frame{Element::PList});
        return;
    }
    if (element == Element::Array || element == Element::Dict) {
        // Only arrays and dictionaries count toward the depth limit, as in the writer's check.
        if (depth_ + 1 > kMaxDepth) return fail(nestedTooDeep());
        ++depth_;
    }
    // text_ collects the text of the leaf being opened.
    text_.clear();
    // The frame records where its values begin on the shared stack values_; an inner container
    // takes its own values off the top before the outer one resumes.
    frames_.push_back(Frame{element, nullptr, false, values_.size()});
}

void XMLPListReader::text(std::string_view text) {
    switch (frames_.back().element) {
        case Element::PList:
        case Element::Array:
        case Element::Dict:
        case Element::True:
        case Element::False:
            // Containers and <true/>, <false/> may hold only white space between elements.
            if (!allXMLSpace(text)) fail("text where only elements may stand");
            return;
        default:
            // expat may deliver a leaf's text in several pieces, so it is appended until the end
            // tag.
            text_.append(text);
    }
}

// The scanner gives a leaf with its whole text at once, so no frame is pushed for it.
void XMLPListReader::leaf(Element element, std::string_view text) {
    if (!placed(element)) return;
    if ((element == Element::True || element == Element::False) && !allXMLSpace(text)) {
        return fail("text where only elements may stand");
    }
    if (CFTypeRef value = leafValue(element, text)) store(element, value);
}

CFTypeRef XMLPListReader::leafValue(Element element, std::string_view text) {
    switch (element) {
        case Element::Key:
        case Element::String: {
            if (!decodeUTF8(text, units_)) return fail("the text is not well-formed UTF-8"), nullptr;
            // With mutable leaves each <string> is a mutable copy; keys always come from strings_.
            if (element == Element::String && mutabilities_.leaves) {
                Retained immutable(createString(units_));
                return mutableCopy(immutable.get());
            }
            return strings_.get(units_, made_);
        }
        case Element::Integer: {
            IntegerBits value{};
            switch (parseInteger(text, value)) {
                case IntegerResult::Malformed: return fail("\"" + std::string(text) + "\" is not an integer"), nullptr;
                case IntegerResult::OutOfRange:
                    return fail("the integer " + std::string(trimmed(text)) + " " + outsideIntegerRange()), nullptr;
                case IntegerResult::Ok: break;
            }
            return numberFromInteger(value);
        }
        case Element::Real: {
            const std::optional<double> value = parseReal(text);
            if (!value) return fail("\"" + std::string(text) + "\" is not a real number"), nullptr;
            // Reals are stored as 64-bit floats.
            CFNumberRef number = CFNumberCreate(nullptr, kCFNumberFloat64Type, &*value);
            if (!number) throw std::bad_alloc();
            return number;
        }
        case Element::Date: {
            const std::optional<CFAbsoluteTime> time = parseDate(trimmed(text));
            if (!time) return fail("\"" + std::string(text) + "\" is not a date of the form YYYY-MM-DDTHH:MM:SSZ"), nullptr;
            CFDateRef date = CFDateCreate(nullptr, *time);
            if (!date) throw std::bad_alloc();
            return date;
        }
        case Element::Data: {
            const std::optional<std::vector<uint8_t>> bytes = decodeBase64(text);
            if (!bytes) return fail("the text of <data> is not base64"), nullptr;
            // Mutable data is made empty and then filled, since the mutable form is not made from
            // bytes directly.
            CFTypeRef data = mutabilities_.leaves ? static_cast<CFTypeRef>(CFDataCreateMutable(nullptr, 0))
                                                  : CFDataCreate(nullptr, bytes->data(), static_cast<CFIndex>(bytes->size()));
            if (!data) throw std::bad_alloc();
            if (mutabilities_.leaves) {
                CFDataAppendBytes(static_cast<CFMutableDataRef>(const_cast<void*>(data)), bytes->data(),
                                  static_cast<CFIndex>(bytes->size()));
            }
            return data;
        }
        // The booleans are retained so that every value given to store is owned like the others.
        case Element::True: return retain(kCFBooleanTrue);
        case Element::False: return retain(kCFBooleanFalse);
        default: return nullptr;
    }
}

void XMLPListReader::end() {
    const Element element = frames_.back().element;
    switch (element) {
        case Element::PList:
            frames_.pop_back();
            return;
        case Element::Array: {
            // makeArray takes this frame's values off the stack before the frame goes, and the new
            // array is then given to the parent.
            Retained array(makeArray(frames_.back().first));
            frames_.pop_back();
            --depth_;
            return deliver(array.detach());
        }
        case Element::Dict: {
            // A <dict> that ends with a key still waiting fails instead of losing it.
            if (frames_.back().key) return fail("a <key> in <dict> has no value");
            Retained dict(makeDictionary(frames_.back().first));
            frames_.pop_back();
            --depth_;
            return deliver(dict.detach());
        }
        default: return endLeaf(element, text_);
    }
}

void XMLPListReader::endLeaf(Element element, std::string_view text) {
    // On failure the leaf's frame stays; the failed state ends reading anyway, and releaseAll
    // cleans up.
    CFTypeRef value = leafValue(element, text);
    if (!value) return;
    frames_.pop_back();
    store(element, value);
}

// made_ counts each key and value that is made. A key is held on its <dict> frame until its value
// arrives.
void XMLPListReader::store(Element element, CFTypeRef value) {
    if (element == Element::Key) {
        ++made_;
        frames_.back().key = value;
        return;
    }
    deliver(value);
}

void XMLPListReader::deliver(CFTypeRef value) {
    // The value stays owned by held until it has its place, so a throwing push_back releases it.
    Retained held(value);
    ++made_;
    Frame& parent = frames_.back();
    switch (parent.element) {
        case Element::PList:
            parent.full = true;
            root_ = held.detach();
            return;
        case Element::Array:
            values_.push_back(value);
            static_cast<void>(held.detach());
            return;
        case Element::Dict: {
            // The key stays the frame's until both have their place.
            if (values_.capacity() - values_.size() < 2) values_.reserve(2 * values_.size() + 2);
            values_.push_back(parent.key);
            values_.push_back(held.detach());
            parent.key = nullptr;
            return;
        }
        default:
            return;
    }
}

// The builder is given this container's slice of the stack, and the stack's own references are
// released afterward.
CFTypeRef XMLPListReader::makeArray(size_t first) {
    ArrayBuilder builder;
    builder.reserve(values_.size() - first);
    for (size_t i = first; i < values_.size(); ++i) builder.append(values_[i]);
    CFTypeRef array = builder.create(mutabilities_.containers ? Mutability::Mutable : Mutability::Immutable);
    dropValues(first);
    return array;
}

CFTypeRef XMLPListReader::makeDictionary(size_t first) {
    DictionaryBuilder builder;
    builder.reserve((values_.size() - first) / 2);
    // Entries lie on the stack as key then value, so each step takes a pair.
    for (size_t i = first; i < values_.size(); i += 2) builder.set(values_[i], values_[i + 1]);
    CFTypeRef dictionary = builder.create(mutabilities_.containers ? Mutability::Mutable : Mutability::Immutable);
    dropValues(first);
    return dictionary;
}

// The stack is released from `first` to the top and cut back to `first`; from zero this empties
// it.
void XMLPListReader::dropValues(size_t first) noexcept {
    for (size_t i = first; i < values_.size(); ++i) release(values_[i]);
    values_.resize(first);
}

}  // namespace tv::plists
