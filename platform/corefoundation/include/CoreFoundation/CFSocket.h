/*
 * CFSocket.h: the native socket handle and the socket signature, as the
 * stream functions take them (CFStream.h). There is no socket object here.
 *
 * A signature names a socket to connect to: a protocol family, a socket
 * type, a protocol and an address. The address is data in the layout of the
 * socket addresses of the BSD family, which this library translates to the
 * running system's:
 *
 *   byte 0   the address's length in bytes, this byte included
 *   byte 1   the address family: 1 the local domain, 2 IPv4, 30 IPv6
 *   local:   bytes 2..  the path, ended by a zero byte or the length
 *   IPv4:    bytes 2-3 the port (network order), 4-7 the address
 *   IPv6:    bytes 2-3 the port, 4-7 the flow information, 8-23 the
 *            address, 24-27 the scope
 *
 * The protocol families are numbered as the address families; the socket
 * types as usual (1 stream, 2 datagram, 5 sequenced packets), where type 0
 * means the stream type.
 */
#ifndef TREVALUNE_CF_CFSOCKET_H
#define TREVALUNE_CF_CFSOCKET_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>

CF_EXTERN_C_BEGIN

/* The operating system's descriptor of a socket. */
typedef int CFSocketNativeHandle;

typedef struct {
    SInt32 protocolFamily;
    SInt32 socketType;
    SInt32 protocol;
    CFDataRef address;
} CFSocketSignature;

CF_EXTERN_C_END

#endif
