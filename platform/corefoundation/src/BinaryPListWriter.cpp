// The writer of binary property lists.
#include "BinaryPListWriter.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "Encodings.h"
#include "UnitBlocks.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace tv::plists {

namespace {

// Object markers: the type in the high four bits.
enum : unsigned {
    kFalse = 0x08,
    kTrue = 0x09,
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x33,
    kData = 0x4,
    kASCIIString = 0x5,
    kUTF16String = 0x6,
    kArray = 0xA,
    kDictionary = 0xD,
};

// The bytes (1, 2, 4 or 8) that hold the unsigned value.
unsigned widthOf(uint64_t value) noexcept {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

void putBigEndian(PListOutput& out, uint64_t value, unsigned width) {
    char* bytes = out.extend(width);
    for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// Each of `count` values as `width` bytes (1, 2, 4 or 8), most significant
// first, one after the other from `out` on.
void putBigEndianAll(char* out, const uint64_t* values, size_t count, unsigned width) noexcept {
    const auto each = [&]<unsigned kWidth>() {
        for (size_t i = 0; i < count; ++i, out += kWidth) {
            if constexpr (std::endian::native == std::endian::little) {
                const uint64_t big = __builtin_bswap64(values[i] << (8 * (8 - kWidth)));
                std::memcpy(out, &big, kWidth);
            } else {
                for (unsigned k = 0; k < kWidth; ++k) out[k] = static_cast<char>(values[i] >> (8 * (kWidth - 1 - k)));
            }
        }
    };
    switch (width) {
        case 1: return each.template operator()<1>();
        case 2: return each.template operator()<2>();
        case 4: return each.template operator()<4>();
        default: return each.template operator()<8>();
    }
}

// Whether every unit of the text is ASCII.
bool isASCII(std::u16string_view text) noexcept {
    size_t i = 0;
    for (; i + blocks::kUnits <= text.size(); i += blocks::kUnits) {
        if (!blocks::ascii(blocks::load(text.data() + i))) return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] >= 0x80) return false;
    }
    return true;
}

std::string_view bytesOf(CFTypeRef data) noexcept {
    const auto ref = static_cast<CFDataRef>(data);
    return std::string_view(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)),
                            static_cast<size_t>(CFDataGetLength(ref)));
}

size_t mix(uint64_t value) noexcept {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    return static_cast<size_t>(value);
}

}  // namespace

namespace {

constinit thread_local bool tKeptMemoryFreed = false;

}  // namespace

struct BinaryPListWriter::Memory {
    std::vector<Entry> objects;
    std::vector<uint64_t> refs;
    std::vector<Slot> slots;
    std::vector<KeyedValue> pairs;
    std::vector<uint64_t> offsets;
    std::vector<Entry> batches;

    ~Memory() { tKeptMemoryFreed = true; }
};

BinaryPListWriter::Memory* BinaryPListWriter::kept() noexcept {
    if (tKeptMemoryFreed) return nullptr;
    static thread_local Memory memory;
    return &memory;
}

void BinaryPListWriter::exchange(Memory& memory) noexcept {
    objects_.swap(memory.objects);
    refs_.swap(memory.refs);
    slots_.swap(memory.slots);
    pairs_.swap(memory.pairs);
    offsets_.swap(memory.offsets);
    batches_.swap(memory.batches);
}

BinaryPListWriter::BinaryPListWriter() noexcept {
    // Taken, not shared: a writer made while this one runs (by a stream
    // that writes a list of its own) starts with nothing.
    if (Memory* memory = kept()) exchange(*memory);
}

BinaryPListWriter::~BinaryPListWriter() {
    // Kept when within bounds and in proportion to this write: a slot table
    // grown for a value 32 times larger than this one (the table of a small
    // value has 64 slots) is given back with everything else, so that later
    // writes of small values start small again. What the memory kept held
    // meanwhile (a writer made while this one ran) is freed.
    const size_t slotsNeeded = 2 * std::max<size_t>(objects_.size(), 32);
    if (heldBytes() > kKeptMost || slots_.size() > 32 * slotsNeeded) return;
    if (Memory* memory = kept()) exchange(*memory);
}

size_t BinaryPListWriter::heldBytes() const noexcept {
    return objects_.capacity() * sizeof(Entry) + refs_.capacity() * sizeof(uint64_t) +
           slots_.capacity() * sizeof(Slot) + pairs_.capacity() * sizeof(KeyedValue) +
           offsets_.capacity() * sizeof(uint64_t) + batches_.capacity() * sizeof(Entry);
}

