/*
 * CFStream.h: the stream types and the property keys of streams. The stream
 * functions themselves come later.
 */
#ifndef TREVALUNE_CF_CFSTREAM_H
#define TREVALUNE_CF_CFSTREAM_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef struct __CFReadStream* CFReadStreamRef;
typedef struct __CFWriteStream* CFWriteStreamRef;

CF_EXPORT const CFStringRef kCFStreamPropertyAppendToFile;
CF_EXPORT const CFStringRef kCFStreamPropertyDataWritten;
CF_EXPORT const CFStringRef kCFStreamPropertyFileCurrentOffset;
CF_EXPORT const CFStringRef kCFStreamPropertySocketNativeHandle;
CF_EXPORT const CFStringRef kCFStreamPropertySocketRemoteHostName;
CF_EXPORT const CFStringRef kCFStreamPropertySocketRemotePortNumber;

CF_EXTERN_C_END

#endif
