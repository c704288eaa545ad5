/*
 * CFStream.h: read and write streams over files, bytes in memory and
 * sockets, and the property keys of streams.
 *
 * Every call runs to its end on the caller's thread; there is no run loop.
 * A stream is made not open; Open opens it (a file is opened then: a write
 * stream truncates its file, or appends to it when
 * kCFStreamPropertyAppendToFile was set true before), Close closes it for
 * good (closing again does nothing). Read and Write make one transfer each
 * and may move fewer bytes than asked: Read answers the count, 0 at the end
 * of the stream, -1 on an error (or on a stream not open); Write answers
 * the count, 0 once a fixed buffer is full, -1 on an error.
 *
 * Streams over memory read and write the caller's bytes in place: they must
 * outlive the stream (unless a read stream is given an allocator that frees
 * them, see CFReadStreamCreateWithBytesNoCopy).
 *
 * Socket streams come in pairs (CFStreamCreatePairWith...). A pair made for
 * a host or a signature owns its socket, made and connected when the first
 * of the two is opened and closed once both are closed (or freed). The
 * connection is started without waiting: a stream reads
 * kCFStreamStatusOpening until it completes (the status is asked anew at
 * each query), and Read and Write wait for it. A pair over a native socket
 * leaves the socket open. Writing to a socket whose peer is gone answers -1
 * and raises no signal.
 *
 * Property names are matched by their text, so a string equal to a key
 * works as the key:
 *   kCFStreamPropertyAppendToFile       file write streams, before Open: a
 *                                       CFBoolean
 *   kCFStreamPropertyFileCurrentOffset  file streams: a CFNumber, the
 *                                       offset of the next transfer (set
 *                                       before Open, it is where Open puts
 *                                       the file)
 *   kCFStreamPropertySocketNativeHandle socket streams, once there is a
 *                                       socket: CFData of a
 *                                       CFSocketNativeHandle (read only)
 *   kCFStreamPropertySocketRemoteHostName, ...RemotePortNumber
 *                                       socket streams: the host (CFString)
 *                                       and port (CFNumber) asked for, or
 *                                       the connected peer's numeric ones
 *                                       (read only)
 * A property a stream does not have reads as NULL and cannot be set.
 */
#ifndef TREVALUNE_CF_CFSTREAM_H
#define TREVALUNE_CF_CFSTREAM_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFSocket.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

typedef struct __CFReadStream* CFReadStreamRef;
typedef struct __CFWriteStream* CFWriteStreamRef;

CF_EXPORT const CFStringRef kCFStreamPropertyAppendToFile;
CF_EXPORT const CFStringRef kCFStreamPropertyDataWritten;
CF_EXPORT const CFStringRef kCFStreamPropertyFileCurrentOffset;
CF_EXPORT const CFStringRef kCFStreamPropertySocketNativeHandle;
CF_EXPORT const CFStringRef kCFStreamPropertySocketRemoteHostName;
CF_EXPORT const CFStringRef kCFStreamPropertySocketRemotePortNumber;

typedef CFIndex CFStreamStatus;
enum {
    kCFStreamStatusNotOpen = 0,
    kCFStreamStatusOpening = 1,
    kCFStreamStatusOpen = 2,
    kCFStreamStatusReading = 3,
    kCFStreamStatusWriting = 4,
    kCFStreamStatusAtEnd = 5,
    kCFStreamStatusClosed = 6,
    kCFStreamStatusError = 7
};

typedef CFIndex CFStreamErrorDomain;
enum {
    kCFStreamErrorDomainCustom = -1,
    kCFStreamErrorDomainPOSIX = 1,
    kCFStreamErrorDomainMacOSStatus = 2
};

/* What made a stream fail: an errno value in the POSIX domain; domain 0
 * while there is no error. */
typedef struct {
    CFIndex domain;
    SInt32 error;
} CFStreamError;

CF_EXPORT CFTypeID CFReadStreamGetTypeID(void);
CF_EXPORT CFTypeID CFWriteStreamGetTypeID(void);