bool BinaryPListWriter::fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

// The failures of insert() are made out of line, their text built there:
// its frame, once per level of nesting, then holds no text of its own.

bool BinaryPListWriter::failHoldsItself(Kind kind) {
    return fail(holdsItselfProblem(kind));
}

bool BinaryPListWriter::failUnpaired(char16_t unit) {
    return fail(characterProblem("a string holds an unpaired surrogate", unit));
}

bool BinaryPListWriter::failTooMany() {
    return fail("the value holds too many objects");
}

bool BinaryPListWriter::failTooDeep() {
    return fail(nestedTooDeep());
}

void BinaryPListWriter::grow() {
    std::vector<Slot> larger(slots_.empty() ? 64 : 4 * slots_.size());
    const size_t mask = larger.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.index == kEmpty) continue;
        size_t i = objects_[slot.index].hash & mask;
        while (larger[i].index != kEmpty) i = (i + 1) & mask;
        larger[i] = slot;
    }
    slots_.swap(larger);
}

bool BinaryPListWriter::sameValue(const Entry& a, const Entry& b) const noexcept {
    if (a.object == b.object) return true;
    if (a.kind != b.kind || a.hash != b.hash) return false;
    switch (a.kind) {
        case Kind::String: {
            const std::u16string_view x = textOf(a.object), y = textOf(b.object);
            return x.size() == y.size() && std::memcmp(x.data(), y.data(), 2 * x.size()) == 0;
        }
        case Kind::Data: return bytesOf(a.object) == bytesOf(b.object);
        case Kind::Date: return a.bits == b.bits;
        case Kind::Number: return a.form == b.form && a.bits == b.bits;
        default: return false;  // booleans and containers: the same object only
    }
}

