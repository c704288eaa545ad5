/*
 * Wraps a platform mutable dictionary. The constructors create the platform object with
 * CFDictionaryCreateMutable or CFDictionaryCreateMutableCopy and hand it to CFType::Constructor,
 * which owns it. The mutators check HoldsReference, turn the held const reference into a mutable
 * one and call the platform's mutation functions. Framework dictionaries are copied in by
 * converting each key and value through CoreFoundation::CFTypeFromVariant and storing the pair
 * with Value. The property-list factories pass mutability 2 to the CFType readers and cast the
 * result.
 */
#include "cfobjects/collections/CFMutableDictionary.h"

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

namespace {

// Operator_Convert yields a const CFTypeRef, but the mutation functions need a non-const
// dictionary pointer, so the const is cast away.
CFMutableDictionaryRef MutableDictionaryRef(CFTypeRef ref) {
    return static_cast<CFMutableDictionaryRef>(const_cast<void*>(ref));
}

// Rejects both a nil shared pointer and a wrapper that holds no platform reference.
bool Usable(const std::shared_ptr<CFType>& wrapper) {
    return wrapper && wrapper->HoldsReference();
}

}  // namespace

void CFMutableDictionary::Constructor(const std::shared_ptr<CFDictionary>& source) {
    if (!Usable(source)) return;
    CFMutableDictionaryRef copy =
        ::CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(source->Operator_Convert()));
    // A Create call returns a reference the caller owns, so the wrapper is given ownership and
    // releases it.
    CFType::Constructor(CFTypeRef(copy), HasOwnership(true));
}

void CFMutableDictionary::Clear() {
    if (!HoldsReference()) return;
    ::CFDictionaryRemoveAllValues(MutableDictionaryRef(Operator_Convert()));
}

void CFMutableDictionary::Constructor() {
    // These are function-local statics, so each callback table has one cache for the whole
    // program, shared by every instance.
    static ClassCache<const CFDictionaryKeyCallBacks*> keyCallBacks;
    static ClassCache<const CFDictionaryValueCallBacks*> valueCallBacks;
    const CFDictionaryKeyCallBacks* keys = keyCallBacks.Get([] {
        return static_cast<const CFDictionaryKeyCallBacks*>(DefaultCallbacks("kCFTypeDictionaryKeyCallBacks"));
    });
    const CFDictionaryValueCallBacks* values = valueCallBacks.Get([] {
        return static_cast<const CFDictionaryValueCallBacks*>(DefaultCallbacks("kCFTypeDictionaryValueCallBacks"));
    });
    // A dictionary made without callbacks would neither retain nor release.
    if (!keys || !values) throw fw::NilObjectException("The platform's standard dictionary callbacks were not found.");
    CFMutableDictionaryRef dictionary = ::CFDictionaryCreateMutable(nullptr, 0, keys, values);
    CFType::Constructor(CFTypeRef(dictionary), HasOwnership(true));
}

void CFMutableDictionary::Constructor(const std::shared_ptr<fw::Dictionary>& dictionary) {
    // Runs first, so even a nil dictionary gives an empty, usable mutable dictionary. Missing
    // callbacks raise before any pair is read.
    Constructor();
    if (!dictionary) return;
    for (std::int64_t i = 0; i < dictionary->Count(); ++i) {
        const std::shared_ptr<CFType> key = CoreFoundation::CFTypeFromVariant(dictionary->Key(i));
        // Each value is fetched by its key, not by index.
        const std::shared_ptr<CFType> value = CoreFoundation::CFTypeFromVariant(dictionary->Value(dictionary->Key(i)));
        // Value skips any pair whose key or value converted to a nil wrapper or one without a
        // reference.
        Value(key, value);
    }
}

void CFMutableDictionary::Operator_Convert(const std::shared_ptr<fw::Dictionary>& dictionary) {
    Constructor();
    if (!dictionary) return;
    const std::vector<fw::Variant> keys = dictionary->Keys();
    const std::vector<fw::Variant> values = dictionary->Values();
    // Stops at the shorter of the two arrays, so surplus keys or values are ignored.
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i)
        Value(CoreFoundation::CFTypeFromVariant(keys[i]), CoreFoundation::CFTypeFromVariant(values[i]));
}

void CFMutableDictionary::Remove(const std::shared_ptr<CFType>& key) {
    if (!HoldsReference() || !Usable(key)) return;
    ::CFDictionaryRemoveValue(MutableDictionaryRef(Operator_Convert()), key->Operator_Convert());
}

void CFMutableDictionary::Value(const std::shared_ptr<CFType>& key, const std::shared_ptr<CFType>& value) {
    if (!HoldsReference() || !Usable(key) || !Usable(value)) return;
    ::CFDictionarySetValue(MutableDictionaryRef(Operator_Convert()), key->Operator_Convert(), value->Operator_Convert());
}

std::shared_ptr<CFMutableDictionary> CFMutableDictionary::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFMutableDictionary>(CFType::CreateFromPListFile(file, 2));
}

std::shared_ptr<CFMutableDictionary> CFMutableDictionary::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFMutableDictionary>(CFType::CreateFromPListString(text, 2));
}

}  // namespace CoreFoundation
