// The writer of binary property lists.
#include "BinaryPListWriter.h"

#include "ArrayImpl.h"
#include "DictionaryImpl.h"
#include "Encodings.h"
#include "StringImpl.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFNumber.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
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

std::u16string_view textOf(CFTypeRef string) noexcept {
    return reinterpret_cast<const __CFString*>(string)->text;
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

bool BinaryPListWriter::fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

void BinaryPListWriter::grow() {
    std::vector<uint32_t> larger(slots_.empty() ? 1024 : 2 * slots_.size(), kEmpty);
    const size_t mask = larger.size() - 1;
    for (uint32_t index : slots_) {
        if (index == kEmpty) continue;
        size_t i = objects_[index].hash & mask;
        while (larger[i] != kEmpty) i = (i + 1) & mask;
        larger[i] = index;
    }
    slots_.swap(larger);
}

bool BinaryPListWriter::sameValue(const Entry& a, const Entry& b) const noexcept {
    if (a.object == b.object) return true;
    if (a.kind != b.kind || a.hash != b.hash) return false;
    switch (a.kind) {
        case Kind::String: return textOf(a.object) == textOf(b.object);
        case Kind::Data: return bytesOf(a.object) == bytesOf(b.object);
        case Kind::Date: return a.bits == b.bits;
        case Kind::Number: return a.form == b.form && a.bits == b.bits;
        default: return false;  // booleans and containers: the same object only
    }
}

uint64_t BinaryPListWriter::add(const void* value, const char* what, unsigned depth, bool checkObject) {
    if (!value) return fail(std::string(what) + " is NULL"), kFailed;
    if (checkObject && !isObject(value)) return fail(std::string(what) + " is not an object"), kFailed;

    Entry entry{value, kindOf(value), NumberForm::Integer64, true, 0, 0, 0};
    switch (entry.kind) {
        case Kind::String: {
            const std::u16string_view text = textOf(value);
            // The reader refuses what could not be read back as text.
            if (const size_t at = encodings::firstUnpaired(text); at != text.size()) {
                char code[24];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(text[at]));
                return fail(std::string("a string holds an unpaired surrogate (") + code + ")"), kFailed;
            }
            entry.hash = std::hash<std::u16string_view>()(text);
            break;
        }
        case Kind::Data: entry.hash = std::hash<std::string_view>()(bytesOf(value)); break;
        case Kind::Date:
            entry.bits = std::bit_cast<uint64_t>(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)));
            entry.hash = mix(entry.bits);
            break;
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
                if (!integer) return fail("an integer " + outsideIntegerRange()), kFailed;
                entry.form = integer->pastSigned ? NumberForm::Unsigned64 : NumberForm::Integer64;
                entry.bits = integer->bits;
            }
            entry.hash = mix(entry.bits) + static_cast<size_t>(entry.form);
            break;
        }
        case Kind::Boolean:
        case Kind::Array:
        case Kind::Dictionary: entry.hash = mix(reinterpret_cast<uintptr_t>(value)); break;
        case Kind::Other:
            return fail(std::string("property lists cannot hold objects of type ") + typeName(value)), kFailed;
    }

    if (2 * (objects_.size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t slot = entry.hash & mask;
    for (; slots_[slot] != kEmpty; slot = (slot + 1) & mask) {
        const Entry& seen = objects_[slots_[slot]];
        if (!sameValue(seen, entry)) continue;
        if (!seen.done) {
            return fail(entry.kind == Kind::Array ? "an array holds itself" : "a dictionary holds itself"), kFailed;
        }
        return slots_[slot];
    }
    if (objects_.size() >= kEmpty) return fail("the value holds too many objects"), kFailed;
    const auto index = static_cast<uint32_t>(objects_.size());
    slots_[slot] = index;
    if (entry.kind != Kind::Array && entry.kind != Kind::Dictionary) {
        objects_.push_back(entry);
        return index;
    }

    if (depth + 1 > kMaxDepth) {
        return fail(nestedTooDeep()), kFailed;
    }
    entry.done = false;
    entry.firstRef = refs_.size();
    objects_.push_back(entry);
    const size_t first = entry.firstRef;

    if (entry.kind == Kind::Array) {
        const auto* array = static_cast<const __CFArray*>(value);
        const std::vector<const void*>& values = array->values;
        const bool check = !retainsObjects(array->callbacks.retain);
        refs_.resize(first + values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const uint64_t child = add(values[i], "an array element", depth + 1, check);
            if (child == kFailed) return kFailed;
            refs_[first + i] = child;
        }
    } else {
        const DictionaryTable& table = static_cast<const __CFDictionary*>(value)->table;
        const bool checkKeys = !retainsObjects(table.keyCallBacks().retain);
        const bool checkValues = !retainsObjects(table.valueCallBacks().retain);
        std::vector<std::tuple<std::u16string_view, const void*, const void*>> pairs;
        pairs.reserve(table.count());
        bool ok = true;
        table.forEach([&](const void* key, const void* element) {
            if (!ok) return;
            if (std::string problem = keyProblem(key, checkKeys); !problem.empty()) {
                ok = fail(std::move(problem));
            } else {
                pairs.emplace_back(textOf(key), key, element);
            }
        });
        if (!ok) return kFailed;
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        const size_t count = pairs.size();
        refs_.resize(first + 2 * count);
        for (size_t i = 0; i < count; ++i) {
            const uint64_t key = add(std::get<1>(pairs[i]), "a dictionary key", depth + 1, false);
            if (key == kFailed) return kFailed;
            refs_[first + i] = key;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint64_t element = add(std::get<2>(pairs[i]), "a dictionary value", depth + 1, checkValues);
            if (element == kFailed) return kFailed;
            refs_[first + count + i] = element;
        }
    }
    objects_[index].done = true;
    return index;
}

bool BinaryPListWriter::prepare(CFTypeRef root, std::string& error) {
    objects_.clear();
    refs_.clear();
    slots_.clear();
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
        case Kind::Array:
        case Kind::Dictionary: {
            const size_t count = entry.kind == Kind::Array ? static_cast<const __CFArray*>(object)->values.size()
                                                           : static_cast<const __CFDictionary*>(object)->table.count();
            const size_t refs = entry.kind == Kind::Array ? count : 2 * count;
            writeCount(out, entry.kind == Kind::Array ? kArray : kDictionary, count);
            char* bytes = out.extend(refs * refSize_);
            for (size_t i = 0; i < refs; ++i) {
                const uint64_t ref = refs_[entry.firstRef + i];
                for (unsigned k = 0; k < refSize_; ++k) *bytes++ = static_cast<char>(ref >> (8 * (refSize_ - 1 - k)));
            }
            return;
        }
        case Kind::Other:
            return;
    }
}

void BinaryPListWriter::write(PListOutput& out) const {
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
    char* table = out.extend(offsets.size() * offsetSize);
    for (uint64_t offset : offsets) {
        for (unsigned k = 0; k < offsetSize; ++k) *table++ = static_cast<char>(offset >> (8 * (offsetSize - 1 - k)));
    }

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
