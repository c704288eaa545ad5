// The reader of binary property lists.
#include "BinaryPListReader.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "Retained.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFString.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace tv::plists {

namespace {

constexpr size_t kHeaderSize = 8;
// The trailer fields read are byte 6, the offset size, and byte 7, the reference size; then the
// big-endian 8-byte object count, root index and offset-table start sit at bytes 8, 16 and 24.
constexpr size_t kTrailerSize = 32;

// Marks the slot of an object being decoded.
const char kBusyMark = 0;
// Its address belongs to no object; a slot holds it while that object decodes, so a reference back
// into it fails as a cycle instead of recursing without end.
const CFTypeRef kBusy = &kBusyMark;

// What building objects costs against the budget: a share per object, per
// reference it holds and per byte of its contents.
constexpr uint64_t kObjectCost = 32;
// So an array's element costs 8 and a dictionary's pair 16, besides 32 for the container itself.
constexpr uint64_t kReferenceCost = 8;

std::string at(size_t offset) {
    return " at offset " + std::to_string(offset);
}

}  // namespace

BinaryPListReader::BinaryPListReader(const uint8_t* bytes, size_t size, Mutabilities mutabilities) noexcept
    : bytes_(bytes), size_(size), mutabilities_(mutabilities) {}

BinaryPListReader::~BinaryPListReader() {
    releaseAll();
}

// Pending values go first, then each cached slot except the busy mark; every slot ends NULL, so
// the destructor's call after read releases nothing again.
void BinaryPListReader::releaseAll() noexcept {
    releasePending();
    for (CFTypeRef& slot : slots_) {
        if (slot && slot != kBusy) release(slot);
        slot = nullptr;
    }
}

// Only the first reason is kept, the one recorded nearest the fault. It is always false, so
// callers can return it directly.
bool BinaryPListReader::fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

// The failures below are made out of line, their text built there: the
// frame of object(), once per level of nesting, holds no text of its own.

bool BinaryPListReader::fail(const char* reason) {
    return fail(std::string(reason));
}

bool BinaryPListReader::failAt(const char* reason, size_t offset) {
    return fail(reason + at(offset));
}

bool BinaryPListReader::failObject(const char* before, uint64_t index, const char* after) {
    return fail(before + std::to_string(index) + after);
}

bool BinaryPListReader::failTooDeep() {
    return fail(nestedTooDeep());
}

bool BinaryPListReader::failOutside(uint64_t index, uint64_t offset) {
    return fail("object " + std::to_string(index) + " lies outside the object area (offset " +
                std::to_string(offset) + ")");
}

bool BinaryPListReader::failReference(uint64_t index, size_t offset) {
    return fail("a reference to object " + std::to_string(index) + " of " + std::to_string(objectCount_) +
                at(offset));
}

// Running out ends the read with a failure, which bounds what is built when one object is copied
// or made anew for each of many references.
bool BinaryPListReader::spend(uint64_t cost) {
    if (cost <= budget_) {
        budget_ -= cost;
        return true;
    }
    return fail("its objects, made anew for each reference, would grow far beyond the size of the list");
}

// The caller must have checked that at + width lies within the list. E.g. width 2 over bytes 01
// 2C: the eight bytes, swapped on little-endian hosts, hold 0x012C in their top 16 bits, and
// shifting right by 48 leaves 300.
uint64_t BinaryPListReader::bigEndian(size_t at, unsigned width) const noexcept {
    // (A width of 1 to 8.) Eight bytes read at once where eight lie within
    // the list, as they do for all but the trailer's last fields.
    if (size_ - at >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes_ + at, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return word >> (64 - 8 * width);
    }
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | bytes_[at + i];
    return value;
}

