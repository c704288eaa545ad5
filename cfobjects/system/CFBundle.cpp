/*
 * Wraps a platform bundle reference held by the CFType base. Each instance query first checks
 * HoldsReference and otherwise answers nil, false or empty text; with a reference it calls the
 * matching platform function on Handle(). References the platform hands out by Copy or Create are
 * adopted with HasOwnership(true), and those from Get calls are wrapped with HasOwnership(false).
 * URL results pass through MakeCFURL and bundle results through NewCFBundle, which turn a null
 * reference into nil before any wrapper is made. Application and ClassID keep their first answer
 * in function-local ClassCache objects.
 */
#include "cfobjects/system/CFBundle.h"

#include "cfobjects/collections/CFArray.h"
#include "cfobjects/collections/CFDictionary.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/system/CFURL.h"

namespace CoreFoundation {

namespace {

// CFTypeRef points to const, while the platform's bundle functions take a non-const CFBundleRef,
// hence the const_cast.
CFBundleRef BundleRef(CFTypeRef ref) {
    return static_cast<CFBundleRef>(const_cast<void*>(ref));
}

CFURLRef URLRef(CFTypeRef ref) {
    return static_cast<CFURLRef>(ref);
}

// The address the platform gives for the symbol, with the name as a
// temporary platform string.
void* DataPointer(CFTypeRef bundle, const fw::Text& symbolName) {
    const fw::PlatformString name(symbolName);
    // When Get() gives null, nothing is looked up and the answer is null.
    if (!name.Get()) return nullptr;
    // The platform string lives until this function returns, so the name stays valid throughout
    // the lookup.
    return ::CFBundleGetDataPointerForName(BundleRef(bundle), name.Get());
}

}  // namespace

std::uint64_t CFBundle::Event_ClassID() const {
    return ClassID();
}

void CFBundle::Constructor() {
    // The main bundle comes from a Get call that the caller does not own, so ownership is false.
    Constructor(::CFBundleGetMainBundle(), HasOwnership(false));
}

void* CFBundle::DataPointerNotRetained(const fw::Text& symbolName) const {
    if (!HoldsReference()) return nullptr;
    return DataPointer(Handle(), symbolName);
}

std::shared_ptr<CFURL> CFBundle::ExecutableFile() const {
    if (!HoldsReference()) return nullptr;
    // A Copy result belongs to the caller, so the new URL wrapper adopts it.
    return MakeCFURL(::CFBundleCopyExecutableURL(BundleRef(Handle())), HasOwnership(true));
}

std::shared_ptr<CFURL> CFBundle::FrameworksDirectory() const {
    if (!HoldsReference()) return nullptr;
    return MakeCFURL(::CFBundleCopyPrivateFrameworksURL(BundleRef(Handle())), HasOwnership(true));
}

void* CFBundle::FunctionPointerForName(const fw::Text& symbolName) const {
    if (!HoldsReference()) return nullptr;
    const fw::PlatformString name(symbolName);
    if (!name.Get()) return nullptr;
    return ::CFBundleGetFunctionPointerForName(BundleRef(Handle()), name.Get());
}

std::shared_ptr<CFDictionary> CFBundle::InfoDictionary() const {
    if (!HoldsReference()) return nullptr;
    // Built with New rather than a null-checking helper, so a null dictionary still makes a
    // wrapper, one that holds no reference.
    return New<CFDictionary>(::CFBundleGetInfoDictionary(BundleRef(Handle())), HasOwnership(false));
}

std::shared_ptr<CFType> CFBundle::InfoDictionaryValue(const fw::Text& key) const {
    if (!HoldsReference()) return nullptr;
    CFTypeRef value = nullptr;
    {
        // The block limits the platform string's life to the lookup. The value comes from a Get
        // call, so it is wrapped without ownership.
        const fw::PlatformString name(key);
        value = ::CFBundleGetValueForInfoDictionaryKey(BundleRef(Handle()), name.Get());
    }
    if (!value) return nullptr;
    // NewObject picks the wrapper class from the value's platform type.
    return NewObject(value, HasOwnership(false), 0);
}

bool CFBundle::Load() {
    if (!HoldsReference()) return false;
    CFErrorRef error = nullptr;
    // Passing &error asks the platform for an error object on failure. The caller owns that
    // object, so it is released here to avoid a leak.
    const bool loaded = ::CFBundleLoadExecutableAndReturnError(BundleRef(Handle()), &error) != 0;
    // Why it failed is not reported.
    if (error) ::CFRelease(error);
    return loaded;
}

std::shared_ptr<CFURL> CFBundle::Resource(const fw::Text&, const fw::Text&, const fw::Text&) const {
    return nullptr;
}

std::shared_ptr<CFURL> CFBundle::ResourcesDirectory() const {
    if (!HoldsReference()) return nullptr;
    return MakeCFURL(::CFBundleCopyResourcesDirectoryURL(BundleRef(Handle())), HasOwnership(true));
}

CFStringRef CFBundle::StringPointerRetained(const fw::Text& symbolName) const {
    // A CFSTR constant is not freed by the caller's later release, so it can be handed out
    // unretained.
    const CFStringRef empty = CFSTR("");
    if (!HoldsReference()) return empty;
    // Some symbols hold a number or a structure: only a platform object is
    // looked at, and only a platform string is handed out. Anything else
    // gives the empty string and is left alone.
    const CFTypeRef value = ObjectStoredAt(DataPointer(Handle(), symbolName));
    if (!value || ::CFGetTypeID(value) != ::CFStringGetTypeID()) return empty;
    // The type check above runs first, so only a platform string is ever retained and returned.
    return static_cast<CFStringRef>(::CFRetain(value));
}

std::shared_ptr<CFURL> CFBundle::SupportFilesDirectory() const {
    if (!HoldsReference()) return nullptr;
    return MakeCFURL(::CFBundleCopySupportFilesDirectoryURL(BundleRef(Handle())), HasOwnership(true));
}

fw::Text CFBundle::Identifier() const {
    if (!HoldsReference()) return fw::Text();
    // The identifier comes from a Get call and is only read here, never released.
    return fw::PlatformString::TextOf(::CFBundleGetIdentifier(BundleRef(Handle())));
}

std::shared_ptr<CFURL> CFBundle::URL() const {
    if (!HoldsReference()) return nullptr;
    // New does not null-check the way MakeCFURL does, so a missing URL makes a wrapper without a
    // reference; the next line turns that into nil.
    auto url = New<CFURL>(::CFBundleCopyBundleURL(BundleRef(Handle())), HasOwnership(true));
    if (!url->HoldsReference()) return nullptr;
    return url;
}

std::shared_ptr<fw::FileItem> CFBundle::FolderItemValue() const {
    const std::shared_ptr<CFURL> url = URL();
    // Where URL() answers nil, this raises instead.
    if (!url) throw fw::NilObjectException();
    return url->Item();
}

std::shared_ptr<CFBundle> CFBundle::Application() {
    static ClassCache<std::shared_ptr<CFBundle>> cache;
    // New<CFBundle>() with no arguments runs the no-argument Constructor, which wraps the main
    // bundle.
    return cache.Get([] { return New<CFBundle>(); });
}

std::uint64_t CFBundle::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFBundleGetTypeID(); });
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundleFromID(const fw::Text& identifier) {
    CFBundleRef bundle = nullptr;
    {
        const fw::PlatformString name(identifier);
        // If no platform name could be made, bundle stays null, and NewCFBundle turns that into
        // nil. A found bundle comes from a Get call and is not owned.
        if (name) bundle = ::CFBundleGetBundleWithIdentifier(name.Get());
    }
    return NewCFBundle(bundle, HasOwnership(false));
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundleFromURL(const std::shared_ptr<CFURL>& url) {
    if (!url || !url->HoldsReference()) return nullptr;
    // Resolved by name when called. The null allocator argument selects the default allocator, and
    // the created bundle is adopted.
    const auto create = Resolve<ByName::CFBundleCreate>();
    return NewCFBundle(create(nullptr, URLRef(url->Handle())), HasOwnership(true));
}

std::shared_ptr<CFArray> CFBundle::NewCFBundlesFromFolder(const std::shared_ptr<CFURL>& url) {
    // Unlike the bundle factories, a missing URL still yields an array wrapper, one without a
    // reference, never nil.
    if (!url || !url->HoldsReference()) return New<CFArray>(CFTypeRef(nullptr), HasOwnership(true));
    const auto create = Resolve<ByName::CFBundleCreateBundlesFromDirectory>();
    // The null bundle type asks for bundles of any type. The returned array is created for the
    // caller and adopted.
    return New<CFArray>(create(nullptr, URLRef(url->Handle()), nullptr), HasOwnership(true));
}

std::shared_ptr<CFBundle> CFBundle::NewCFBundle(CFTypeRef ref, HasOwnership hasOwnership) {
    // The null check comes first, so a missing bundle is nil rather than a wrapper with no
    // reference.
    if (!ref) return nullptr;
    return New<CFBundle>(ref, hasOwnership);
}

std::shared_ptr<CFURL> CFBundle::MakeCFURL(CFTypeRef ref, HasOwnership hasOwnership) {
    if (!ref) return nullptr;
    return New<CFURL>(ref, hasOwnership);
}

}  // namespace CoreFoundation
