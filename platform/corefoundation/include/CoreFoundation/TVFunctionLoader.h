/*
 * TVFunctionLoader.h: finds exported functions and constants by name in the
 * libraries "CoreFoundation.framework" (libCoreFoundation) and
 * "Carbon.framework" (libCarbon, which reaches everything of
 * libCoreFoundation too). Only symbols of those libraries themselves are
 * found, not those of the libraries they use.
 *
 * Tests can hide names: a hidden name is not found through the loader nor
 * through CFBundleGetDataPointerForName / CFBundleGetFunctionPointerForName.
 *
 * A name looked up again and again is registered once and then resolved by
 * its key: the loader keeps the resolution and reuses it until a name is
 * hidden or shown again, whoever hides it, so a hidden name is not found
 * from the next lookup on and is found again once shown.
 */
#ifndef TREVALUNE_CF_TVFUNCTIONLOADER_H
#define TREVALUNE_CF_TVFUNCTIONLOADER_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/* The address of the symbol, or NULL when the library name is unknown, the
 * library lacks the symbol or the name is hidden. */
CF_EXPORT void* TVFunctionLoaderResolve(const char* libraryName, const char* functionName);

/* The key of a library and symbol name, the same key each time the same pair
 * is registered; -1 when a name is NULL or empty or no key is left. A library
 * name that the loader does not know gets a key that finds nothing. Nothing
 * is looked up yet. */
CF_EXPORT CFIndex TVFunctionLoaderRegister(const char* libraryName, const char* functionName);

/* What TVFunctionLoaderResolve gives for the registered pair, kept from an
 * earlier lookup while no name has been hidden or shown since; NULL for a
 * key that was not given out. Takes no lock on that path. */
CF_EXPORT void* TVFunctionLoaderResolveRegistered(CFIndex key);

CF_EXPORT void TVFunctionLoaderHide(const char* functionName);
CF_EXPORT void TVFunctionLoaderUnhide(const char* functionName);
CF_EXPORT void TVFunctionLoaderUnhideAll(void);

CF_EXTERN_C_END

#endif