/* Streams over the file a "file:" URL names; NULL for NULL or another URL. */
CF_EXPORT CFReadStreamRef CFReadStreamCreateWithFile(CFAllocatorRef allocator, CFURLRef fileURL);
CF_EXPORT CFWriteStreamRef CFWriteStreamCreateWithFile(CFAllocatorRef allocator, CFURLRef fileURL);

/* A read stream over `length` bytes at `bytes`, read in place. When the
 * stream is freed the bytes are given to bytesDeallocator (NULL: the default
 * allocator, which frees memory from malloc); pass kCFAllocatorNull to keep
 * them. NULL for a negative length, or NULL bytes with a positive length. */
CF_EXPORT CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes,
                                                            CFIndex length, CFAllocatorRef bytesDeallocator);
/* A write stream into `bufferCapacity` bytes at `buffer`, written in place;
 * once they are all written the stream is at its end. */
CF_EXPORT CFWriteStreamRef CFWriteStreamCreateWithBuffer(CFAllocatorRef allocator, UInt8* buffer,
                                                         CFIndex bufferCapacity);

CF_EXPORT Boolean CFReadStreamOpen(CFReadStreamRef stream);
CF_EXPORT void CFReadStreamClose(CFReadStreamRef stream);
CF_EXPORT CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream);
CF_EXPORT CFStreamError CFReadStreamGetError(CFReadStreamRef stream);
CF_EXPORT CFTypeRef CFReadStreamCopyProperty(CFReadStreamRef stream, CFStringRef propertyName);
CF_EXPORT Boolean CFReadStreamSetProperty(CFReadStreamRef stream, CFStringRef propertyName,
                                          CFTypeRef propertyValue);
/* Reads at most bufferLength bytes into buffer: the count, 0 at the end, -1
 * on an error. A count of 0 asked for reads nothing and answers 0. */
CF_EXPORT CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength);
/* Whether a Read would give bytes (or the end) without waiting. */
CF_EXPORT Boolean CFReadStreamHasBytesAvailable(CFReadStreamRef stream);

CF_EXPORT Boolean CFWriteStreamOpen(CFWriteStreamRef stream);
CF_EXPORT void CFWriteStreamClose(CFWriteStreamRef stream);
CF_EXPORT CFStreamStatus CFWriteStreamGetStatus(CFWriteStreamRef stream);
CF_EXPORT CFStreamError CFWriteStreamGetError(CFWriteStreamRef stream);
CF_EXPORT CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef stream, CFStringRef propertyName);
CF_EXPORT Boolean CFWriteStreamSetProperty(CFWriteStreamRef stream, CFStringRef propertyName,
                                           CFTypeRef propertyValue);
/* Writes at most bufferLength bytes from buffer: the count, 0 when a fixed
 * buffer is full, -1 on an error. */
CF_EXPORT CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength);
/* Whether a Write would take bytes without waiting. */
CF_EXPORT Boolean CFWriteStreamCanAcceptBytes(CFWriteStreamRef stream);

/* Pairs of socket streams. Either out parameter may be NULL (that half is
 * not made); each one given receives a new stream, or NULL when the pair
 * cannot be made:
 * - over a native socket (not closed by the streams; NULL for a negative
 *   descriptor);
 * - to a host (name or numeric address) and a port from 1 to 65535, looked
 *   up and connected when the first stream is opened;
 * - to the socket a signature names (see CFSocket.h); NULL when its address
 *   is not one the library can translate, or its family differs from the
 *   signature's. A local-domain path must be non-empty and fit the system's
 *   address. */
CF_EXPORT void CFStreamCreatePairWithSocket(CFAllocatorRef allocator, CFSocketNativeHandle sock,
                                            CFReadStreamRef* readStream, CFWriteStreamRef* writeStream);
CF_EXPORT void CFStreamCreatePairWithSocketToHost(CFAllocatorRef allocator, CFStringRef host, UInt32 port,
                                                  CFReadStreamRef* readStream, CFWriteStreamRef* writeStream);
CF_EXPORT void CFStreamCreatePairWithPeerSocketSignature(CFAllocatorRef allocator,
                                                         const CFSocketSignature* signature,
                                                         CFReadStreamRef* readStream,
                                                         CFWriteStreamRef* writeStream);

CF_EXTERN_C_END

#endif
