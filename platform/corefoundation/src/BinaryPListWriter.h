// The writer of binary property lists ("bplist00").
#pragma once

#include "PListOutput.h"
#include "Runtime.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tv::plists {

// Writes a value as a binary property list: the header, every object once,
// the table of their offsets and the trailer. Equal strings, numbers,
// dates and data are written once, and so is a container reached more than
// once; dictionary keys are written in the order of their UTF-16 code
// units, so equal values give equal bytes.
class BinaryPListWriter {
public:
    // The value must have passed PListValueCheck for the binary format.
    // Throws std::bad_alloc.
    void write(CFTypeRef root, PListOutput& out);

private:
    struct Entry {
        CFTypeRef object;
        size_t firstRef;  // containers: where their references begin in refs_
    };
    struct LeafHash {
        size_t operator()(CFTypeRef leaf) const noexcept;
    };
    struct LeafEqual {
        bool operator()(CFTypeRef a, CFTypeRef b) const noexcept;
    };

    // The index of the object, added with everything in it when new.
    uint64_t add(CFTypeRef object);
    void writeObject(const Entry& entry, PListOutput& out) const;
    void writeCount(PListOutput& out, unsigned type, uint64_t count) const;
    void writeRef(PListOutput& out, uint64_t index) const;

    std::vector<Entry> objects_;
    std::vector<uint64_t> refs_;
    std::unordered_map<CFTypeRef, uint64_t, LeafHash, LeafEqual> leaves_;
    std::unordered_map<CFTypeRef, uint64_t> containers_;
    unsigned refSize_ = 1;
};

}  // namespace tv::plists
