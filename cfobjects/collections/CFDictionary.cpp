/*
 * Wraps a platform dictionary: it can copy another dictionary or build one from parallel key and
 * value wrapper lists, answers key and value queries, and converts the pairs to a framework
 * dictionary or variant. Each query first checks that both this wrapper and its argument hold
 * references (Usable); otherwise it answers as for a missing key. The list constructor gets the
 * key and value callback structures from the Carbon bundle through DefaultCallbacks, keeps each
 * address in a function-local static, and refuses to build without them. The conversion to
 * DictionaryCaseSensitive enumerates Keys and looks up each one through Value.
 */
#include "cfobjects/collections/CFDictionary.h"

#include <optional>

#include "cfobjects/collections/CFMutableDictionary.h"
#include "cfobjects/collections/DictionaryCaseSensitive.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/core/Carbon.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/OutOfBoundsException.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

namespace {

CFDictionaryRef DictionaryRef(CFTypeRef ref) {
    return static_cast<CFDictionaryRef>(ref);
}

// Whether the wrapper has a reference to hand to the platform.
bool Usable(const std::shared_ptr<CFType>& wrapper) {
    // Both a nil wrapper and a wrapper without a reference count as unusable.
    return wrapper && wrapper->HoldsReference();
}

// The callbacks at a cached address; a missing symbol makes no dictionary,
// since one made without callbacks would neither retain nor release.
template <class CallBacks>
const CallBacks* Required(const CallBacks* address) {
    // A nil address from the cache raises on every call, so no dictionary is ever created with
    // null callbacks.
    if (!address) throw fw::NilObjectException("The platform's standard dictionary callbacks were not found.");
    return address;
}

}  // namespace

std::uint64_t CFDictionary::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFDictionary::Event_VariantValue() const {
    return fw::Variant(Operator_ConvertDictionaryCaseSensitive());
}

std::shared_ptr<NativeSubclass::DictionaryCaseSensitive> CFDictionary::AsDictionary() const {
    return Operator_ConvertDictionaryCaseSensitive();
}

void CFDictionary::Constructor(const std::shared_ptr<CFDictionary>& source) {
    // A nil or empty source leaves this wrapper holding nothing, without raising.
    if (!Usable(source)) return;
    // The copy shares the source's keys and values and returns a reference the caller owns, which
    // HasOwnership(true) adopts.
    CFDictionaryRef copy = ::CFDictionaryCreateCopy(nullptr, DictionaryRef(source->Operator_Convert()));
    // Naming CFType::Constructor binds the call directly to the base overload that takes a
    // reference, without virtual dispatch.
    CFType::Constructor(CFTypeRef(copy), HasOwnership(true));
}

void CFDictionary::Constructor(const WrapperList& keys, const WrapperList& values) {
    if (!keys || !values) throw fw::NilObjectException("A list of keys or values is nil.");
    // Lengths are compared before the callbacks are looked up: 3 keys with 2 values raise
    // OutOfBoundsException.
    if (keys->size() != values->size())
        throw fw::OutOfBoundsException("The key and value arrays must be of the same size.");

    static ClassCache<const CFDictionaryKeyCallBacks*> keyCallBacks;
    static ClassCache<const CFDictionaryValueCallBacks*> valueCallBacks;
    // The cache holds whatever address the lookup produced; Required checks it after each Get.
    const CFDictionaryKeyCallBacks* keyAddress = Required(keyCallBacks.Get([] {
        return static_cast<const CFDictionaryKeyCallBacks*>(DefaultCallbacks("kCFTypeDictionaryKeyCallBacks"));
    }));
    const CFDictionaryValueCallBacks* valueAddress = Required(valueCallBacks.Get([] {
        return static_cast<const CFDictionaryValueCallBacks*>(DefaultCallbacks("kCFTypeDictionaryValueCallBacks"));
    }));

    // These are raw borrowed references; the dictionary's callbacks take the retains inside
    // CFDictionaryCreate.
    std::vector<const void*> keyRefs, valueRefs;
    keyRefs.reserve(keys->size());
    valueRefs.reserve(values->size());
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const std::shared_ptr<CFType>& key = (*keys)[i];
        const std::shared_ptr<CFType>& value = (*values)[i];
        // A bad pair at any position aborts before CFDictionaryCreate, so no partial dictionary is
        // made.
        if (!Usable(key) || !Usable(value)) throw fw::NilObjectException("A key or value is nil.");
        keyRefs.push_back(key->Operator_Convert());
        valueRefs.push_back(value->Operator_Convert());
    }
    CFDictionaryRef dictionary = ::CFDictionaryCreate(nullptr, keyRefs.data(), valueRefs.data(),
                                                      static_cast<CFIndex>(keyRefs.size()), keyAddress, valueAddress);
    CFType::Constructor(CFTypeRef(dictionary), HasOwnership(true));
}

