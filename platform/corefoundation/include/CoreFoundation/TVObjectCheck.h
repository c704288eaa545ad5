/*
 * TVObjectCheck.h: whether a pointer of unknown origin is one of the
 * library's objects, answered without reading the memory it points to.
 *
 * Check a value before treating it as an object reference when it was not
 * handed out as one: for example the value stored at the address that
 * CFBundleGetDataPointerForName gives, where some symbols hold a number or a
 * structure rather than an object reference. The other functions of the
 * library take any pointer given to them for an object, and the process ends
 * when it is not one.
 */
#ifndef TREVALUNE_CF_TVOBJECTCHECK_H
#define TREVALUNE_CF_TVOBJECTCHECK_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

/* True for the start of an object that the library made and has not freed,
 * of a constant (kCFBooleanTrue, kCFNull, the allocators, CFSTR strings, the
 * exported string keys, ...) and of a system bundle. False for NULL and for
 * any other address, including one inside an object and that of a freed
 * object (until the memory holds a new object). Safe from any thread. */
CF_EXPORT Boolean TVCFIsObject(const void* pointer);

CF_EXTERN_C_END

#endif
