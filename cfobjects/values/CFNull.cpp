/*
 * Wraps the platform's null singleton. It is read once from the Carbon bundle's exported constant
 * and checked to be of the null type. Reference reports that singleton, and construction adopts it
 * without claiming ownership.
 */
#include "cfobjects/values/CFNull.h"

#include "cfobjects/core/Carbon.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFBundle.h"

namespace CoreFoundation {

void* CFNull::Reference() const {
    // The cached singleton is returned regardless of the handle the wrapper holds.
    return const_cast<void*>(CFNullRef());
}

std::uint64_t CFNull::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFNull::Event_VariantValue() const {
    return {};
}

void CFNull::Constructor() {
    // The singleton was checked to be the null when it was read, so the
    // type check of the adoption passes.
    Constructor(CFNullRef(), HasOwnership(false));
}

std::uint64_t CFNull::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFNullGetTypeID(); });
}

CFTypeRef CFNull::CFNullRef() {
    static ClassCache<CFTypeRef> cache;
    return cache.Get(NewCFNullRef);
}

CFTypeRef CFNull::NewCFNullRef() {
    const std::shared_ptr<CFBundle> bundle = Carbon::Bundle();
    if (!bundle) throw fw::NilObjectException();
    const CFTypeRef null = ObjectStoredAt(bundle->DataPointerNotRetained("kCFNull"));
    // A constant of another type is treated like a missing one, so the read gives either the null
    // or nil.
    if (!null || ::CFGetTypeID(null) != ::CFNullGetTypeID()) return nullptr;
    return null;
}

}  // namespace CoreFoundation