// Reads the trailer, then the root through object(), which caches decoded objects in slots_. On
// failure it gives NULL and sets error; on success error is left as it was.
CFPropertyListRef BinaryPListReader::read(std::string& error) {
    error_.clear();
    CFTypeRef root = nullptr;
    if (readTrailer()) {
        // Never exhausted in reading every object once (see kObjectCost).
        budget_ = 32 * static_cast<uint64_t>(size_) + (uint64_t(1) << 20);
        slots_.assign(objectCount_, nullptr);
        bool owned = false;
        root = object(top_, 0, false, owned);
        // The root is owned only when made anew for this one reference; otherwise it belongs to
        // its slot, which releaseAll is about to release, so it is retained for the caller.
        if (root && !owned) retain(root);
    }
    // Runs on success and on failure alike, so no slot or pending value outlives the call.
    releaseAll();
    if (!root) error = "Corrupt binary property list: " + error_;
    return root;
}

bool BinaryPListReader::readTrailer() {
    // The least that can pass: 8 header bytes, one object byte, one offset byte and the 32-byte
    // trailer, 42 in all.
    if (size_ < kHeaderSize + 1 + 1 + kTrailerSize) return fail("it is too short to hold a trailer");
    const size_t trailer = size_ - kTrailerSize;
    offsetSize_ = bytes_[trailer + 6];
    refSize_ = bytes_[trailer + 7];
    objectCount_ = bigEndian(trailer + 8, 8);
    top_ = bigEndian(trailer + 16, 8);
    const uint64_t tableOffset = bigEndian(trailer + 24, 8);

    if (offsetSize_ < 1 || offsetSize_ > 8) {
        return fail("the size of its offsets (" + std::to_string(offsetSize_) + ") is not 1 to 8 bytes");
    }
    if (refSize_ < 1 || refSize_ > 8) {
        return fail("the size of its object references (" + std::to_string(refSize_) + ") is not 1 to 8 bytes");
    }
    if (objectCount_ == 0) return fail("it holds no objects");
    if (top_ >= objectCount_) {
        return fail("its root object (" + std::to_string(top_) + ") is not one of its " +
                    std::to_string(objectCount_) + " objects");
    }
    if (tableOffset <= kHeaderSize || tableOffset >= trailer) {
        return fail("its offset table (at " + std::to_string(tableOffset) + ") lies outside the data");
    }
    // Divided rather than multiplied so nothing overflows: e.g. 10 bytes between table and trailer
    // with 2-byte offsets hold at most 5 offsets.
    if (objectCount_ > (trailer - tableOffset) / offsetSize_) {
        return fail("its offset table of " + std::to_string(objectCount_) +
                    " offsets does not fit between its start and the trailer");
    }
    end_ = static_cast<size_t>(tableOffset);
    return true;
}

bool BinaryPListReader::offsetOf(uint64_t index, size_t& offset) {
    const uint64_t value = bigEndian(end_ + static_cast<size_t>(index) * offsetSize_, offsetSize_);
    if (value < kHeaderSize || value >= end_) return failOutside(index, value);
    offset = static_cast<size_t>(value);
    return true;
}

// The caller must have checked that the reference bytes lie before end_, as decode's count check
// does.
bool BinaryPListReader::readRef(size_t at, uint64_t& index) {
    index = bigEndian(at, refSize_);
    if (index >= objectCount_) return failReference(index, at);
    return true;
}

// A low nibble below 0xF is the count itself; 0xF means an integer object follows, marker 0x1n
// with 2^n bytes: e.g. 0x11 then 01 2C gives 300 and moves pos past three bytes.
bool BinaryPListReader::readCount(size_t& pos, unsigned info, uint64_t& count) {
    if (info != 0xF) {
        count = info;
        return true;
    }
    if (!within(pos, 1)) return failAt("a count runs past the object area", pos);
    const uint8_t marker = bytes_[pos];
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return failAt("a count is not an integer of 1 to 8 bytes", pos);
    const unsigned width = 1u << (marker & 0xF);
    if (!within(pos + 1, width)) return failAt("a count runs past the object area", pos);
    count = bigEndian(pos + 1, width);
    // Counts above INT64_MAX are refused because they later become signed CFIndex values; narrower
    // widths cannot reach that value.
    if (width == 8 && count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return failAt("a count is negative", pos);
    }
    pos += 1 + width;
    return true;
}

