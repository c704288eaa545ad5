/*
 * TVTestHooks.h: inspection for tests. Present only in builds made with the
 * CMake option TREVALUNE_CF_TEST_HOOKS (then TREVALUNE_CF_TEST_HOOKS is
 * defined for every user of the library).
 */
#ifndef TREVALUNE_CF_TVTESTHOOKS_H
#define TREVALUNE_CF_TVTESTHOOKS_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/* Objects of the type (0: of every type) that are alive and will be freed at
 * their last release. Constants and the objects the library keeps for the
 * whole run (system bundles, CFSTR strings) are not counted. */
CF_EXPORT CFIndex TVCFLiveObjectCount(CFTypeID typeID);

/* How often the named public function was called since the last reset. */
CF_EXPORT CFIndex TVCFCallCount(const char* functionName);
CF_EXPORT void TVCFResetCallCounts(void);

CF_EXTERN_C_END

#endif
