/*
 * CFBundle.h: bundles.
 *
 * The two system bundles "com.apple.CoreFoundation" and "com.apple.Carbon"
 * stand for libCoreFoundation and libCarbon; their exported functions and
 * constants are found by name. They have no folder: no URL, no information
 * dictionary; their code is always loaded.
 *
 * Any other bundle is a folder. It comes in one of two layouts:
 *
 *   <B>/Contents/Info.plist           the information dictionary
 *   <B>/Contents/MacOS/<executable>   the code: an ELF shared library, named
 *                                     by the CFBundleExecutable entry
 *   <B>/Contents/Resources            resources
 *   <B>/Contents/Frameworks           private frameworks
 *   <B>/Contents/SharedSupport        support files
 *
 * or the flat layout, with the same names directly in <B> (<B>/Info.plist,
 * <B>/MacOS/<executable>, <B>/Resources, ...). A folder that holds a folder
 * named "Contents" is read in the first layout, any other in the flat one.
 *
 * The main bundle is the running program's: when the program's file lies in
 * <B>/Contents/MacOS/, the bundle is <B>; otherwise it is the folder that
 * holds the program's file. Its executable is the program's file, its code
 * counts as loaded, and its identifier comes from its Info.plist (none
 * without one).
 *
 * Info.plist is read from outside: only a regular file of at most 1 MiB is
 * read (it is opened without blocking and checked before a byte is read),
 * and only a property list whose root is a dictionary is taken. Anything
 * else gives an empty information dictionary. A CFBundleIdentifier entry
 * that is not a string gives no identifier.
 *
 * A bundle's code is loaded only by CFBundleLoadExecutableAndReturnError:
 * never when a bundle is made, listed or asked for its information, and
 * never by a symbol lookup. Code is never unloaded.
 */
#ifndef TREVALUNE_CF_CFBUNDLE_H
#define TREVALUNE_CF_CFBUNDLE_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;

/* Keys of the information dictionary. */
CF_EXPORT const CFStringRef kCFBundleIdentifierKey; /* "CFBundleIdentifier" */
CF_EXPORT const CFStringRef kCFBundleExecutableKey; /* "CFBundleExecutable" */

CF_EXPORT CFTypeID CFBundleGetTypeID(void);
/* The running program's bundle. */
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
/* A system bundle; NULL for an empty or unknown identifier. */
CF_EXPORT CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);

/* The bundle of the folder a file URL names (symbolic links followed),
 * owned by the caller; NULL for a missing path, a file, or a URL that names
 * no local file. There is one bundle object per real folder while it lives
 * (the main bundle's folder gives the main bundle); a bundle whose code is
 * loaded lives for the rest of the run. Reads the Info.plist; loads no
 * code. */
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
/* The bundles among the child folders of a folder (symbolic links
 * followed), in the byte order of their names, as CFBundleCreate gives
 * them. A child folder counts as a bundle when it holds Contents/Info.plist,
 * Contents/MacOS, Info.plist or MacOS. A bundleType keeps only the folders
 * whose name ends in "." and that type ("bundle" keeps "Tool.bundle"). NULL
 * when the URL names no folder that can be read, or bundleType is neither
 * NULL nor a string. Loads no code. */
CF_EXPORT CFArrayRef CFBundleCreateBundlesFromDirectory(CFAllocatorRef allocator, CFURLRef directoryURL,
                                                        CFStringRef bundleType);

/* The URLs of the bundle's parts, owned by the caller; NULL for a part that
 * does not exist (and for every part of a system bundle). The bundle URL is
 * its real folder's URL. */
CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
/* The file named by CFBundleExecutable in MacOS; the main bundle's is the
 * program's file. NULL without a CFBundleExecutable string that is a single
 * path component, or when no such file exists. */
CF_EXPORT CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle);

/* The information dictionary (Get rule), read once per bundle object; never
 * NULL for a folder bundle, NULL for a system bundle. */
CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
/* The value under the key in the information dictionary (Get rule), or
 * NULL. */
CF_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
/* The CFBundleIdentifier string (Get rule); NULL when there is none. */
CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);

/* Whether the bundle's code is loaded: always for the system bundles and
 * the main bundle. */
CF_EXPORT Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
/* Loads the bundle's executable (true at once when its code is loaded).
 * The executable is loaded only when all of these hold:
 *  - the process is not in secure-execution mode (AT_SECURE);
 *  - CFBundleExecutable is a string naming one path component (no '/' or
 *    NUL, not "." or "..");
 *  - the file's real path is a regular file inside the bundle's real folder;
 *  - neither the file nor any folder from the bundle's folder down to it is
 *    writable by group or others, or owned by anyone but the effective user
 *    or root.
 * The checks are made on the opened file and folders, and that same opened
 * file is loaded (RTLD_NOW | RTLD_LOCAL); its descriptor stays open for the
 * run. On failure nothing is loaded, false is returned and, when error is
 * not NULL, *error receives a new error (POSIX domain, owned by the caller)
 * whose description says why; on success *error is set to NULL. */
CF_EXPORT Boolean CFBundleLoadExecutableAndReturnError(CFBundleRef bundle, CFErrorRef* error);

/* The address at which the named exported constant is stored, or NULL;
 * NULL for a bundle whose code is not loaded. */
CF_EXPORT void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);
/* The entry address of the named exported function, or NULL; NULL for a
 * bundle whose code is not loaded. */
CF_EXPORT void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);

CF_EXTERN_C_END

#endif
