// The writer of binary property lists.
#include "BinaryPListWriter.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "PListValues.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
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

// What a number is written as: an integer, or a 4- or 8-byte real.
enum class NumberForm { Integer, Real32, Real64 };

NumberForm formOf(CFNumberRef number) noexcept {
    switch (CFNumberGetType(number)) {
        case kCFNumberFloat32Type: return NumberForm::Real32;
        case kCFNumberFloat64Type: return NumberForm::Real64;
        default: return NumberForm::Integer;
    }
}

// The bits that say which number it is within its form.
uint64_t numberBits(CFNumberRef number, NumberForm form) noexcept {
    if (form == NumberForm::Integer) {
        int64_t value = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &value);
        return static_cast<uint64_t>(value);
    }
    double value = 0;
    CFNumberGetValue(number, kCFNumberFloat64Type, &value);
    return std::bit_cast<uint64_t>(value);
}

std::u16string_view textOf(CFTypeRef string) noexcept {
    return *stringText(string, "CFPropertyListWrite");
}

std::string_view bytesOf(CFTypeRef data) noexcept {
    const auto ref = static_cast<CFDataRef>(data);
    return std::string_view(reinterpret_cast<const char*>(CFDataGetBytePtr(ref)),
                            static_cast<size_t>(CFDataGetLength(ref)));
}

uint64_t dateBits(CFTypeRef date) noexcept {
    return std::bit_cast<uint64_t>(CFDateGetAbsoluteTime(static_cast<CFDateRef>(date)));
}

}  // namespace

size_t BinaryPListWriter::LeafHash::operator()(CFTypeRef leaf) const noexcept {
    switch (kindOf(leaf)) {
        case Kind::String: return std::hash<std::u16string_view>()(textOf(leaf));
        case Kind::Data: return std::hash<std::string_view>()(bytesOf(leaf));
        case Kind::Date: return std::hash<uint64_t>()(dateBits(leaf)) ^ 0x5bd1e995;
        case Kind::Number: {
            const auto number = static_cast<CFNumberRef>(leaf);
            const NumberForm form = formOf(number);
            return std::hash<uint64_t>()(numberBits(number, form)) + static_cast<size_t>(form);
        }
        default: return std::hash<CFTypeRef>()(leaf);
    }
}

bool BinaryPListWriter::LeafEqual::operator()(CFTypeRef a, CFTypeRef b) const noexcept {
    if (a == b) return true;
    const Kind kind = kindOf(a);
    if (kind != kindOf(b)) return false;
    switch (kind) {
        case Kind::String: return textOf(a) == textOf(b);
        case Kind::Data: return bytesOf(a) == bytesOf(b);
        case Kind::Date: return dateBits(a) == dateBits(b);
        case Kind::Number: {
            const auto na = static_cast<CFNumberRef>(a), nb = static_cast<CFNumberRef>(b);
            const NumberForm form = formOf(na);
            return form == formOf(nb) && numberBits(na, form) == numberBits(nb, form);
        }
        default: return false;
    }
}

uint64_t BinaryPListWriter::add(CFTypeRef object) {
    const Kind kind = kindOf(object);
    if (kind != Kind::Array && kind != Kind::Dictionary) {
        const auto [it, added] = leaves_.try_emplace(object, objects_.size());
        if (added) objects_.push_back(Entry{object, 0});
        return it->second;
    }
    const auto [it, added] = containers_.try_emplace(object, objects_.size());
    if (!added) return it->second;
    const uint64_t index = objects_.size();
    const size_t first = refs_.size();
    objects_.push_back(Entry{object, first});

    if (kind == Kind::Array) {
        const std::vector<const void*>& values = static_cast<const __CFArray*>(object)->values;
        refs_.resize(first + values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const uint64_t child = add(values[i]);
            refs_[first + i] = child;
        }
        return index;
    }

    const DictionaryTable& table = static_cast<const __CFDictionary*>(object)->table;
    std::vector<std::pair<const void*, const void*>> pairs;
    pairs.reserve(table.count());
    table.forEach([&](const void* key, const void* value) { pairs.emplace_back(key, value); });
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return textOf(a.first) < textOf(b.first); });
    const size_t count = pairs.size();
    refs_.resize(first + 2 * count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t key = add(pairs[i].first);
        refs_[first + i] = key;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint64_t value = add(pairs[i].second);
        refs_[first + count + i] = value;
    }
    return index;
}

