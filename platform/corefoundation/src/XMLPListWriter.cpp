// The writer of XML property lists.
#include "XMLPListWriter.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "PListDates.h"
#include "PListValues.h"
#include "StringImpl.h"
#include "UnitBlocks.h"
#include "XMLPListScanner.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>

#include <algorithm>
#include <cstring>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace tv::plists {

namespace {

// The document type goes between the declaration and the root and ends with no newline, which is
// why kRootStart begins with one. The output is then in the form the scanner reads without
// declining.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kRootStart = "\n<plist version=\"1.0\">\n";
constexpr std::string_view kEpilogue = "</plist>\n";

// How many values ahead of the one being written a container's values are
// fetched into the cache.
constexpr size_t kAhead = 2;

// Base64 text of data is written in lines of this many characters.
constexpr size_t kBase64Line = 76;

// The base64 alphabet, indexed by a 6-bit value.
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two base64 digits of each 12 bits.
struct Base64Pairs {
    char digits[4096][2];
};
// Entry v holds the digits of its high and low six bits, so a 24-bit group needs two lookups of
// two digits instead of four single ones.
constexpr Base64Pairs kBase64Pairs = [] {
    Base64Pairs pairs{};
    for (size_t v = 0; v < 4096; ++v) {
        pairs.digits[v][0] = kBase64Digits[v >> 6];
        pairs.digits[v][1] = kBase64Digits[v & 63];
    }
    return pairs;
}();

// Writes `depth` tabs into the space that extend() returns.
void writeIndent(unsigned depth, PListOutput& out) {
    char* tabs = out.extend(depth);
    std::fill(tabs, tabs + depth, '\t');
}

void writeBase64(const uint8_t* bytes, size_t count, unsigned depth, PListOutput& out) {
    // Example: 4 bytes give (6 / 3) * 4 = 8 digits, four for the first three bytes and then two
    // digits and "==" for the last byte.
    const size_t digits = (count + 2) / 3 * 4;
    size_t written = 0;
    size_t i = 0;
    while (written < digits) {
        writeIndent(depth, out);
        // Since 76 is a multiple of 4, every line but the last holds whole groups, and padding can
        // only fall at the very end. Each line is indented to the depth of its <data> tag and gets
        // a line feed in its extra byte.
        const size_t line = std::min(kBase64Line, digits - written);
        char* text = out.extend(line + 1);
        size_t k = 0;
        // Whole groups of three bytes: two digits from each half.
        for (; k < line && i + 3 <= count; k += 4, i += 3) {
            const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
            std::memcpy(text + k, kBase64Pairs.digits[group >> 12], 2);
            std::memcpy(text + k + 2, kBase64Pairs.digits[group & 0xFFF], 2);
        }
        // The last one or two bytes, padded.
        if (k < line) {
            // With one byte left, the second byte is taken as zero and the third digit becomes '='
            // too; setting i to count ends the input.
            const uint32_t group = (uint32_t(bytes[i]) << 16) | (i + 1 < count ? uint32_t(bytes[i + 1]) << 8 : 0);
            text[k] = kBase64Digits[(group >> 18) & 63];
            text[k + 1] = kBase64Digits[(group >> 12) & 63];
            text[k + 2] = i + 1 < count ? kBase64Digits[(group >> 6) & 63] : '=';
            text[k + 3] = '=';
            i = count;
        }
        text[line] = '\n';
        written += line;
    }
}

}  // namespace

bool XMLPListWriter::write(CFTypeRef root, PListOutput& out, std::string& error) {
    // These are cleared because a failure returns without popping path_ or trimming pairs_, which
    // leaves entries behind from the last write.
    path_.clear();
    pairs_.clear();
    error_.clear();
    out.hold();
    out.put(kDeclaration);
    out.put(kPListDocumentType);
    out.put(kRootStart);
    // The root is written at depth 0 with checkObject set, so lookableMember always checks it.
    if (!writeMember(root, "the property list", 0, out, true)) {
        // On failure discard() is called on the output held at the start, and the reason recorded
        // by fail() goes to the caller.
        out.discard();
        error = std::move(error_);
        return false;
    }
    out.put(kEpilogue);
    return true;
}

bool XMLPListWriter::fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

// The failures of the functions that call each other once per level of
// nesting are made out of line, their text built there: their frames then
// hold no text of their own.

bool XMLPListWriter::failMember(const void* value, const char* what) {
    return fail(memberProblem(value, what));
}

bool XMLPListWriter::failHoldsItself(Kind kind) {
    return fail(holdsItselfProblem(kind));
}

bool XMLPListWriter::failTooDeep() {
    return fail(nestedTooDeep());
}

bool XMLPListWriter::failKey(long unit) {
    return fail(characterProblem("a dictionary key holds a character that XML cannot carry", unit));
}