bool BinaryPListWriter::describe(const void* value, const char* what, bool checkObject, Entry& entry,
                                 std::string& problem) const {
    if (!lookableMember(value, checkObject)) return problem = memberProblem(value, what), false;

    entry = Entry{value, 0, {0}, kindOf(value), NumberForm::Integer64, true};
    switch (entry.kind) {
        case Kind::String: {
            const std::u16string_view text = textOf(value);
            entry.hash = hashMemory(text.data(), 2 * text.size());
            return true;
        }
        case Kind::Data: {
            const std::string_view bytes = bytesOf(value);
            entry.hash = hashMemory(bytes.data(), bytes.size());
            return true;
        }
        case Kind::Date:
            entry.bits = std::bit_cast<uint64_t>(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
            entry.hash = mix(entry.bits);
            return true;
        case Kind::Number: {
            const auto number = static_cast<CFNumberRef>(value);
            const CFNumberType type = CFNumberGetType(number);
            if (type == kCFNumberFloat32Type || type == kCFNumberFloat64Type) {
                entry.form = type == kCFNumberFloat32Type ? NumberForm::Real32 : NumberForm::Real64;
                double real = 0;
                CFNumberGetValue(number, kCFNumberFloat64Type, &real);
                entry.bits = std::bit_cast<uint64_t>(real);
            } else {
                const std::optional<IntegerBits> integer = integerBits(number);
                if (!integer) return problem = "an integer " + outsideIntegerRange(), false;
                entry.form = integer->pastSigned ? NumberForm::Unsigned64 : NumberForm::Integer64;
                entry.bits = integer->bits;
            }
            entry.hash = mix(entry.bits) + static_cast<size_t>(entry.form);
            return true;
        }
        case Kind::Boolean:
        case Kind::Array:
        case Kind::Dictionary: entry.hash = mix(reinterpret_cast<uintptr_t>(value)); return true;
        case Kind::Other:
            problem = kindProblem(value);
            return false;
    }
    return false;
}

uint64_t BinaryPListWriter::add(const void* value, const char* what, unsigned depth, bool checkObject) {
    Entry entry;
    std::string problem;
    if (!describe(value, what, checkObject, entry, problem)) return fail(std::move(problem)), kFailed;
    return insert(entry, depth);
}

template <class ValueAt>
bool BinaryPListWriter::addAll(size_t count, ValueAt&& valueAt, const char* what, unsigned depth, bool checkObject,
                               size_t firstRef) {
    // The children in batches: each one described first and the slot where
    // its lookup begins fetched, so that the lookups of a batch wait for
    // memory together rather than one after the other. The batch of each
    // depth lies in batches_ (by index: the children inserted grow it), so
    // that the frames of insert(), once per level of nesting, stay small.
    const size_t base = static_cast<size_t>(depth) * kBatch;
    if (batches_.size() < base + kBatch) batches_.resize(base + kBatch);
    for (size_t start = 0; start < count; start += kBatch) {
        const size_t size = std::min(kBatch, count - start);
        // (Moved by the children inserted below, not by their describing.)
        Entry* const batch = batches_.data() + base;
        size_t described = 0;
        for (; described < size; ++described) {
            // The values of the next batch are fetched while this one is.
            if (start + kBatch + described < count) __builtin_prefetch(valueAt(start + kBatch + described));
            Entry& entry = batch[described];
            if (!describe(valueAt(start + described), what, checkObject, entry, problem_)) break;
            if (!slots_.empty()) __builtin_prefetch(&slots_[entry.hash & (slots_.size() - 1)]);
        }
        // Those before one that cannot be written come first, so that the
        // reason given is that of the first value in the list's order.
        for (size_t i = 0; i < described; ++i) {
            const uint64_t child = insert(batches_[base + i], depth);
            if (child == kFailed) return false;
            refs_[firstRef + start + i] = child;
        }
        if (described < size) return fail(std::move(problem_));
    }
    return true;
}

uint64_t BinaryPListWriter::insert(Entry entry, unsigned depth) {
    const void* const value = entry.object;
    if (2 * (objects_.size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    const auto tag = static_cast<uint32_t>(entry.hash >> 32);
    size_t slot = entry.hash & mask;
    for (; slots_[slot].index != kEmpty; slot = (slot + 1) & mask) {
        if (slots_[slot].tag != tag) continue;
        const Entry& seen = objects_[slots_[slot].index];
        if (!sameValue(seen, entry)) continue;
        if (!seen.done) return failHoldsItself(entry.kind), kFailed;
        return slots_[slot].index;
    }
    if (entry.kind == Kind::String) {
        // Asked of each text once (an equal one met before was found above):
        // whether it is written as ASCII, and else whether it could be read
        // back, which the reader refuses for an unpaired surrogate.
        const std::u16string_view text = textOf(value);
        entry.bits = isASCII(text);
        if (const size_t at = entry.bits ? text.size() : encodings::firstUnpaired(text); at != text.size()) {
            return failUnpaired(text[at]), kFailed;
        }
    }
    if (objects_.size() >= kEmpty) return failTooMany(), kFailed;
    const auto index = static_cast<uint32_t>(objects_.size());
    slots_[slot] = Slot{index, tag};
    if (entry.kind != Kind::Array && entry.kind != Kind::Dictionary) {
        objects_.push_back(entry);
        return index;
    }

    if (depth + 1 > kMaxDepth) return failTooDeep(), kFailed;
    entry.done = false;
    entry.firstRef = refs_.size();
    objects_.push_back(entry);
    const size_t first = entry.firstRef;

    if (entry.kind == Kind::Array) {
        const auto* array = static_cast<const __CFArray*>(value);
        const std::vector<const void*>& values = array->values;
        const bool check = !retainsObjects(array->callbacks.retain);
        refs_.resize(first + values.size());
        if (!addAll(values.size(), [&](size_t i) { return values[i]; }, "an array element", depth + 1, check, first)) {
            return kFailed;
        }
    } else {
        const DictionaryTable& table = static_cast<const __CFDictionary*>(value)->table;
        const bool checkValues = !retainsObjects(table.valueCallBacks().retain);
        const size_t firstPair = pairs_.size();
        if (!appendSortedPairs(static_cast<CFDictionaryRef>(value), pairs_, problem_)) {
            return fail(std::move(problem_)), kFailed;
        }
        const size_t count = pairs_.size() - firstPair;
        refs_.resize(first + 2 * count);
        // By index: the values gathered add their own pairs after these.
        if (!addAll(count, [&](size_t i) { return pairs_[firstPair + i].key; }, "a dictionary key", depth + 1, false,
                    first) ||
            !addAll(count, [&](size_t i) { return pairs_[firstPair + i].value; }, "a dictionary value", depth + 1,
                    checkValues, first + count)) {
            return kFailed;
        }
        pairs_.resize(firstPair);
    }
    objects_[index].done = true;
    return index;
}

bool BinaryPListWriter::prepare(CFTypeRef root, std::string& error) {
    objects_.clear();
    refs_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
    pairs_.clear();
    error_.clear();
    if (add(root, "the property list", 0, true) == kFailed) {
        error = std::move(error_);
        return false;
    }
    refSize_ = widthOf(objects_.size() - 1);
    return true;
}

void BinaryPListWriter::writeCount(PListOutput& out, unsigned type, uint64_t count) {
    if (count < 15) {
        out.put(static_cast<char>((type << 4) | count));
        return;
    }
    out.put(static_cast<char>((type << 4) | 0xF));
    const unsigned width = widthOf(count);
    out.put(static_cast<char>((kInteger << 4) | std::countr_zero(width)));
    putBigEndian(out, count, width);
}

void BinaryPListWriter::writeObject(const Entry& entry, PListOutput& out) const {
    const CFTypeRef object = entry.object;
    switch (entry.kind) {
        case Kind::Boolean:
            out.put(static_cast<char>(CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? kTrue : kFalse));
            return;
        case Kind::Number:
            switch (entry.form) {
                case NumberForm::Integer64: {
                    // Negative values take 8 bytes: only those are signed.
                    const unsigned width = static_cast<int64_t>(entry.bits) < 0 ? 8 : widthOf(entry.bits);
                    out.put(static_cast<char>((kInteger << 4) | std::countr_zero(width)));
                    putBigEndian(out, entry.bits, width);
                    return;
                }
                case NumberForm::Unsigned64:
                    // Past the signed 8 bytes: 16 bytes, signed, the high half 0.
                    out.put(static_cast<char>((kInteger << 4) | 4));
                    putBigEndian(out, 0, 8);
                    putBigEndian(out, entry.bits, 8);
                    return;
                case NumberForm::Real32: {
                    const auto value = static_cast<float>(std::bit_cast<double>(entry.bits));
                    out.put(static_cast<char>((kReal << 4) | 2));
                    putBigEndian(out, std::bit_cast<uint32_t>(value), 4);
                    return;
                }
                case NumberForm::Real64:
                    out.put(static_cast<char>((kReal << 4) | 3));
                    putBigEndian(out, entry.bits, 8);
                    return;
            }
            return;
        case Kind::Date:
            out.put(static_cast<char>(kDate));
            putBigEndian(out, entry.bits, 8);
            return;
        case Kind::Data: {
            const std::string_view bytes = bytesOf(object);
            writeCount(out, kData, bytes.size());
            out.put(bytes);
            return;
        }
        case Kind::String: {
            const std::u16string_view text = textOf(object);
            if (entry.bits) {  // ASCII
                writeCount(out, kASCIIString, text.size());
                char* bytes = out.extend(text.size());
                size_t i = 0;
                for (; i + blocks::kUnits <= text.size(); i += blocks::kUnits) {
                    blocks::narrow(blocks::load(text.data() + i), bytes + i);
                }
                for (; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
            } else {
                writeCount(out, kUTF16String, text.size());
                char* bytes = out.extend(2 * text.size());
                for (char16_t c : text) {
                    *bytes++ = static_cast<char>(c >> 8);
                    *bytes++ = static_cast<char>(c & 0xFF);
                }
            }
            return;
        }
        case Kind::Array:
        case Kind::Dictionary: {
            const size_t count = entry.kind == Kind::Array ? static_cast<const __CFArray*>(object)->values.size()
                                                           : static_cast<const __CFDictionary*>(object)->table.count();
            const size_t refs = entry.kind == Kind::Array ? count : 2 * count;
            writeCount(out, entry.kind == Kind::Array ? kArray : kDictionary, count);
            putBigEndianAll(out.extend(refs * refSize_), refs_.data() + entry.firstRef, refs, refSize_);
            return;
        }
        case Kind::Other:
            return;
    }
}

void BinaryPListWriter::write(PListOutput& out) {
    const uint64_t start = out.count();
    out.put("bplist00");
    offsets_.clear();
    offsets_.reserve(objects_.size());
    for (const Entry& entry : objects_) {
        offsets_.push_back(out.count() - start);
        writeObject(entry, out);
    }
    const uint64_t tableOffset = out.count() - start;
    const unsigned offsetSize = widthOf(offsets_.back());
    putBigEndianAll(out.extend(offsets_.size() * offsetSize), offsets_.data(), offsets_.size(), offsetSize);

    // The trailer: six unused bytes, the two sizes, the number of objects,
    // the index of the root and where the offset table begins.
    out.put(std::string_view("\0\0\0\0\0\0", 6));
    out.put(static_cast<char>(offsetSize));
    out.put(static_cast<char>(refSize_));
    putBigEndian(out, objects_.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, tableOffset, 8);
}

}  // namespace tv::plists