bool CFDictionary::HasKey(const std::shared_ptr<CFType>& key) const {
    if (!HoldsReference() || !Usable(key)) return false;
    // The platform's Boolean is turned into bool by comparing it with 0.
    return ::CFDictionaryContainsKey(DictionaryRef(Operator_Convert()), key->Operator_Convert()) != 0;
}

bool CFDictionary::HasValue(const std::shared_ptr<CFType>& value) const {
    if (!HoldsReference() || !Usable(value)) return false;
    return ::CFDictionaryContainsValue(DictionaryRef(Operator_Convert()), value->Operator_Convert()) != 0;
}

CFDictionary::WrapperList CFDictionary::Keys() const {
    auto wrappers = std::make_shared<std::vector<std::shared_ptr<CFType>>>();
    const std::int64_t count = Count();
    // This check also covers a wrapper without a reference, since its Count is 0, so the
    // dictionary passed below is never null.
    if (count <= 0) return wrappers;
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    ::CFDictionaryGetKeysAndValues(DictionaryRef(Operator_Convert()), keys.data(), nullptr);
    wrappers->reserve(keys.size());
    // HasOwnership(false) because each key belongs to the dictionary; the wrapper is told it does
    // not adopt a reference.
    for (const void* key : keys) wrappers->push_back(NewObject(key, HasOwnership(false), 0));
    return wrappers;
}

std::shared_ptr<CFType> CFDictionary::Lookup(const std::shared_ptr<CFType>& key,
                                             const std::shared_ptr<CFType>& defaultValue) const {
    // The caller's default is returned unchanged, even when it is nil.
    if (!HoldsReference() || !Usable(key)) return defaultValue;
    const void* value = nullptr;
    if (!::CFDictionaryGetValueIfPresent(DictionaryRef(Operator_Convert()), key->Operator_Convert(), &value))
        return defaultValue;
    return NewObject(value, HasOwnership(false), 0);
}

std::shared_ptr<NativeSubclass::DictionaryCaseSensitive> CFDictionary::Operator_ConvertDictionaryCaseSensitive()
    const {
    // The encoding optional is left empty.
    auto dictionary = NativeSubclass::DictionaryCaseSensitive::New(std::optional<fw::TextEncoding>());
    const WrapperList keys = Keys();
    for (const std::shared_ptr<CFType>& key : *keys) {
        // Each key is looked up again through Value; a nil result becomes an empty Variant instead
        // of dropping the key.
        const std::shared_ptr<CFType> value = Value(key);
        dictionary->SetValue(key->VariantValue(), value ? value->VariantValue() : fw::Variant());
    }
    return dictionary;
}

std::shared_ptr<CFType> CFDictionary::Value(const std::shared_ptr<CFType>& key) const {
    return Lookup(key, nullptr);
}

std::int64_t CFDictionary::Count() const {
    if (!HoldsReference()) return 0;
    return ::CFDictionaryGetCount(DictionaryRef(Operator_Convert()));
}

std::uint64_t CFDictionary::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFDictionaryGetTypeID(); });
}

std::shared_ptr<CFDictionary> CFDictionary::CreateFromDictionary(const std::shared_ptr<fw::Dictionary>& dictionary) {
    // The result is created before the nil check, so for a nil input it is discarded and nil is
    // returned.
    const auto result = New<CFMutableDictionary>();
    if (!dictionary) return nullptr;
    const std::vector<fw::Variant> keys = dictionary->Keys();
    const std::vector<fw::Variant> values = dictionary->Values();
    // Keys and values are paired by index, and the loop stops at the shorter of the two lists.
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
        result->Value(CoreFoundation::CFTypeFromVariant(keys[i]), CoreFoundation::CFTypeFromVariant(values[i]));
    return result;
}

const void* CFDictionary::DefaultCallbacks(const fw::Text& symbolName) {
    // A new bundle wrapper is fetched on every call; callers cache the resulting address instead.
    const std::shared_ptr<CFBundle> carbon = Carbon::Bundle();
    if (!carbon) throw fw::NilObjectException("The Carbon bundle was not found.");
    // The result is nil when the symbol is absent, which Required in the list constructor turns
    // into an exception.
    return carbon->DataPointerNotRetained(symbolName);
}

std::shared_ptr<CFDictionary> CFDictionary::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    // Mutability 0 asks for an immutable read, which CheckedCast then narrows to a dictionary
    // wrapper.
    return fw::CheckedCast<CFDictionary>(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFDictionary> CFDictionary::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFDictionary>(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