bool XMLPListWriter::failPairs() {
    return fail(std::move(problem_));
}

// Reserves the worst case, writes, then gives back what went unused. It returns -1 when every unit
// was written; otherwise it gives back the whole reservation and returns the unit that cannot be
// written. Example: for "a<b", 15 bytes are reserved, "a&lt;b" uses 6 and 9 are given back.
long XMLPListWriter::writeText(std::u16string_view text, PListOutput& out) {
    // At most 5 bytes ("&#13;", "&amp;") for a code unit, 4 for a pair.
    char* start = out.extend(5 * text.size());
    char* p = start;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // Blocks of printable ASCII that needs no escape go as they are.
        while (i + blocks::kUnits <= n) {
            const blocks::Units units = blocks::load(text.data() + i);
            if (!blocks::asciiPlain(units)) break;
            blocks::narrow(units, p);
            p += blocks::kUnits;
            i += blocks::kUnits;
        }
        if (i == n) break;
        const char32_t c = text[i];
        // Because char32_t is unsigned, units below 0x20 wrap to huge values, so this test admits
        // only 0x20 to 0x7F.
        if (c - 0x20 < 0x60 && c != '&' && c != '<' && c != '>') {
            *p++ = static_cast<char>(c);
        } else if (c < 0x80) {
            switch (c) {
                case '&': p = std::copy_n("&amp;", 5, p); break;
                case '<': p = std::copy_n("&lt;", 4, p); break;
                // Escaping '>' means "]]>" can never appear in the output, and both XML and the
                // scanner refuse that sequence in text.
                case '>': p = std::copy_n("&gt;", 4, p); break;
                // A carriage return written as itself would read back as a
                // line feed.
                case '\r': p = std::copy_n("&#13;", 5, p); break;
                case '\t':
                case '\n': *p++ = static_cast<char>(c); break;
                // Every other control character is refused here and its code unit returned.
                default: out.shrink(5 * n); return static_cast<long>(c);
            }
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // This refuses a lone low surrogate, and a high surrogate that is not followed by a
            // low one.
            if (c > 0xDBFF || i + 1 == n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                out.shrink(5 * n);
                return static_cast<long>(c);
            }
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four
            // bytes; ++i steps past the low surrogate.
            const char32_t full = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            *p++ = static_cast<char>(0xF0 | (full >> 18));
            *p++ = static_cast<char>(0x80 | ((full >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((full >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (full & 0x3F));
        } else if (c >= 0xFFFE) {
            // U+FFFE and U+FFFF are not XML characters.
            out.shrink(5 * n);
            return static_cast<long>(c);
        } else {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // start + 5 * n is the end of the reservation, so this gives back exactly the bytes that were
    // not written.
    out.shrink(static_cast<size_t>(start + 5 * n - p));
    return -1;
}

bool XMLPListWriter::writeMember(const void* value, const char* what, unsigned depth, PListOutput& out,
                                 bool checkObject) {
    // A member that lookableMember rejects fails, with `what` naming its place in the message.
    if (!lookableMember(value, checkObject)) return failMember(value, what);
    return writeValue(value, depth, out);
}

bool XMLPListWriter::onPath(CFTypeRef container) const noexcept {
    return std::find(path_.begin(), path_.end(), container) != path_.end();
}

bool XMLPListWriter::writeValue(CFTypeRef value, unsigned depth, PListOutput& out) {
    const Kind kind = kindOf(value);
    // Only containers go on path_. The indent comes before the checks, but on failure the caller
    // discards the output anyway.
    if (kind != Kind::Array && kind != Kind::Dictionary) return writeLeaf(value, kind, depth, out);
    writeIndent(depth, out);
    // path_ holds only the containers around this one. A container shared by two siblings is
    // therefore written twice, and only a container nested inside itself fails.
    if (onPath(value)) return failHoldsItself(kind);
    // The root container stands at depth 0, so a chain of at most kMaxDepth nested containers is
    // written.
    if (depth + 1 > kMaxDepth) return failTooDeep();
    path_.push_back(value);
    const bool written = kind == Kind::Array ? writeArray(value, depth, out) : writeDictionary(value, depth, out);
    path_.pop_back();
    return written;
}

bool XMLPListWriter::writeLeaf(CFTypeRef value, Kind kind, unsigned depth, PListOutput& out) {
    // An unknown kind fails before any indent is written.
    if (kind == Kind::Other) return fail(kindProblem(value));
    writeIndent(depth, out);
    switch (kind) {
        case Kind::String: {
            out.put("<string>");
            if (const long bad = writeText(textOf(value), out); bad >= 0) {
                return fail(characterProblem("a string holds a character that XML cannot carry", bad));
            }
            out.put("</string>\n");
            return true;
        }
        case Kind::Boolean:
            out.put(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n");
            return true;
        case Kind::Number: {
            const auto number = static_cast<CFNumberRef>(value);
            char digits[64];
            char* end = digits;
            if (CFNumberIsFloatType(number)) {
                double real = 0;
                CFNumberGetValue(number, kCFNumberFloat64Type, &real);
                out.put("<real>");
                if (std::isnan(real)) {
                    out.put("nan");
                } else if (std::isinf(real)) {
                    out.put(real > 0 ? "+infinity" : "-infinity");
                } else {
                    // to_chars without a format writes the shortest text that reads back to the
                    // same double, so 0.1 becomes "0.1".
                    end = std::to_chars(digits, digits + sizeof digits, real).ptr;
                    out.put(std::string_view(digits, static_cast<size_t>(end - digits)));
                }
                out.put("</real>\n");
                return true;
            }
            const std::optional<IntegerBits> integer = integerBits(number);
            if (!integer) return fail("an integer " + outsideIntegerRange());
            // pastSigned marks a value above the signed range, which is written unsigned (2^63
            // gives "9223372036854775808"). Otherwise the bits are read as signed, so -1 gives
            // "-1".
            end = integer->pastSigned ? std::to_chars(digits, digits + sizeof digits, integer->bits).ptr
                                      : std::to_chars(digits, digits + sizeof digits,
                                                      static_cast<int64_t>(integer->bits)).ptr;
            out.put("<integer>");
            out.put(std::string_view(digits, static_cast<size_t>(end - digits)));
            out.put("</integer>\n");
            return true;
        }
        case Kind::Date: {
            const std::optional<DateText> text = dateText(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
            if (!text) return fail("a date lies outside the years 1 to 9999 that XML can write");
            out.put("<date>");
            out.put(std::string_view(text->data(), text->size()));
            out.put("</date>\n");
            return true;
        }
        case Kind::Data: {
            const auto data = static_cast<CFDataRef>(value);
            const auto count = static_cast<size_t>(CFDataGetLength(data));
            out.put("<data>\n");
            // Empty data writes no lines; the end tag comes next, on its own indented line.
            if (count > 0) writeBase64(CFDataGetBytePtr(data), count, depth, out);
            writeIndent(depth, out);
            out.put("</data>\n");
            return true;
        }
        case Kind::Array:
        case Kind::Dictionary:
        case Kind::Other: break;
    }
    return false;
}

bool XMLPListWriter::writeArray(CFTypeRef value, unsigned depth, PListOutput& out) {
    const auto* array = static_cast<const __CFArray*>(value);
    if (array->values.empty()) {
        out.put("<array/>\n");
        return true;
    }
    // When the array's retain callback is not one that retainsObjects accepts, every element goes
    // through lookableMember with its object check.
    const bool check = !retainsObjects(array->callbacks.retain);
    out.put("<array>\n");
    const std::vector<const void*>& values = array->values;
    for (size_t i = 0; i < values.size(); ++i) {
        // The elements lie anywhere in memory: the next ones are fetched
        // while this one is written.
        if (i + kAhead < values.size()) __builtin_prefetch(values[i + kAhead]);
        if (!writeMember(values[i], "an array element", depth + 1, out, check)) return false;
    }
    writeIndent(depth, out);
    out.put("</array>\n");
    return true;
}

bool XMLPListWriter::writeDictionary(CFTypeRef value, unsigned depth, PListOutput& out) {
    const DictionaryTable& table = static_cast<const __CFDictionary*>(value)->table;
    if (table.count() == 0) {
        out.put("<dict/>\n");
        return true;
    }
    const bool checkValues = !retainsObjects(table.valueCallBacks().retain);
    const size_t first = pairs_.size();
    // The dictionary's pairs are appended to the end of the shared pairs_, between first and end;
    // on failure problem_ holds the reason.
    if (!appendSortedPairs(static_cast<CFDictionaryRef>(value), pairs_, problem_)) return failPairs();
    const size_t end = pairs_.size();
    out.put("<dict>\n");
    // By index: the values written add their own pairs after these.
    for (size_t i = first; i < end; ++i) {
        if (i + kAhead < end) __builtin_prefetch(pairs_[i + kAhead].value);
        writeIndent(depth + 1, out);
        out.put("<key>");
        // Keys are escaped the same way as strings, and a unit that cannot be written fails with
        // failKey.
        if (const long bad = writeText(pairs_[i].keyText, out); bad >= 0) return failKey(bad);
        out.put("</key>\n");
        if (!writeMember(pairs_[i].value, "a dictionary value", depth + 1, out, checkValues)) return false;
    }
    // Nested dictionaries have already trimmed their own pairs by now, so pairs_ works as a stack;
    // after a failure the pairs stay until write() clears them.
    pairs_.resize(first);
    writeIndent(depth, out);
    out.put("</dict>\n");
    return true;
}

}  // namespace tv::plists
