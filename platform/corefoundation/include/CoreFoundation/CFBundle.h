/*
 * CFBundle.h: bundles. The two system bundles "com.apple.CoreFoundation"
 * and "com.apple.Carbon" stand for libCoreFoundation and libCarbon; their
 * exported functions and constants are found by name.
 */
#ifndef TREVALUNE_CF_CFBUNDLE_H
#define TREVALUNE_CF_CFBUNDLE_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;

CF_EXPORT CFTypeID CFBundleGetTypeID(void);
/* The running program. */
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
/* NULL for an empty or unknown identifier. */
CF_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
/* The address at which the named exported constant is stored, or NULL. */
CF_EXPORT void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);
/* The entry address of the named exported function, or NULL. */
CF_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);

CF_EXTERN_C_END

#endif
