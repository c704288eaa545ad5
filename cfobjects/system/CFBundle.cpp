#include "cfobjects/system/CFBundle.h"

#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/framework/PlatformString.h"

namespace CoreFoundation {

namespace {

CFBundleRef BundleRef(CFTypeRef ref) {
    return static_cast<CFBundleRef>(const_cast<void*>(ref));
}

// The address the platform gives for the symbol, with the name as a
// temporary platform string.
void* DataPointer(CFTypeRef bundle, const fw::Text& symbolName) {
    const fw::PlatformString name(symbolName);
    if (!name.Get()) return nullptr;
    return ::CFBundleGetDataPointerForName(BundleRef(bundle), name.Get());
}

}  // namespace

std::uint64_t CFBundle::Event_ClassID() const {
    return ClassID();
}

void CFBundle::Constructor() {
    Constructor(::CFBundleGetMainBundle(), HasOwnership(false));
}

void* CFBundle::DataPointerNotRetained(const fw::Text& symbolName) const {
    if (!HoldsReference()) return nullptr;
    return DataPointer(Handle(), symbolName);
}

void* CFBundle::FunctionPointerForName(const fw::Text& symbolName) const {
    if (!HoldsReference()) return nullptr;
    const fw::PlatformString name(symbolName);
    if (!name.Get()) return nullptr;
    return ::CFBundleGetFunctionPointerForName(BundleRef(Handle()), name.Get());
}

CFStringRef CFBundle::StringPointerRetained(const fw::Text& symbolName) const {
    const CFStringRef empty = CFSTR("");
    if (!HoldsReference()) return empty;
    // Some symbols hold a number or a structure: only a platform object is
    // looked at, and only a platform string is handed out. Anything else
    // gives the empty string and is left alone.
    const CFTypeRef value = ObjectStoredAt(DataPointer(Handle(), symbolName));
    if (!value || ::CFGetTypeID(value) != ::CFStringGetTypeID()) return empty;
    return static_cast<CFStringRef>(::CFRetain(value));
}

std::uint64_t CFBundle::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFBundleGetTypeID(); });
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundleFromID(const fw::Text& identifier) {
    CFBundleRef bundle = nullptr;
    {
        const fw::PlatformString name(identifier);
        if (name) bundle = ::CFBundleGetBundleWithIdentifier(name.Get());
    }
    return NewCFBundle(bundle, HasOwnership(false));
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundle(CFTypeRef ref, HasOwnership hasOwnership) {
    if (!ref) return nullptr;
    return New<CFBundle>(ref, hasOwnership);
}

}  // namespace CoreFoundation
