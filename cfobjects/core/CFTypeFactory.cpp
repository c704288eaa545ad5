// CFType's factory: the wrapper class for a reference of any platform type.
#include <cstdint>
#include <memory>

#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/collections/CFMutableArray.h"
#include "cfobjects/collections/CFMutableDictionary.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/system/CFURL.h"
#include "cfobjects/system/CFUUID.h"
#include "cfobjects/values/CFBoolean.h"
#include "cfobjects/values/CFData.h"
#include "cfobjects/values/CFDate.h"
#include "cfobjects/values/CFMutableData.h"
#include "cfobjects/values/CFMutableString.h"
#include "cfobjects/values/CFNull.h"
#include "cfobjects/values/CFNumber.h"
#include "cfobjects/values/CFString.h"

namespace CoreFoundation {

namespace {

using Wrapper = std::shared_ptr<CFType>;

// How a row makes its wrapper, adopting the reference through the
// type-checking construction.

// A class without a mutable subclass.
template <class T>
Wrapper Single(CFTypeRef ref, HasOwnership hasOwnership, std::int64_t) {
    return CFType::New<T>(ref, hasOwnership);
}

// A container (array, dictionary): mutable for any mutability but 0.
template <class Immutable, class Mutable>
Wrapper Container(CFTypeRef ref, HasOwnership hasOwnership, std::int64_t mutability) {
    if (mutability != 0) return CFType::New<Mutable>(ref, hasOwnership);
    return CFType::New<Immutable>(ref, hasOwnership);
}

// A leaf (data, string): mutable only for mutable containers and leaves (2).
template <class Immutable, class Mutable>
Wrapper Leaf(CFTypeRef ref, HasOwnership hasOwnership, std::int64_t mutability) {
    if (mutability == 2) return CFType::New<Mutable>(ref, hasOwnership);
    return CFType::New<Immutable>(ref, hasOwnership);
}

// A boolean: no new wrapper, but the shared one of its value. The reference
// is only read (booleans are the platform's two constants), whatever the
// ownership flag says.
Wrapper SharedBoolean(CFTypeRef ref, HasOwnership, std::int64_t) {
    return CFBoolean::Get(ref);
}

struct FactoryRow {
    std::uint64_t (*classID)();
    Wrapper (*make)(CFTypeRef ref, HasOwnership hasOwnership, std::int64_t mutability);
};

// The classes in the order their type identifiers are compared; a class's
// identifier is asked only when the rows before it did not match.
constexpr FactoryRow kFactoryRows[] = {
    {&CFArray::ClassID, &Container<CFArray, CFMutableArray>},
    {&CFBoolean::ClassID, &SharedBoolean},
    {&CFBundle::ClassID, &Single<CFBundle>},
    {&CFData::ClassID, &Leaf<CFData, CFMutableData>},
    {&CFDate::ClassID, &Single<CFDate>},
    {&CFDictionary::ClassID, &Container<CFDictionary, CFMutableDictionary>},
    {&CFNumber::ClassID, &Single<CFNumber>},
    {&CFString::ClassID, &Leaf<CFString, CFMutableString>},
    {&CFURL::ClassID, &Single<CFURL>},
    {&CFNull::ClassID, &Single<CFNull>},
    {&CFUUID::ClassID, &Single<CFUUID>},
};

}  // namespace

std::shared_ptr<CFType> CFType::NewObject(CFTypeRef ref, HasOwnership hasOwnership, std::int64_t mutability) {
    if (!ref) return New<CFType>();
    const std::uint64_t typeID = ::CFGetTypeID(ref);
    for (const FactoryRow& row : kFactoryRows) {
        if (row.classID() == typeID) return row.make(ref, hasOwnership, mutability);
    }
    // A type without a class of its own: a plain wrapper, which has no type
    // to check against.
    std::shared_ptr<CFType> wrapper = New<CFType>();
    wrapper->AdoptNoVerify(ref, hasOwnership);
    return wrapper;
}

std::shared_ptr<CFType> CFType::NewObjectPtr(void* ptr, HasOwnership hasOwnership, std::int64_t mutability) {
    return NewObject(static_cast<CFTypeRef>(ptr), hasOwnership, mutability);
}

std::shared_ptr<CFType> CFType::FromHandle(std::int64_t handle) {
    return NewObject(reinterpret_cast<CFTypeRef>(static_cast<std::intptr_t>(handle)), HasOwnership(false), 0);
}

}  // namespace CoreFoundation
