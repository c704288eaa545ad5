// CoreFoundation::CFTypeFromVariant: the wrapper for a framework value.
#include <memory>

#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace CoreFoundation {

// Nil and array are tested before the type switch, so a nil variant becomes a CFNull wrapper
// rather than a nil result, and an array never reaches the per-type cases.
std::shared_ptr<CFType> CFTypeFromVariant(const fw::Variant& value) {
    if (value.IsNil()) return CFType::New<CFNull>();
    if (value.IsArray()) return CFArray::CreateFromObjectsArray(value);
    switch (value.Type()) {
        case fw::Variant::kTypeInt32:
        case fw::Variant::kTypeInt64:
        case fw::Variant::kTypeDouble:
            // All three numeric kinds hand the whole variant to CFNumber, so the number wrapper
            // reads the value from the variant itself.
            return CFType::New<CFNumber>(value);
        case fw::Variant::kTypeDate:
            return CFType::New<CFDate>(value.DateValue());
        case fw::Variant::kTypeBoolean:
            // Booleans give the shared true or false wrapper, so two calls with true return the
            // same object.
            return value.BooleanValue() ? CFBoolean::GetTrue() : CFBoolean::GetFalse();
        case fw::Variant::kTypeText:
            return CFType::New<CFString>(value.TextValue());
        case fw::Variant::kTypeObject:
            // Object checks run in order: dictionary, then byte buffer, then existing wrapper. The
            // first cast that succeeds wins, and an object of none of these kinds gives nil.
            if (auto dictionary = value.ObjectAs<fw::Dictionary>()) return CFDictionary::CreateFromDictionary(dictionary);
            if (auto buffer = value.ObjectAs<fw::ByteBuffer>()) return CFType::New<CFData>(buffer);
            // The existing wrapper is returned as is, sharing ownership with the variant rather
            // than being copied.
            if (auto wrapper = value.ObjectAs<CFType>()) return wrapper;
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace CoreFoundation
