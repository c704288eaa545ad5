/*
 * TVFunctionLoader.h: finds exported functions and constants by name in the
 * libraries "CoreFoundation.framework" (libCoreFoundation) and
 * "Carbon.framework" (libCarbon, which reaches everything of
 * libCoreFoundation too). Only symbols of those libraries themselves are
 * found, not those of the libraries they use.
 *
 * Tests can hide names: a hidden name is not found through the loader nor
 * through CFBundleGetDataPointerForName / CFBundleGetFunctionPointerForName.
 */
#ifndef TREVALUNE_CF_TVFUNCTIONLOADER_H
#define TREVALUNE_CF_TVFUNCTIONLOADER_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/* The address of the symbol, or NULL when the library name is unknown, the
 * library lacks the symbol or the name is hidden. */
CF_EXPORT void* TVFunctionLoaderResolve(const char* libraryName, const char* functionName);

CF_EXPORT void TVFunctionLoaderHide(const char* functionName);
CF_EXPORT void TVFunctionLoaderUnhide(const char* functionName);
CF_EXPORT void TVFunctionLoaderUnhideAll(void);

CF_EXTERN_C_END

#endif