// owned tells the caller whether the result carries a retain of its own, for a fresh container or
// a mutable copy, or belongs to the slot. A reference reached while its own object decodes fails.
CFTypeRef BinaryPListReader::object(uint64_t index, unsigned depth, bool isKey, bool& owned) {
    owned = false;
    CFTypeRef& slot = slots_[index];  // slots_ never grows while reading
    if (slot == kBusy) return failObject("object ", index, " holds itself"), nullptr;
    // A cached object is shared by every further reference, except that keys still go through the
    // string check and strings and data are copied below when leaves are read as mutable.
    if (slot && !isKey && !mutabilities_.leaves) return slot;

    Kind kind;
    if (slot) {
        kind = kindOf(slot);
    } else {
        size_t offset = 0;
        if (!offsetOf(index, offset)) return nullptr;
        // The kind here comes from the high nibble alone, for the key check and for what is
        // cached; decode still checks the whole marker.
        static constexpr Kind kByMarker[16] = {Kind::Boolean, Kind::Number, Kind::Number, Kind::Date,
                                               Kind::Data,    Kind::String, Kind::String, Kind::Other,
                                               Kind::Other,   Kind::Other,  Kind::Array,  Kind::Other,
                                               Kind::Other,   Kind::Dictionary, Kind::Other, Kind::Other};
        kind = kByMarker[bytes_[offset] >> 4];
        if (isKey && kind != Kind::String) {
            return failObject("a dictionary key (object ", index, ") is not a string"), nullptr;
        }
        slot = kBusy;
        Retained made(decode(offset, depth));
        slot = nullptr;
        if (!made) return nullptr;
        // Containers read as mutable are made anew for each reference.
        if (mutabilities_.containers && (kind == Kind::Array || kind == Kind::Dictionary)) {
            owned = true;
            return made.detach();
        }
        slot = made.detach();
    }

    if (isKey) {
        if (kind != Kind::String) {
            return failObject("a dictionary key (object ", index, ") is not a string"), nullptr;
        }
        return slot;
    }
    // Each reference to a string or data read as mutable gets its own mutable copy, charged to the
    // budget; a string costs two per UTF-16 unit, e.g. 32 + 20 for ten units.
    if (mutabilities_.leaves && (kind == Kind::String || kind == Kind::Data)) {
        const uint64_t length = kind == Kind::String
                                    ? 2 * static_cast<uint64_t>(CFStringGetLength(static_cast<CFStringRef>(slot)))
                                    : static_cast<uint64_t>(CFDataGetLength(static_cast<CFDataRef>(slot)));
        if (!spend(kObjectCost + length)) return nullptr;
        owned = true;
        return mutableCopy(slot);
    }
    return slot;
}

// Marker types 0xA and 0xD are containers; every other type goes to decodeLeaf, which neither
// recurses nor checks depth.
inline CFTypeRef BinaryPListReader::decode(size_t pos, unsigned depth) {
    const uint8_t marker = bytes_[pos];
    const unsigned type = marker >> 4;
    if (type != 0xA && type != 0xD) return decodeLeaf(pos);
    const size_t start = pos++;
    // Each container level adds one, so nesting beyond kMaxDepth fails instead of deepening the
    // recursion.
    if (depth + 1 > kMaxDepth) return failTooDeep(), nullptr;
    uint64_t count = 0;
    if (!readCount(pos, marker & 0xF, count)) return nullptr;
    // Bounds count by the references that fit before end_, before anything is reserved: e.g. 20
    // bytes with 2-byte references fit 10, so an array may claim 10 and a dictionary 5 pairs.
    const uint64_t refs = (end_ - pos) / refSize_;
    if (count > (type == 0xA ? refs : refs / 2)) {
        return failAt("the references of a container run past the object area", start), nullptr;
    }
    return type == 0xA ? decodeArray(pos, count, depth + 1) : decodeDictionary(pos, count, depth + 1);
}

