#pragma once

// How the object layer reaches platform functions.
//
// A platform function is called in one of two ways, fixed per call site:
//  - linked: called directly, through the declarations of the platform's
//    headers;
//  - by name: at every call the loader is asked for the function's entry
//    point in one of the two system libraries; a missing function raises
//    fw::FunctionNotFoundException with the function's and the library's
//    names, and nothing is called. The layer keeps no address between calls:
//    each row is registered once with the function loader, which keeps the
//    resolution until a name is hidden or shown again.
//
// Every function that some call site resolves by name is listed, with its
// library, in the one table below; a call site reaches it only through
// Resolve<ByName::Function>(), so the table is the whole record of which
// functions are bound by name. A function may be linked at other call sites.

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <string_view>

namespace CoreFoundation {

/// The names of the two system libraries that functions are resolved in.
inline constexpr char kCoreFoundationFramework[] = "CoreFoundation.framework";
inline constexpr char kCarbonFramework[] = "Carbon.framework";

// The table: X(function, library) per function resolved by name. Add a row
// when a call site starts resolving a function by name.
#define TREVALUNE_CF_BY_NAME_BINDINGS(X)                     \
    X(CFRetain, kCoreFoundationFramework)                    \
    X(CFRelease, kCoreFoundationFramework)                   \
    X(CFGetRetainCount, kCoreFoundationFramework)            \
    X(CFShow, kCoreFoundationFramework)                      \
    X(CFHash, kCarbonFramework)                              \
    X(CFEqual, kCarbonFramework)                             \
    X(CFStringGetLength, kCarbonFramework)                   \
    X(CFStringGetMaximumSizeForEncoding, kCarbonFramework)   \
    X(CFStringGetCString, kCarbonFramework)                  \
    X(CFNumberGetType, kCarbonFramework)                     \
    X(CFNumberGetValue, kCarbonFramework)                    \
    X(CFDataCreate, kCarbonFramework)                        \
    X(CFDataGetBytes, kCarbonFramework)                      \
    X(CFDataGetLength, kCarbonFramework)                     \
    X(CFDataCreateMutable, kCarbonFramework)                 \
    X(CFDataCreateMutableCopy, kCarbonFramework)             \
    X(CFDataAppendBytes, kCarbonFramework)                   \
    X(CFDataDeleteBytes, kCarbonFramework)                   \
    X(CFDataReplaceBytes, kCarbonFramework)                  \
    X(CFErrorGetCode, kCarbonFramework)                      \
    X(CFErrorCopyDescription, kCarbonFramework)              \
    X(CFErrorGetDomain, kCarbonFramework)                    \
    X(CFUUIDCreateFromUUIDBytes, kCoreFoundationFramework)   \
    X(CFUUIDCreateFromString, kCoreFoundationFramework)      \
    X(CFUUIDGetUUIDBytes, kCoreFoundationFramework)          \
    X(CFUUIDCreateString, kCoreFoundationFramework)          \
    X(CFCopyDescription, kCoreFoundationFramework)           \
    X(CFStringFindWithOptions, kCarbonFramework)             \
    X(CFStringCreateArrayWithFindResults, kCarbonFramework)  \
    X(CFStringInsert, kCarbonFramework)                      \
    X(CFStringTrim, kCarbonFramework)                        \
    X(CFStringTrimWhitespace, kCarbonFramework)              \
    X(CFURLCopyNetLocation, kCarbonFramework)                \
    X(CFURLCopyPassword, kCarbonFramework)                   \
    X(CFURLCopyResourcePropertyForKey, kCarbonFramework)     \
    X(CFURLCreateBookmarkData, kCarbonFramework)             \
    X(CFURLCreateBookmarkDataFromFile, kCarbonFramework)     \
    X(CFURLCreateByResolvingBookmarkData, kCarbonFramework)  \
    X(CFBundleCreate, kCoreFoundationFramework)              \
    X(CFBundleCreateBundlesFromDirectory, kCoreFoundationFramework) \
    X(CFPropertyListWrite, kCarbonFramework)

/// One entry per row of the table, named after the function.
enum class ByName {
#define TREVALUNE_CF_BY_NAME_ENUM(function, library) function,
    TREVALUNE_CF_BY_NAME_BINDINGS(TREVALUNE_CF_BY_NAME_ENUM)
#undef TREVALUNE_CF_BY_NAME_ENUM
};

/// A row of the table.
struct ByNameBinding {
    ByName id;
    std::string_view function;
    std::string_view library;
};

inline constexpr ByNameBinding kByNameBindings[] = {
#define TREVALUNE_CF_BY_NAME_ROW(function, library) {ByName::function, #function, library},
    TREVALUNE_CF_BY_NAME_BINDINGS(TREVALUNE_CF_BY_NAME_ROW)
#undef TREVALUNE_CF_BY_NAME_ROW
};

/// The row of a function of the table.
constexpr const ByNameBinding& BindingOf(ByName function) {
    return kByNameBindings[static_cast<std::size_t>(function)];
}

namespace detail {

template <ByName F>
struct ByNameSignature;

#define TREVALUNE_CF_BY_NAME_SIGNATURE(function, library) \
    template <>                                           \
    struct ByNameSignature<ByName::function> {            \
        using type = decltype(&::function);               \
    };
TREVALUNE_CF_BY_NAME_BINDINGS(TREVALUNE_CF_BY_NAME_SIGNATURE)
#undef TREVALUNE_CF_BY_NAME_SIGNATURE

/// The entry point of the function in its library, asked of the loader now;
/// fw::FunctionNotFoundException when there is none. Allocates nothing.
void* ResolveEntryPoint(ByName function);

}  // namespace detail

/// The function of the table, resolved by name in its library at this call.
/// Raises fw::FunctionNotFoundException (function and library names) when
/// the library has no such function.
template <ByName F>
typename detail::ByNameSignature<F>::type Resolve() {
    return reinterpret_cast<typename detail::ByNameSignature<F>::type>(detail::ResolveEntryPoint(F));
}

}  // namespace CoreFoundation