void BinaryPListWriter::writeCount(PListOutput& out, unsigned type, uint64_t count) const {
    if (count < 15) {
        out.put(static_cast<char>((type << 4) | count));
        return;
    }
    out.put(static_cast<char>((type << 4) | 0xF));
    const unsigned width = widthOf(count);
    out.put(static_cast<char>((kInteger << 4) | std::countr_zero(width)));
    putBigEndian(out, count, width);
}

void BinaryPListWriter::writeRef(PListOutput& out, uint64_t index) const {
    putBigEndian(out, index, refSize_);
}

void BinaryPListWriter::writeObject(const Entry& entry, PListOutput& out) const {
    const CFTypeRef object = entry.object;
    switch (kindOf(object)) {
        case Kind::Boolean:
            out.put(static_cast<char>(CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? kTrue : kFalse));
            return;
        case Kind::Number: {
            const auto number = static_cast<CFNumberRef>(object);
            switch (formOf(number)) {
                case NumberForm::Integer: {
                    const uint64_t bits = numberBits(number, NumberForm::Integer);
                    // Negative values take 8 bytes: only those are signed.
                    const unsigned width = static_cast<int64_t>(bits) < 0 ? 8 : widthOf(bits);
                    out.put(static_cast<char>((kInteger << 4) | std::countr_zero(width)));
                    putBigEndian(out, bits, width);
                    return;
                }
                case NumberForm::Real32: {
                    float value = 0;
                    CFNumberGetValue(number, kCFNumberFloat32Type, &value);
                    out.put(static_cast<char>((kReal << 4) | 2));
                    putBigEndian(out, std::bit_cast<uint32_t>(value), 4);
                    return;
                }
                case NumberForm::Real64:
                    out.put(static_cast<char>((kReal << 4) | 3));
                    putBigEndian(out, numberBits(number, NumberForm::Real64), 8);
                    return;
            }
            return;
        }
        case Kind::Date:
            out.put(static_cast<char>(kDate));
            putBigEndian(out, dateBits(object), 8);
            return;
        case Kind::Data: {
            const std::string_view bytes = bytesOf(object);
            writeCount(out, kData, bytes.size());
            out.put(bytes);
            return;
        }
        case Kind::String: {
            const std::u16string_view text = textOf(object);
            const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
            if (ascii) {
                writeCount(out, kASCIIString, text.size());
                char* bytes = out.extend(text.size());
                for (char16_t c : text) *bytes++ = static_cast<char>(c);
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
        case Kind::Array: {
            const size_t count = static_cast<const __CFArray*>(object)->values.size();
            writeCount(out, kArray, count);
            for (size_t i = 0; i < count; ++i) writeRef(out, refs_[entry.firstRef + i]);
            return;
        }
        case Kind::Dictionary: {
            const size_t count = static_cast<const __CFDictionary*>(object)->table.count();
            writeCount(out, kDictionary, count);
            for (size_t i = 0; i < 2 * count; ++i) writeRef(out, refs_[entry.firstRef + i]);
            return;
        }
        case Kind::Other:
            return;
    }
}

void BinaryPListWriter::write(CFTypeRef root, PListOutput& out) {
    objects_.clear();
    refs_.clear();
    leaves_.clear();
    containers_.clear();
    add(root);
    refSize_ = widthOf(objects_.size() - 1);

    const uint64_t start = out.count();
    out.put("bplist00");
    std::vector<uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const Entry& entry : objects_) {
        offsets.push_back(out.count() - start);
        writeObject(entry, out);
    }
    const uint64_t tableOffset = out.count() - start;
    const unsigned offsetSize = widthOf(offsets.back());
    for (uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);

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
