// The check of a value before it is written as a property list.
#include "XMLPListCheck.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "PListDates.h"
#include "PListValues.h"
#include "StringImpl.h"
#include "UnitBlocks.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tv::plists {

namespace {

// The first character of the text XML cannot carry, or -1.
long firstBadXMLCharacter(std::u16string_view text) noexcept {
    // The scan works over whole blocks of eight units and falls back to one unit at a time only in
    // a block that holds something other than plain characters.
    const size_t n = text.size();
    // The last block of a text of a block or more is looked at first, so
    // that the units after the last whole block need no look of their own.
    const bool plainEnd = n >= blocks::kUnits && blocks::xmlPlain(blocks::load(text.data() + n - blocks::kUnits));
    const size_t blocksEnd = plainEnd ? n - blocks::kUnits : n;
    size_t i = 0;
    while (i < blocksEnd) {
        if (i + blocks::kUnits <= n && blocks::xmlPlain(blocks::load(text.data() + i))) {
            i += blocks::kUnits;
            continue;
        }
        // Unit by unit to the end of the block (a pair may reach past it).
        for (const size_t end = std::min(n, i + blocks::kUnits); i < end; ++i) {
            const char16_t c = text[i];
            // One comparison accepts everything from U+0020 up to the surrogates: for c = 0x41 the
            // difference 0x21 is below 0xD7E0, while a control unit such as 0x09 wraps to 0xFFE9
            // and goes on to the checks below.
            if (static_cast<char16_t>(c - 0x20) < 0xD800 - 0x20) continue;
            if (c < 0x20) {
                if (c != u'\t' && c != u'\n' && c != u'\r') return c;
            } else if (c >= 0xD800 && c <= 0xDBFF) {
                // A high surrogate is accepted only when a low surrogate follows; the pair is then
                // stepped over, which may carry the index one past the block.
                if (i + 1 == n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return c;
                ++i;
            } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
                return c;
            }
        }
    }
    return -1;
}

}  // namespace

bool XMLPListCheck::check(CFTypeRef root, std::string& error) {
    // The table starts at 64 slots, a power of two, so that masking a hash picks a slot.
    containers_.assign(64, Seen{});
    seenCount_ = 0;
    error_.clear();
    const bool ok = visitMember(root, "the property list", 0, true);
    containers_.clear();
    // On success `error` is left as it was.
    if (!ok) error = std::move(error_);
    return ok;
}

XMLPListCheck::Seen& XMLPListCheck::slotOf(CFTypeRef container) noexcept {
    const size_t mask = containers_.size() - 1;
    // The address, shifted right by four and multiplied by a fixed constant, is masked to the slot
    // count; a taken slot that holds another container sends the probe on to the next slot,
    // wrapping at the end.
    size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(container) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
    while (containers_[i].container && containers_[i].container != container) i = (i + 1) & mask;
    return containers_[i];
}

void XMLPListCheck::grow() {
    std::vector<Seen> old(containers_.size() * 2);
    old.swap(containers_);
    // Each occupied slot is placed anew in the doubled table, its done flag carried along.
    for (const Seen& seen : old) {
        if (seen.container) slotOf(seen.container) = seen;
    }
}

bool XMLPListCheck::fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

// checkObject is false for members of a collection that retains them as objects, since those are
// known to be objects.
bool XMLPListCheck::visitMember(const void* value, const char* what, unsigned depth, bool checkObject) {
    if (!value) return fail(std::string(what) + " is NULL");
    if (checkObject && !isObject(value)) return fail(std::string(what) + " is not an object");
    return visit(value, depth);
}

bool XMLPListCheck::checkXMLString(CFTypeRef string, const char* what) {
    // The first bad character is reported as "U+" and at least four hexadecimal digits, for
    // example U+001F or U+FFFE.
    const long bad = firstBadXMLCharacter(*stringText(string, "CFPropertyListWrite"));
    if (bad < 0) return true;
    char code[24];
    std::snprintf(code, sizeof code, "U+%04lX", bad);
    return fail(std::string(what) + " holds a character that XML cannot carry (" + code + ")");
}

bool XMLPListCheck::visit(CFTypeRef value, unsigned depth) {
    const Kind kind = kindOf(value);
    switch (kind) {
        case Kind::String:
            return checkXMLString(value, "a string");
        case Kind::Number: {
            const auto number = static_cast<CFNumberRef>(value);
            // A number that is not a float is refused when integerBits yields nothing for it.
            if (!CFNumberIsFloatType(number) && !integerBits(number)) return fail("an integer " + outsideIntegerRange());
            return true;
        }
        case Kind::Boolean:
        case Kind::Data:
            return true;
        case Kind::Date:
            if (!dateText(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)))) {
                return fail("a date lies outside the years 1 to 9999 that XML can write");
            }
            return true;
        case Kind::Other:
            return fail(std::string("property lists cannot hold objects of type ") + typeName(value));
        case Kind::Array:
        case Kind::Dictionary:
            break;
    }

    // The table is grown before an insert would leave it more than half full: with 64 slots and 32
    // seen, 2 × 33 = 66 > 64 doubles it to 128.
    if (2 * (seenCount_ + 1) > containers_.size()) grow();
    Seen& seen = slotOf(value);
    // A container already finished was reached through another path and is not checked again. One
    // still unfinished lies on the current path, so reaching it again is a cycle.
    if (seen.container) {
        if (seen.done) return true;
        return fail(kind == Kind::Array ? "an array holds itself" : "a dictionary holds itself");
    }
    seen.container = value;
    ++seenCount_;
    // The container is recorded before the depth test, so the walk stops at the first level past
    // kMaxDepth.
    if (depth + 1 > kMaxDepth) {
        return fail(nestedTooDeep());
    }

    bool ok = true;
    if (kind == Kind::Array) {
        const auto* array = static_cast<const __CFArray*>(value);
        // The retain callback shows whether the elements are held as objects or must each be
        // looked up.
        const bool check = !retainsObjects(array->callbacks.retain);
        for (const void* element : array->values) {
            if (!visitMember(element, "an array element", depth + 1, check)) return false;
        }
    } else {
        const DictionaryTable& table = static_cast<const __CFDictionary*>(value)->table;
        const bool checkKeys = !retainsObjects(table.keyCallBacks().retain);
        const bool checkValues = !retainsObjects(table.valueCallBacks().retain);
        table.forEach([&](const void* key, const void* element) {
            // forEach cannot be stopped early, so after the first failure the remaining pairs are
            // skipped, which keeps the first reason.
            if (!ok) return;
            if (std::string problem = keyProblem(key, checkKeys); !problem.empty()) {
                ok = fail(std::move(problem));
            } else if (!checkXMLString(key, "a dictionary key")) {
                ok = false;
            } else {
                ok = visitMember(element, "a dictionary value", depth + 1, checkValues);
            }
        });
        if (!ok) return false;
    }
    // Looked up again: the table may have grown meanwhile.
    slotOf(value).done = true;
    return true;
}

}  // namespace tv::plists
