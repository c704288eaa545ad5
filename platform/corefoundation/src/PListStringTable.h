// The immutable strings a property-list reader has made, by their text, so
// that equal strings share one object.
#pragma once

#include "Runtime.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tv::plists {

// Open addressing over the strings, each held with a retain of the table.
// The table never has more slots than the reader has made objects so far:
// once it would, strings not in it yet are made without being added. So its
// memory stays within one pointer per object read.
class PListStringTable {
public:
    PListStringTable() = default;
    ~PListStringTable();
    PListStringTable(const PListStringTable&) = delete;
    PListStringTable& operator=(const PListStringTable&) = delete;

    // The string of the text, owned by the caller: one made before, or a
    // new one. `objectsMade` is the number of objects the reader has made.
    // Throws std::bad_alloc.
    CFStringRef get(std::u16string_view text, size_t objectsMade);

private:
    static size_t hashOf(std::u16string_view text) noexcept;
    void grow();

    std::vector<CFStringRef> slots_;  // nullptr for a free slot; a power of two in size
    size_t count_ = 0;
};

}  // namespace tv::plists
