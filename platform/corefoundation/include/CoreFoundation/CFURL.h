/*
 * CFURL.h: URLs, their components and file-system paths, FSRef records and
 * the keys of the file-system resource properties.
 *
 * A URL keeps its text exactly as it was given, and possibly a base URL that
 * the text is relative to. The text must be a URI reference of RFC 3986: an
 * absolute URL ("http://host/a?q") or a relative reference ("a/b.txt",
 * "//host/x", ""); anything else (a space, a non-ASCII character, a bad
 * percent escape, an unclosed IPv6 literal) makes no URL. A text that has a
 * scheme is absolute and keeps no base, whatever base is given. Two URLs are
 * equal when their texts are the same and their bases are equal (or both
 * absent).
 *
 * The components (scheme, host, user, password, port, query) are those of
 * the absolute URL, resolved against the base chain as RFC 3986 section 5
 * resolves references.
 */
#ifndef TREVALUNE_CF_CFURL_H
#define TREVALUNE_CF_CFURL_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2
};

CF_EXPORT CFTypeID CFURLGetTypeID(void);

/* A URL of the text, relative to baseURL when the text is a relative
 * reference (baseURL may be NULL); NULL when the text is no URI reference. */
CF_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);

/* The "file:" URL of a path. Only kCFURLPOSIXPathStyle is known here (any
 * other style gives NULL). Every byte of the path's UTF-8 form except
 * letters, digits, '-', '.', '_', '~' and '/' is percent-escaped with
 * upper-case digits; a directory's URL ends in '/', any other has its
 * trailing '/' removed. An absolute path gives "file:///..." without a base;
 * a relative one gives a relative URL whose base is the current folder. An
 * empty path, or one that is no valid UTF-16, gives NULL. */
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                 CFURLPathStyle pathStyle, Boolean isDirectory);

/* The URL resolved against its base chain, without a base; the URL itself,
 * retained, when it has no base. */
CF_EXPORT CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);

/* A copy of the URL (with the same base) whose path has pathComponent
 * appended, escaped as file-system paths are, after a '/' when the path does
 * not end in one, and followed by '/' when isDirectory. NULL for a URL that
 * cannot be decomposed or an empty component. */
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef pathComponent, Boolean isDirectory);

/* Whether the URL has a hierarchical path: true for a URL whose text after
 * "scheme:" begins with '/', and for a relative URL without an absolute
 * base; false for an opaque URL such as "mailto:a@example.com". */
CF_EXPORT Boolean CFURLCanBeDecomposed(CFURLRef anURL);

/* The port number, or -1 when the URL has none (or one beyond 32 bits). */
CF_EXPORT SInt32 CFURLGetPortNumber(CFURLRef anURL);

/* Writes the path of a "file:" URL (host empty or "localhost"), or of a
 * relative URL without an absolute base, into buffer as a NUL-terminated
 * byte string, with the percent escapes decoded and a trailing '/' removed
 * (except for the root). resolveAgainstBase false gives the URL's own,
 * possibly relative, path. False, writing nothing, for any other URL, a path
 * holding an escaped NUL, an empty path, or a buffer shorter than the path
 * and its terminator. */
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                                   CFIndex maxBufLen);

/* The base URL and the URL's own text (Get rule: not retained). */
CF_EXPORT CFURLRef CFURLGetBaseURL(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLGetString(CFURLRef anURL);

/* The components of the absolute URL; NULL when it has none (an empty host
 * or net location counts as none). The scheme, net location ("user:pw@host:
 * port") and query come as written; the host (without the brackets of an IP
 * literal), the user name and the password with their percent escapes
 * decoded (NULL when they do not decode to UTF-8). The query keeps the
 * escapes when charactersToLeaveEscaped is NULL; otherwise every escape is
 * decoded except those of the (ASCII) characters named, and a query that
 * does not decode to UTF-8 gives NULL. */
CF_EXPORT CFStringRef CFURLCopyScheme(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyHostName(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyNetLocation(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyUserName(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyPassword(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped);

/*
 * FSRef: an 80-byte record that names an existing file or folder for the
 * life of the process. It holds no pointer: a magic number, a version, a key
 * drawn at random when the process first makes one, the item's device and
 * inode numbers, an index into the process's table of paths and a check word
 * over all of them. A record is accepted only when every field checks out
 * and its path still holds that device and inode; a record of another
 * process, an edited record and a record of a file that was moved or
 * replaced give NULL. The item itself is named: a final symbolic link is
 * not followed.
 */
typedef struct {
    UInt8 hidden[80];
} FSRef;

/* The URL of the item the record names (ending in '/' for a folder). */
CF_EXPORT CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef);
/* Fills the record for the existing item that a file URL names; false,
 * writing nothing, otherwise. */
CF_EXPORT Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);

CF_EXPORT const CFStringRef kCFURLAttributeModificationDateKey;
CF_EXPORT const CFStringRef kCFURLContentAccessDateKey;
CF_EXPORT const CFStringRef kCFURLContentModificationDateKey;
CF_EXPORT const CFStringRef kCFURLCreationDateKey;
CF_EXPORT const CFStringRef kCFURLFileSizeKey;
CF_EXPORT const CFStringRef kCFURLHasHiddenExtensionKey;
CF_EXPORT const CFStringRef kCFURLIsAliasFileKey;
CF_EXPORT const CFStringRef kCFURLIsDirectoryKey;
CF_EXPORT const CFStringRef kCFURLIsExecutableKey;
CF_EXPORT const CFStringRef kCFURLIsHiddenKey;
CF_EXPORT const CFStringRef kCFURLIsMountTriggerKey;
CF_EXPORT const CFStringRef kCFURLIsPackageKey;
CF_EXPORT const CFStringRef kCFURLIsReadableKey;
CF_EXPORT const CFStringRef kCFURLIsRegularFileKey;
CF_EXPORT const CFStringRef kCFURLIsSymbolicLinkKey;
CF_EXPORT const CFStringRef kCFURLIsSystemImmutableKey;
CF_EXPORT const CFStringRef kCFURLIsUserImmutableKey;
CF_EXPORT const CFStringRef kCFURLIsVolumeKey;
CF_EXPORT const CFStringRef kCFURLIsWritableKey;
CF_EXPORT const CFStringRef kCFURLLabelNumberKey;
CF_EXPORT const CFStringRef kCFURLLinkCountKey;
CF_EXPORT const CFStringRef kCFURLLocalizedLabelKey;
CF_EXPORT const CFStringRef kCFURLLocalizedNameKey;
CF_EXPORT const CFStringRef kCFURLLocalizedTypeDescriptionKey;
CF_EXPORT const CFStringRef kCFURLNameKey;
CF_EXPORT const CFStringRef kCFURLParentDirectoryURLKey;
CF_EXPORT const CFStringRef kCFURLTotalFileAllocatedSizeKey;
CF_EXPORT const CFStringRef kCFURLTypeIdentifierKey;
CF_EXPORT const CFStringRef kCFURLVolumeURLKey;

CF_EXTERN_C_END

#endif
