// The strings a property-list reader has made.
#include "PListStringTable.h"

#include "StringImpl.h"


namespace tv::plists {

namespace {

// The first slot count, a power of two, as every later size is: grow() doubles it, so `size - 1`
// works as a mask over the hash.
constexpr size_t kFirstSize = 64;

std::u16string_view textOf(CFStringRef string) noexcept {
    return reinterpret_cast<const __CFString*>(string)->text;
}

}  // namespace

PListStringTable::~PListStringTable() {
    // Gives back the retain that get() took when it entered each string, so strings the table
    // shared with callers outlive it only through the callers' own references.
    for (CFStringRef string : slots_) release(string);
}

size_t PListStringTable::hashOf(std::u16string_view text) noexcept {
    // Hashes the raw UTF-16 bytes: three code units hash as six bytes.
    return hashMemory(text.data(), text.size() * sizeof(char16_t));
}

void PListStringTable::grow() {
    // Doubles the slots (64, 128, 256, ...) and places each string again, since a new mask puts it
    // in another slot.
    std::vector<CFStringRef> larger(slots_.empty() ? kFirstSize : 2 * slots_.size(), nullptr);
    const size_t mask = larger.size() - 1;
    for (CFStringRef string : slots_) {
        if (!string) continue;
        size_t i = hashOf(textOf(string)) & mask;
        while (larger[i]) i = (i + 1) & mask;
        larger[i] = string;
    }
    slots_.swap(larger);
}

CFStringRef PListStringTable::get(std::u16string_view text, size_t objectsMade) {
    const size_t hash = hashOf(text);
    if (!slots_.empty()) {
        const size_t mask = slots_.size() - 1;
        // Linear probing ends at the first free slot; as the table is kept at most half full, one
        // always exists.
        for (size_t i = hash & mask; slots_[i]; i = (i + 1) & mask) {
            if (textOf(slots_[i]) == text) return static_cast<CFStringRef>(retain(slots_[i]));
        }
    }
    // At most half full, and no more slots than objects made.
    if (2 * (count_ + 1) > slots_.size()) {
        const size_t next = slots_.empty() ? kFirstSize : 2 * slots_.size();
        // Growing would pass one slot per object made, so the string is made for the caller alone
        // and never entered.
        if (next > objectsMade) return createString(text);
        grow();
    }
    CFStringRef string = createString(text);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i]) i = (i + 1) & mask;
    // The table's own retain; the reference from createString() goes to the caller.
    slots_[i] = static_cast<CFStringRef>(retain(string));
    ++count_;
    return string;
}

}  // namespace tv::plists
