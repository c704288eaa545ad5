// The table of object types: one row per type identifier, with what the
// runtime needs to know of the type.
//
// Adding a type:
//   1. Its identifier is reserved in the enumeration below (take the next
//      free one when it is not: identifiers never change and are never
//      reused).
//   2. Define its hooks in its own source file, in a namespace named after
//      the type, and declare them here beside the others.
//   3. Replace its `reserved(...)` row with the filled row. That row is what
//      puts the identifier in use: until then CFCopyTypeIDDescription knows
//      no such type and an object claiming it is not taken for an object.
// A row out of order or missing fails to compile (the check at the end).
#pragma once

#include <CoreFoundation/CFBase.h>

#include <cstddef>
#include <string>

namespace tv {

struct CFRuntimeBase;

// Type identifiers.
enum : CFTypeID {
    kNotATypeID = 0,
    kCFTypeTypeID = 1,
    kAllocatorTypeID = 2,
    kStringTypeID = 3,
    kBooleanTypeID = 4,
    kNullTypeID = 5,
    kNumberTypeID = 6,
    kBundleTypeID = 7,
    // Reserved for the types to come; not in use until their rows are filled.
    kLocaleTypeID = 8,
    kDateTypeID = 9,
    kDataTypeID = 10,
    kErrorTypeID = 11,
    kUUIDTypeID = 12,
    kArrayTypeID = 13,
    kDictionaryTypeID = 14,
    kURLTypeID = 15,
    kReadStreamTypeID = 16,
    kWriteStreamTypeID = 17,
    kTypeIDCount
};

// The per-type arrays of the runtime (such as the live-object counts of the
// tests) have room for this many identifiers.
constexpr CFTypeID kMaxTypeIDs = 64;
static_assert(kTypeIDCount <= kMaxTypeIDs);

// One row: what the runtime needs to know of a type.
struct TypeClass {
    CFTypeID typeID;
    // The type's name ("CFString"); nullptr while the identifier is reserved.
    const char* name;
    // Value equality of two objects of this type (identity when absent).
    bool (*equal)(const CFRuntimeBase* a, const CFRuntimeBase* b);
    // A hash consistent with `equal` (from the address when absent).
    CFHashCode (*hash)(const CFRuntimeBase* object);
    // The part of the debug description after the type name and address,
    // such as "{value = true}" (nothing when absent).
    std::u16string (*describe)(const CFRuntimeBase* object);
    // Frees an object whose last retain went away (not called for constants).
    void (*finalize)(CFRuntimeBase* object);
};

// The row of an identifier kept for a type still to come.
constexpr TypeClass reserved(CFTypeID typeID) {
    return TypeClass{typeID, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// Whether a table has exactly one row per identifier, in identifier order.
template <size_t N>
constexpr bool typeTableAgrees(const TypeClass (&rows)[N]) {
    if (N != kTypeIDCount) return false;
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].typeID != i) return false;
    }
    return true;
}

// The hooks of each type, defined beside the type.
namespace allocators {
std::u16string describe(const CFRuntimeBase* object);
}
// The four hooks of a value type that has them all.
#define TV_VALUE_TYPE_HOOKS(type)                                   \
    namespace type {                                                \
    bool equal(const CFRuntimeBase* a, const CFRuntimeBase* b);     \
    CFHashCode hash(const CFRuntimeBase* object);                   \
    std::u16string describe(const CFRuntimeBase* object);           \
    void finalize(CFRuntimeBase* object);                           \
    }
TV_VALUE_TYPE_HOOKS(strings)
namespace booleans {
std::u16string describe(const CFRuntimeBase* object);
}
TV_VALUE_TYPE_HOOKS(numbers)
namespace bundles {
std::u16string describe(const CFRuntimeBase* object);
void finalize(CFRuntimeBase* object);
}  // namespace bundles
TV_VALUE_TYPE_HOOKS(dates)
TV_VALUE_TYPE_HOOKS(arrays)
TV_VALUE_TYPE_HOOKS(dictionaries)
TV_VALUE_TYPE_HOOKS(data)
TV_VALUE_TYPE_HOOKS(errors)
TV_VALUE_TYPE_HOOKS(uuids)
TV_VALUE_TYPE_HOOKS(urls)
namespace locales {
std::u16string describe(const CFRuntimeBase* object);
}
namespace readStreams {
void finalize(CFRuntimeBase* object);
}
namespace writeStreams {
void finalize(CFRuntimeBase* object);
}
#undef TV_VALUE_TYPE_HOOKS

//                     identifier          name          equal           hash           describe               finalize
inline constexpr TypeClass kTypeTable[] = {
    {kNotATypeID,        "Not A Type",  nullptr,        nullptr,       nullptr,               nullptr},
    {kCFTypeTypeID,      "CFType",      nullptr,        nullptr,       nullptr,               nullptr},
    {kAllocatorTypeID,   "CFAllocator", nullptr,        nullptr,       allocators::describe,  nullptr},
    {kStringTypeID,      "CFString",    strings::equal, strings::hash, strings::describe,     strings::finalize},
    {kBooleanTypeID,     "CFBoolean",   nullptr,        nullptr,       booleans::describe,    nullptr},
    {kNullTypeID,        "CFNull",      nullptr,        nullptr,       nullptr,               nullptr},
    {kNumberTypeID,      "CFNumber",    numbers::equal, numbers::hash, numbers::describe,     numbers::finalize},
    {kBundleTypeID,      "CFBundle",    nullptr,        nullptr,       bundles::describe,     bundles::finalize},
    {kLocaleTypeID,      "CFLocale",    nullptr,        nullptr,       locales::describe,     nullptr},
    {kDateTypeID,        "CFDate",      dates::equal,   dates::hash,   dates::describe,       dates::finalize},
    {kDataTypeID,        "CFData",      data::equal,    data::hash,    data::describe,        data::finalize},
    {kErrorTypeID,       "CFError",     errors::equal,  errors::hash,  errors::describe,      errors::finalize},
    {kUUIDTypeID,        "CFUUID",      uuids::equal,   uuids::hash,   uuids::describe,       uuids::finalize},
    {kArrayTypeID,       "CFArray",     arrays::equal,  arrays::hash,  arrays::describe,      arrays::finalize},
    {kDictionaryTypeID,  "CFDictionary", dictionaries::equal, dictionaries::hash, dictionaries::describe, dictionaries::finalize},
    {kURLTypeID,         "CFURL",       urls::equal,    urls::hash,    urls::describe,        urls::finalize},
    {kReadStreamTypeID,  "CFReadStream", nullptr,       nullptr,       nullptr,               readStreams::finalize},
    {kWriteStreamTypeID, "CFWriteStream", nullptr,      nullptr,       nullptr,               writeStreams::finalize},
};
static_assert(typeTableAgrees(kTypeTable), "the type table needs one row per identifier, in identifier order");

// The row of a type identifier in use, or nullptr (reserved or unknown).
constexpr const TypeClass* typeClass(CFTypeID typeID) noexcept {
    if (typeID >= kTypeIDCount || kTypeTable[typeID].name == nullptr) return nullptr;
    return &kTypeTable[typeID];
}

}  // namespace tv
