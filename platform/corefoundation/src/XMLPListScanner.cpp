// The fast tokenizer of XML property lists in their common form.
#include "XMLPListScanner.h"

#include <bit>
#include <cstring>

namespace tv::plists {

namespace {

// The declaration is looked for only at the very first byte, before any space is skipped, so these
// bytes must open the document exactly as written here.
constexpr std::string_view kDeclarationStart = "<?xml version=\"1.0\"";
// The only attribute text any tag may carry, and only <plist>: tag() compares these bytes whole,
// so an extra space or single quotes decline.
constexpr std::string_view kPListVersion = " version=\"1.0\">";


// Only these three get an entry on open_; every other element is handed over whole in one Leaf
// token.
constexpr bool isContainer(PListElement element) noexcept {
    return element == PListElement::PList || element == PListElement::Array || element == PListElement::Dict;
}

// White space between markup; a carriage return is left to expat.
constexpr bool isSpace(uint8_t c) noexcept {
    return c == ' ' || c == '\t' || c == '\n';
}

// Whether a character may stand in an XML document.
constexpr bool isXMLCharacter(uint32_t c) noexcept {
    // Used only for numeric references: "&#0;" or "&#xFFFE;" fail here, so reference() declines
    // and expat gives the error.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr bool isContinuation(uint8_t c) noexcept {
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at `p` (its first byte above 0x7F) of a
// character XML allows, or 0 when it is malformed, cut off, a surrogate, or
// U+FFFE or U+FFFF (the characters expat refuses in UTF-8).
size_t characterLength(const uint8_t* p, const uint8_t* end) noexcept {
    // Bytes 0x80 to 0xC1 and those above 0xF4 fall through to 0; 0xC0 and 0xC1 could only begin
    // overlong two-byte forms. U+FFFE and U+FFFF are EF BF BE and EF BF BF, which is why one test
    // of p[2] >= 0xBE catches both.
    const uint8_t c = p[0];
    const size_t left = static_cast<size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;                  // overlong
        if (c == 0xED && p[1] > 0x9F) return 0;                  // a surrogate
        if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (c == 0xF4 && p[1] > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

// Callers pass only values isXMLCharacter accepted, so no surrogate and nothing past 0x10FFFF
// reaches here. Example: 233 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUTF8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

// Sixteen bytes in one vector register (GCC and Clang vector types).
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Which of the eight bytes of a word, in memory order, is the first not 0.
constexpr size_t firstSetByte(uint64_t word) noexcept {
    // A vector comparison sets each true lane to all ones, so a special byte shows as 0xFF in the
    // word. On little-endian the first byte in memory is the least significant, so a special byte
    // at index 2 leaves 16 zero bits below it, and 16 / 8 = 2.
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<size_t>(std::countr_zero(word)) / 8;
    } else {
        return static_cast<size_t>(std::countl_zero(word)) / 8;
    }
}

// The first byte from `p` on that ends a run of plain text: a control
// character (tab and line feed among them), a byte above 0x7F, '<', '&' or
// ']'; `end` when there is none.
const uint8_t* findSpecial(const uint8_t* p, const uint8_t* end) noexcept {
    while (end - p >= 16) {
        Bytes16 v;
        std::memcpy(&v, p, sizeof v);
        // Subtracting 0x20 wraps bytes below 0x20 to 0xE0 and above, so one unsigned compare
        // catches both control bytes and bytes from 0x80 up; 0x7F gives 0x5F and stays plain.
        const auto special = ((v - 0x20) >= 0x60) | (v == '<') | (v == '&') | (v == ']');
        uint64_t words[2];
        // The sixteen lane results are read as two words, so a plain block costs two tests; the
        // first word covers bytes 0 to 7.
        std::memcpy(words, &special, sizeof words);
        if (words[0]) return p + firstSetByte(words[0]);
        if (words[1]) return p + 8 + firstSetByte(words[1]);
        p += 16;
    }
    while (p < end && static_cast<uint8_t>(*p - 0x20) < 0x60 && *p != '<' && *p != '&' && *p != ']') ++p;
    return p;
}

}  // namespace

XMLPListScanner::XMLPListScanner(const uint8_t* bytes, size_t size) noexcept : at_(bytes), end_(bytes + size) {}

bool XMLPListScanner::follows(std::string_view bytes) const noexcept {
    return static_cast<size_t>(end_ - at_) >= bytes.size() && std::memcmp(at_, bytes.data(), bytes.size()) == 0;
}

size_t XMLPListScanner::endTagFollows(PListElement element) const noexcept {
    const std::string_view name = kPListElementNames[static_cast<size_t>(element)];
    // For a <dict> this is 7 bytes ("</dict>"). Since no end tag has length 0, the return value 0
    // can mean only that the tag is absent.
    const size_t length = name.size() + 3;  // "</" name ">"
    if (static_cast<size_t>(end_ - at_) < length || at_[0] != '<' || at_[1] != '/' || at_[length - 1] != '>' ||
        std::memcmp(at_ + 2, name.data(), name.size()) != 0) {
        return 0;
    }
    return length;
}

void XMLPListScanner::skipSpace() noexcept {
    while (at_ < end_ && isSpace(*at_)) ++at_;
}

// Setting done_ makes every later next() give Declined again, so the reader cannot go on after a
// refusal.
XMLPListScanner::Token XMLPListScanner::decline() noexcept {
    done_ = true;
    final_ = Token::Declined;
    return Token::Declined;
}

XMLPListScanner::Token XMLPListScanner::next() {
    // The order matters: an End owed for "<array/>" comes before anything more is read. The first
    // call reads the prolog together with the root's start tag. Once open_ is empty after that,
    // only the epilog remains, and this holds after a root that was a single value too.
    if (done_) return final_;
    if (pendingEnd_) {
        pendingEnd_ = false;
        open_.pop_back();
        return Token::End;
    }
    if (!started_) {
        started_ = true;
        return prolog();
    }
    if (open_.empty()) return epilog();
    skipSpace();
    // Inside a container only tags may follow the space. Text there declines, so the reader gets
    // expat's error for it.
    if (at_ == end_ || *at_ != '<') return decline();
    return tag();
}

XMLPListScanner::Token XMLPListScanner::prolog() {
    if (follows(kDeclarationStart)) {
        at_ += kDeclarationStart.size();
        constexpr std::string_view kEncoding = " encoding=\"";
        if (follows(kEncoding)) {
            at_ += kEncoding.size();
            constexpr std::string_view kUTF8 = "utf-8\"";
            // Checked up front because the loop below reads without testing end_.
            if (static_cast<size_t>(end_ - at_) < kUTF8.size()) return decline();
            for (char expected : kUTF8) {
                uint8_t c = *at_++;
                // Only letters are folded, so "UTF-8" and "Utf-8" pass while "utf8" declines.
                if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
                if (c != static_cast<uint8_t>(expected)) return decline();
            }
        }
        // At most one standalone, and only after the encoding, matching the fixed order of the
        // subset.
        for (std::string_view standalone : {" standalone=\"yes\"", " standalone=\"no\""}) {
            if (follows(standalone)) {
                at_ += standalone.size();
                break;
            }
        }
        // Anything else in the declaration declines, for instance a space before "?>" or single
        // quotes.
        if (!follows("?>")) return decline();
        at_ += 2;
        skipSpace();
    }
    // Any other document type could declare entities or hold an internal subset, and only expat
    // may judge those.
    if (follows("<!DOCTYPE")) {
        if (!follows(kPListDocumentType)) return decline();
        at_ += kPListDocumentType.size();
        skipSpace();
    }
    // Without a tag here the document declines; that covers comments, processing instructions and
    // a byte order mark.
    if (at_ == end_ || *at_ != '<') return decline();
    return tag();
}

XMLPListScanner::Token XMLPListScanner::epilog() {
    skipSpace();
    // Anything but white space after the root declines, a second element included.
    if (at_ != end_) return decline();
    done_ = true;
    final_ = Token::Finished;
    return Token::Finished;
}

// A tag at at_ ('<'): an end tag closes the container open last; a start tag
// opens a container or gives a whole value element.
XMLPListScanner::Token XMLPListScanner::tag() {
    const uint8_t* p = at_ + 1;
    if (p == end_) return decline();
    // An end tag matches only the name of the container open last; a mismatched one, or one with
    // nothing open, declines.
    if (*p == '/') {
        if (open_.empty()) return decline();
        const size_t endTag = endTagFollows(open_.back());
        if (endTag == 0) return decline();
        at_ += endTag;
        open_.pop_back();
        return Token::End;
    }

    PListElement element;
    // The first letter picks the one candidate, and the memcmp below confirms the whole name.
    // "<plistx>" passes that memcmp but then fails on 'x'.
    switch (*p) {
        case 'p': element = PListElement::PList; break;
        case 'a': element = PListElement::Array; break;
        case 'k': element = PListElement::Key; break;
        case 's': element = PListElement::String; break;
        case 'i': element = PListElement::Integer; break;
        case 'r': element = PListElement::Real; break;
        case 't': element = PListElement::True; break;
        case 'f': element = PListElement::False; break;
        case 'd':
            // All three names beginning with 'd' are four bytes long, and p[3] tells them apart:
            // "<data>" has 'a' there and becomes Data.
            if (end_ - p < 4) return decline();
            if (p[1] == 'i') {
                element = PListElement::Dict;
            } else if (p[1] == 'a' && p[2] == 't') {
                element = p[3] == 'e' ? PListElement::Date : PListElement::Data;
            } else {
                return decline();
            }
            break;
        default: return decline();
    }
    const std::string_view name = kPListElementNames[static_cast<size_t>(element)];
    // The "+ 1" guarantees that the byte after the name exists, so reading *p below stays inside
    // the bytes.
    if (static_cast<size_t>(end_ - p) < name.size() + 1 || std::memcmp(p, name.data(), name.size()) != 0) {
        return decline();
    }
    p += name.size();
    bool empty = false;
    if (*p == '>') {
        ++p;
    } else if (*p == '/' && end_ - p >= 2 && p[1] == '>') {
        empty = true;
        p += 2;
    } else if (element == PListElement::PList && static_cast<size_t>(end_ - p) >= kPListVersion.size() &&
               std::memcmp(p, kPListVersion.data(), kPListVersion.size()) == 0) {
        p += kPListVersion.size();
    } else {
        return decline();
    }
    at_ = p;
    element_ = element;
    if (isContainer(element)) {
        open_.push_back(element);
        // "<dict/>" gives Start now and End on the next call, so the reader sees the same pair as
        // for "<dict></dict>".
        pendingEnd_ = empty;
        return Token::Start;
    }
    if (empty) {
        // "<string/>" and "<true/>" give a Leaf with empty text, just as "<string></string>" does.
        text_ = {};
        return Token::Leaf;
    }
    return leafText(element);
}

// The text of a value element from at_ on, and its end tag.
XMLPListScanner::Token XMLPListScanner::leafText(PListElement element) {
    // decoded_ is filled only once an '&' turns up; until then the text stays a view of the input
    // and nothing is copied.
    const uint8_t* const begin = at_;
    const uint8_t* run = at_;  // the bytes from here on are not on decoded_ yet
    bool decoding = false;
    const uint8_t* p = at_;
    for (;;) {
        p = findSpecial(p, end_);
        if (p == end_) return decline();
        const uint8_t c = *p;
        if (c == '<') break;
        if (c == '\t' || c == '\n') {
            ++p;
        } else if (c >= 0x80) {
            const size_t length = characterLength(p, end_);
            if (length == 0) return decline();
            p += length;
        } else if (c == ']') {
            // XML forbids "]]>" in text, but a lone ']' is plain.
            if (end_ - p >= 3 && p[1] == ']' && p[2] == '>') return decline();
            ++p;
        } else if (c == '&') {
            if (!decoding) {
                decoded_.clear();
                decoding = true;
            }
            // Example: for "a&amp;b<", "a" is appended, reference() adds '&', run moves past the
            // ';', and at '<' the "b" is appended, giving "a&b".
            decoded_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
            at_ = p;
            if (!reference()) return decline();
            p = run = at_;
        } else {
            return decline();  // a carriage return or another control character
        }
    }
    if (decoding) {
        decoded_.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        // The view points into decoded_, which is cleared only by the next leaf that holds a
        // reference; that is why text() holds only until the next call.
        text_ = decoded_;
    } else {
        text_ = std::string_view(reinterpret_cast<const char*>(begin), static_cast<size_t>(p - begin));
    }
    at_ = p;
    // The text must close with this element's own end tag, so markup inside a value, such as
    // "<string><key>", declines here.
    const size_t endTag = endTagFollows(element);
    if (endTag == 0) return decline();
    at_ += endTag;
    return Token::Leaf;
}

bool XMLPListScanner::reference() {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    for (const auto& [entity, character] : kEntities) {
        if (follows(entity)) {
            decoded_ += character;
            at_ += entity.size();
            return true;
        }
    }
    // "&#" and at most eight digits (decimal, or hexadecimal after "x").
    const uint8_t* p = at_ + 1;
    // After '&', anything but '#' is a reference outside the five above, so it returns false and
    // expat reports it.
    if (p == end_ || *p++ != '#') return false;
    const bool hex = p < end_ && *p == 'x';
    if (hex) ++p;
    const uint8_t* const digits = p;
    uint32_t value = 0;
    // Up to nine digits are read, so that more than eight can be seen and refused. Eight hex
    // digits still fit in value, since the largest, 0xFFFFFFFF, fits in 32 bits. Example: "&#233;"
    // gives 233.
    for (; p < end_ && p - digits <= 8; ++p) {
        const uint8_t c = *p;
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * (hex ? 16 : 10) + digit;
    }
    // This refuses a reference with no digits, one with too many, one lacking its ';', and one
    // naming a character XML forbids.
    if (p == digits || p - digits > 8 || p == end_ || *p != ';' || !isXMLCharacter(value)) return false;
    appendUTF8(decoded_, value);
    at_ = p + 1;
    return true;
}

}  // namespace tv::plists
