// The check the XML property-list writer makes of the whole value before it
// writes its first byte.
#pragma once

#include "Runtime.h"

#include <string>
#include <vector>

namespace tv::plists {

// Whether a value can be written as an XML property list: every object in
// it a string, number, boolean, date, data, array or dictionary; every
// dictionary key a string; every value of a collection an object; no
// container inside itself; containers nested at most kMaxDepth deep; every
// string and key made of characters XML can carry (no control character
// other than tab, line feed and carriage return, no U+FFFE or U+FFFF, no
// unpaired surrogate); every integer within -2^63 to 2^64 - 1; every date
// within the years XML dates can write. (The binary writer makes the same
// checks but those of strings and dates as it gathers the objects it
// writes.)
//
// A container reached more than once is checked once. The values of a
// collection that retains them as objects are known to be objects; those of
// any other collection are looked up among the objects.
class XMLPListCheck {
public:

    // True when the value can be written; else false, with the reason in
    // `error`. The root must be an object (not NULL). Throws std::bad_alloc.
    bool check(CFTypeRef root, std::string& error);

private:
    bool visit(CFTypeRef value, unsigned depth);
    bool visitMember(const void* value, const char* what, unsigned depth, bool checkObject);
    bool checkXMLString(CFTypeRef string, const char* what);
    bool fail(std::string reason);

    // The containers seen: not done while one is being checked (it lies on
    // the path from the root), done once it was checked whole. Open
    // addressing over a power-of-two number of slots, at most half full.
    struct Seen {
        CFTypeRef container = nullptr;
        bool done = false;
    };
    // The slot of the container: its own, or the empty one where it belongs.
    Seen& slotOf(CFTypeRef container) noexcept;
    void grow();
    std::vector<Seen> containers_;
    size_t seenCount_ = 0;
    std::string error_;
};

}  // namespace tv::plists