CFTypeRef BinaryPListReader::decodeLeaf(size_t pos) {
    const uint8_t marker = bytes_[pos];
    const unsigned type = marker >> 4, info = marker & 0xF;
    const size_t start = pos++;
    switch (type) {
        case 0x0:
            // The booleans are the shared constants, retained like any newly made object, since
            // the slot or the caller releases what decode gives.
            if (marker == 0x08) return retain(kCFBooleanFalse);
            if (marker == 0x09) return retain(kCFBooleanTrue);
            if (marker == 0x00) return fail("a null object cannot stand in a property list" + at(start)), nullptr;
            break;
        case 0x1: {
            if (info > 4) break;
            const unsigned width = 1u << info;
            if (!within(pos, width)) return fail("an integer runs past the object area" + at(start)), nullptr;
            IntegerBits value;
            if (width == 16) {
                // Kept when it is a signed or an unsigned 64-bit integer.
                const uint64_t high = bigEndian(pos, 8), low = bigEndian(pos + 8, 8);
                const bool negative = static_cast<int64_t>(low) < 0;
                // E.g. a high half of all ones with low 0xFFFFFFFFFFFFFFFF is -1 and kept; a zero
                // high half with the low top bit set is above INT64_MAX and flagged unsigned;
                // anything else fails.
                if (high != 0 && !(high == ~uint64_t(0) && negative)) {
                    return fail("an integer " + outsideIntegerRange() + at(start)), nullptr;
                }
                value = {low, high == 0 && negative};
            } else {
                // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
                value = {bigEndian(pos, width), false};
            }
            if (!spend(kObjectCost)) return nullptr;
            return numberFromInteger(value);
        }
        case 0x2: {
            if (info != 2 && info != 3) break;
            const unsigned width = 1u << info;
            if (!within(pos, width)) return fail("a real number runs past the object area" + at(start)), nullptr;
            if (!spend(kObjectCost)) return nullptr;
            CFNumberRef number;
            if (width == 4) {
                const float value = std::bit_cast<float>(static_cast<uint32_t>(bigEndian(pos, 4)));
                number = CFNumberCreate(nullptr, kCFNumberFloat32Type, &value);
            } else {
                const double value = std::bit_cast<double>(bigEndian(pos, 8));
                number = CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
            }
            // A NULL result is taken for lack of memory and thrown, so it is not reported as
            // corruption.
            if (!number) throw std::bad_alloc();
            return number;
        }
        case 0x3: {
            if (marker != 0x33) break;
            if (!within(pos, 8)) return fail("a date runs past the object area" + at(start)), nullptr;
            if (!spend(kObjectCost)) return nullptr;
            CFDateRef date = CFDateCreate(nullptr, std::bit_cast<double>(bigEndian(pos, 8)));
            if (!date) throw std::bad_alloc();
            return date;
        }
        case 0x4: {
            uint64_t count = 0;
            if (!readCount(pos, info, count)) return nullptr;
            if (!within(pos, count)) return fail("data runs past the object area" + at(start)), nullptr;
            if (!spend(kObjectCost + count)) return nullptr;
            CFDataRef data = CFDataCreate(nullptr, bytes_ + pos, static_cast<CFIndex>(count));
            if (!data) throw std::bad_alloc();
            return data;
        }
        case 0x5:
        case 0x6: {
            uint64_t count = 0;
            if (!readCount(pos, info, count)) return nullptr;
            const unsigned unit = type == 0x5 ? 1 : 2;
            // Divided so count times unit cannot overflow; the count is in bytes for ASCII and in
            // 16-bit units for UTF-16.
            if (count > (end_ - pos) / unit) return fail("a string runs past the object area" + at(start)), nullptr;
            if (!spend(kObjectCost + 2 * count)) return nullptr;
            CFStringRef string = tv::stringFromBytes(unit == 1 ? kCFStringEncodingASCII : kCFStringEncodingUTF16BE,
                                                     bytes_ + pos, unit * count, false);
            // stringFromBytes gives NULL for bytes that do not decode; the reason is recorded and
            // the NULL returned.
            if (!string) {
                fail(unit == 1 ? "an ASCII string holds a byte above 0x7F" + at(start)
                               : "a UTF-16 string holds an unpaired surrogate" + at(start));
            }
            return string;
        }
        case 0x8:
            return fail("keyed-archive UIDs cannot stand in a property list" + at(start)), nullptr;
        case 0xC:
            return fail("sets cannot stand in a property list" + at(start)), nullptr;
        default:
            break;
    }
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", marker);
    // E.g. marker 0x70 at offset 12 gives "unknown object marker 0x70 at offset 12"; invalid low
    // nibbles of known types end here too.
    return fail(std::string("unknown object marker ") + code + at(start)), nullptr;
}

