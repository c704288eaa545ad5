// The writer of XML property lists.
#pragma once

#include "PListOutput.h"
#include "PListValues.h"
#include "Runtime.h"

#include <string>
#include <string_view>
#include <vector>

namespace tv::plists {

// Writes a value as an XML property list: the XML declaration, the
// document type and the <plist version="1.0"> element holding the value,
// one element a line, indented by tabs. Text is escaped; numbers are written
// without the C library (and so without its locale), reals in the shortest
// form that reads back as the same number; dictionary keys are written in
// the order of their UTF-16 code units. So the same value always gives the
// same bytes.
//
// The value is checked as it is written, in one pass over it: every object
// in it a string, number, boolean, date, data, array or dictionary; every
// dictionary key a string; every value of a collection an object (those of
// a collection that retains its values as objects are known to be; the
// others are looked up among the objects); no container inside itself;
// containers nested at most kMaxDepth deep; every string and key made of
// characters XML can carry (no control character other than tab, line feed
// and carriage return, no U+FFFE or U+FFFF, no unpaired surrogate); every
// integer within -2^63 to 2^64 - 1; every date within the years XML dates
// can write. The output holds the bytes until the whole value is written,
// so that a value refused halfway hands nothing on.
class XMLPListWriter {
public:
    // True when the value was written to `out`; else false with the reason
    // in `error`, and `out` hands nothing on. The root must be an object
    // (not NULL). Throws std::bad_alloc.
    bool write(CFTypeRef root, PListOutput& out, std::string& error);

private:
    bool writeMember(const void* value, const char* what, unsigned depth, PListOutput& out, bool checkObject);
    bool writeValue(CFTypeRef value, unsigned depth, PListOutput& out);
    // writeValue() of what is not a container, out of line: its frame is
    // not one of those of the containers around it.
    [[gnu::noinline]] bool writeLeaf(CFTypeRef value, Kind kind, unsigned depth, PListOutput& out);
    bool writeArray(CFTypeRef array, unsigned depth, PListOutput& out);
    bool writeDictionary(CFTypeRef dictionary, unsigned depth, PListOutput& out);
    // Whether the container lies on the path from the root to the value
    // being written.
    bool onPath(CFTypeRef container) const noexcept;
    // Writes the text escaped; the first character XML cannot carry
    // (nothing is written then), or -1.
    static long writeText(std::u16string_view text, PListOutput& out);
    bool fail(std::string reason);
    [[gnu::noinline]] bool failMember(const void* value, const char* what);
    [[gnu::noinline]] bool failHoldsItself(Kind kind);
    [[gnu::noinline]] bool failTooDeep();
    [[gnu::noinline]] bool failKey(long unit);
    // Fails with problem_.
    [[gnu::noinline]] bool failPairs();

    // The containers from the root to the value being written.
    std::vector<CFTypeRef> path_;
    // The keys and values of the dictionaries being written, those of each
    // nested one after those of the one around it: one allocation for all.
    std::vector<KeyedValue> pairs_;
    // Why the keys of a dictionary cannot be written.
    std::string problem_;
    std::string error_;
};

}  // namespace tv::plists
