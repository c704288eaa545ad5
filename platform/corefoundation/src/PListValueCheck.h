// The check a property-list writer makes of the whole value before it
// writes its first byte.
#pragma once

#include "Runtime.h"

#include <string>
#include <unordered_map>

namespace tv::plists {

// Whether a value can be written in a format: every object in it a string,
// number, boolean, date, data, array or dictionary; every dictionary key a
// string; every value of a collection an object; no container inside itself;
// containers nested at most kMaxDepth deep. For XML also: every string and
// key made of characters XML can carry (no control character other than
// tab, line feed and carriage return, no U+FFFE or U+FFFF, no unpaired
// surrogate), every date within the years XML dates can write.
//
// A container reached more than once is checked once.
class PListValueCheck {
public:
    enum class Format { XML, Binary };

    explicit PListValueCheck(Format format) noexcept : format_(format) {}

    // True when the value can be written; else false, with the reason in
    // `error`. The root must be an object (not NULL). Throws std::bad_alloc.
    bool check(CFTypeRef root, std::string& error);

private:
    bool visit(CFTypeRef value, unsigned depth);
    bool visitMember(const void* value, const char* what, unsigned depth);
    bool checkXMLString(CFTypeRef string, const char* what);
    bool fail(std::string reason);

    Format format_;
    // The containers seen: false while one is being checked (it lies on the
    // path from the root), true once it was checked whole.
    std::unordered_map<CFTypeRef, bool> containers_;
    std::string error_;
};

}  // namespace tv::plists