void BinaryPListReader::makeRoomFor(uint64_t count) {
    // Doubled at least, so that each level of a deep nesting does not
    // move all of it.
    const size_t needed = pending_.size() + static_cast<size_t>(count);
    if (needed > pending_.capacity()) pending_.reserve(std::max(needed, 2 * pending_.capacity()));
}

// Elements go on the shared pending_ stack from first on; nested containers push above them and
// erase their own, so on return only this array's elements lie past first. On failure they stay
// there for releasePending.
inline CFTypeRef BinaryPListReader::decodeArray(size_t pos, uint64_t count, unsigned depth) {
    if (!spend(kObjectCost + kReferenceCost * count)) return nullptr;
    const size_t first = pending_.size();
    makeRoomFor(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t index = 0;
        if (!readRef(pos + i * refSize_, index)) return nullptr;
        bool owned = false;
        const CFTypeRef element = object(index, depth, false, owned);
        if (!element) return nullptr;
        pending_.push_back({element, owned});
    }
    return makeArray(first);
}

inline CFTypeRef BinaryPListReader::decodeDictionary(size_t pos, uint64_t count, unsigned depth) {
    if (!spend(kObjectCost + 2 * kReferenceCost * count)) return nullptr;
    const size_t first = pending_.size();
    makeRoomFor(2 * count);
    const size_t values = pos + count * refSize_;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t keyIndex = 0, valueIndex = 0;
        if (!readRef(pos + i * refSize_, keyIndex) || !readRef(values + i * refSize_, valueIndex)) return nullptr;
        bool ownedKey = false, ownedValue = false;
        const CFTypeRef key = object(keyIndex, depth, true, ownedKey);
        if (!key) return nullptr;
        pending_.push_back({key, false});  // keys are never made anew
        const CFTypeRef value = object(valueIndex, depth, false, ownedValue);
        if (!value) return nullptr;
        pending_.push_back({value, ownedValue});
    }
    return makeDictionary(first);
}

// The builder retains each element; giveUp then drops the reader's own retain on elements made
// anew, so the array holds their only retain.
CFTypeRef BinaryPListReader::makeArray(size_t first) {
    ArrayBuilder builder;
    const size_t end = pending_.size();
    builder.reserve(end - first);
    for (size_t i = first; i < end; ++i) {
        Pending& element = pending_[i];
        builder.append(element.value);
        // If append throws partway, the elements not yet given up stay owned in pending_ for
        // releasePending; those already given up are not released twice.
        giveUp(element);
    }
    pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(first), pending_.end());
    return builder.create(mutabilities_.containers ? Mutability::Mutable : Mutability::Immutable);
}

CFTypeRef BinaryPListReader::makeDictionary(size_t first) {
    DictionaryBuilder builder;
    const size_t end = pending_.size();
    builder.reserve((end - first) / 2);
    for (size_t i = first; i < end; i += 2) {
        // Keys and values alternate from first; keys are never owned, so only the value can need
        // giving up.
        Pending& value = pending_[i + 1];
        builder.set(pending_[i].value, value.value);
        giveUp(value);
    }
    pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(first), pending_.end());
    return builder.create(mutabilities_.containers ? Mutability::Mutable : Mutability::Immutable);
}

// owned is cleared so a later releasePending does not release the value again.
void BinaryPListReader::giveUp(Pending& pending) noexcept {
    if (!pending.owned) return;
    release(pending.value);
    pending.owned = false;
}

// After a failure this holds the collected elements of every unfinished container at each level of
// nesting.
void BinaryPListReader::releasePending() noexcept {
    for (Pending& pending : pending_) giveUp(pending);
    pending_.clear();
}

}  // namespace tv::plists
