// Bundles: the running program and the two system bundles, which stand for
// libCoreFoundation and libCarbon. They live for the whole run.
#include "Loader.h"
#include "StringImpl.h"

#include <CoreFoundation/CFBundle.h>

struct __CFBundle {
    tv::CFRuntimeBase base;
    tv::loader::Library library;
    CFStringRef identifier;  // NULL for the running program
};

namespace {

using tv::loader::Library;

constinit __CFString gCoreFoundationID = TV_STATIC_STRING("com.apple.CoreFoundation");
constinit __CFString gCarbonID = TV_STATIC_STRING("com.apple.Carbon");

constinit __CFBundle gMainBundle{tv::residentHeader(tv::kBundleTypeID), Library::MainProgram, nullptr};
constinit __CFBundle gCoreFoundationBundle{tv::residentHeader(tv::kBundleTypeID), Library::CoreFoundation,
                                           &gCoreFoundationID};
constinit __CFBundle gCarbonBundle{tv::residentHeader(tv::kBundleTypeID), Library::Carbon, &gCarbonID};
TV_RECORD_STATIC_OBJECT(gCoreFoundationID);
TV_RECORD_STATIC_OBJECT(gCarbonID);
TV_RECORD_STATIC_OBJECT(gMainBundle);
TV_RECORD_STATIC_OBJECT(gCoreFoundationBundle);
TV_RECORD_STATIC_OBJECT(gCarbonBundle);

__CFBundle* const kSystemBundles[] = {&gCoreFoundationBundle, &gCarbonBundle};

const __CFBundle* asBundle(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFBundle>(cf, tv::kBundleTypeID, function);
}

void* lookUp(CFBundleRef bundle, CFStringRef name, tv::loader::Kind kind, const char* function) noexcept {
    const __CFBundle* b = asBundle(bundle, function);
    const auto text = tv::stringText(name, function);
    if (!b || !text) return nullptr;
    return tv::guarded<void*>(nullptr, [&]() -> void* {
        const auto symbol = tv::utf8(*text);
        if (!symbol || symbol->find('\0') != std::string::npos) return nullptr;
        return tv::loader::resolve(b->library, symbol->c_str(), kind);
    });
}

}  // namespace

namespace tv {

std::u16string bundles::describe(const CFRuntimeBase* base) {
    const auto* bundle = reinterpret_cast<const __CFBundle*>(base);
    if (!bundle->identifier) return u"{main program}";
    return u"{identifier = " + std::u16string(bundle->identifier->text) + u"}";
}

}  // namespace tv

extern "C" {

CFTypeID CFBundleGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kBundleTypeID;
}

CFBundleRef CFBundleGetMainBundle(void) {
    TV_COUNT_CALL();
    return &gMainBundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(bundleID, __func__);
    if (!text) return nullptr;
    for (__CFBundle* bundle : kSystemBundles) {
        if (bundle->identifier->text == *text) return bundle;
    }
    return nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    TV_COUNT_CALL();
    const __CFBundle* b = asBundle(bundle, __func__);
    return b ? b->identifier : nullptr;
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) {
    TV_COUNT_CALL();
    return lookUp(bundle, symbolName, tv::loader::Kind::Data, __func__);
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
    TV_COUNT_CALL();
    return lookUp(bundle, functionName, tv::loader::Kind::Function, __func__);
}

}  // extern "C"
