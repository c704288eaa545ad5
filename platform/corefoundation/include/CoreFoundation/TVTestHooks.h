/*
 * TVTestHooks.h: inspection for tests. Present only in builds that build the
 * tests (CMake option TREVALUNE_BUILD_TESTS); TREVALUNE_CF_TEST_HOOKS is then
 * defined for every user of the library.
 *
 * In such a build CFRetain and CFRelease also look the object up among the
 * live objects before reading it, so that an object released once too often
 * ends the process with a message naming the function instead of a read of
 * freed memory.
 */
#ifndef TREVALUNE_CF_TVTESTHOOKS_H
#define TREVALUNE_CF_TVTESTHOOKS_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/* Objects of the type (0: of every type) that are alive and will be freed at
 * their last release. Constants and the objects the library keeps for the
 * whole run (system bundles, CFSTR strings, the main bundle's information,
 * bundles whose code is loaded and their information) are not counted. */
CF_EXPORT CFIndex TVCFLiveObjectCount(CFTypeID typeID);

/* How often the named public function was called since the last reset. */
CF_EXPORT CFIndex TVCFCallCount(const char* functionName);
CF_EXPORT void TVCFResetCallCounts(void);

/* Why the editing functions leave the object as it is: "immutable" for an
 * object that is not mutable (every constant, and every object made by a
 * function that does not make a mutable one), "null" for NULL; NULL when
 * the object may be edited. An edit refused this way changes nothing and
 * the process goes on. */
CF_EXPORT const char* TVCFEditRefusal(CFTypeRef cf);

/* Makes the bundle loader act as in secure-execution mode (AT_SECURE), as a
 * set-user-ID program would run, while `secure` is true. */
CF_EXPORT void TVCFSetSecureExecution(Boolean secure);

/* How TVCFPropertyListCreateWithXMLTokenizers reads an XML property list:
 * with the fast scanner of the common form and, for a document the scanner
 * declines, expat (as CFPropertyListCreateFromXMLData reads); with expat
 * alone; or with the scanner alone, which gives NULL and a reason for a
 * document it declines. */
typedef enum {
    kTVCFXMLScannerThenExpat = 0,
    kTVCFXMLExpatOnly = 1,
    kTVCFXMLScannerOnly = 2
} TVCFXMLTokenizers;

/* CFPropertyListCreateFromXMLData (with the default allocator), its XML read
 * as `tokenizers` says; a binary list is read as always. */
CF_EXPORT CFPropertyListRef TVCFPropertyListCreateWithXMLTokenizers(CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                                    TVCFXMLTokenizers tokenizers,
                                                                    CFStringRef* errorString);

CF_EXTERN_C_END

#endif
