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

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFError.h>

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

/*
 * Resource properties: what the file system knows of the item that a file
 * URL names (the item itself: a final symbolic link is not followed).
 *
 * Dates: the content's modification and access, the attributes' change and
 * the creation where the file system records it. Sizes of regular files
 * only (none for a folder): the length and the space allocated. The link
 * count, the kind (directory, regular file, symbolic link), whether the item
 * is an alias file (a symbolic link, or a bookmark file: a regular file
 * beginning with kTVBookmarkMark), whether the effective user may read,
 * write or execute it, hidden (a name beginning with '.'), the immutable
 * and automount attributes (system-immutable, mount trigger), whether it is
 * a mount root (volume), a package (a folder holding Contents/Info.plist or
 * Info.plist), its name (also as the localized name), the URLs of its parent
 * folder and of the root of its volume. A hidden extension and user-
 * immutable are always false, the label number 0; the localized label, the
 * type description and the type identifier have no value.
 */

/* Copies the value of one property into *propertyValueTypeRefPtr (a
 * CFTypeRef the caller owns: CFBoolean, CFNumber, CFDate, CFString or
 * CFURL), or NULL when the item has no value for the key or the key is a
 * string that names no property, and answers true. Answers false, with
 * *propertyValueTypeRefPtr NULL and a kCFErrorDomainPOSIX error in *error
 * (when error is not NULL; the caller owns it), when the item cannot be
 * examined (ENOENT for a missing item, ...), when the URL names no local
 * file (EINVAL), and when the key is no string or the value pointer NULL
 * (EINVAL). On success *error is set to NULL. */
CF_EXPORT Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                                  CFErrorRef* error);

/*
 * Bookmarks: data that names a file or folder and finds it again later.
 *
 * The format (every number little-endian; at most 256 KiB in all):
 *    0  kTVBookmarkMark: "TVBM" and the version 1 (16 bits)
 *    6  kind: 0 file, 1 folder, 2 anything else      7  zero
 *    8  device number (64 bits)                     16  inode number (64 bits)
 *   24  the path: a length (32 bits) and its bytes, absolute UTF-8
 *       then the path relative to the item given at creation: a length and
 *       its bytes, relative UTF-8, empty for none
 *       then a count (32 bits) of resource key names, each a length and the
 *       key string's UTF-8 text (the value of one of the kCFURL...Key
 *       constants below)
 * Nothing follows. No text holds a NUL. Bookmark data from outside is read
 * with every length checked against the data; anything else is no bookmark.
 *
 * A bookmark names the item that a symbolic link finally leads to (a loop
 * of links makes none), by its path with every link resolved. Resolving it
 * finds the item at that path while the path holds the same device and
 * inode; else through the relative path against the URL given then; else
 * whatever the path holds now. It is stale (should be made again) when the
 * path holds another item or only the relative path found it. A file moved
 * elsewhere is not found.
 *
 * A bookmark file is a regular file holding bookmark data
 * (CFURLWriteBookmarkDataToFile). Alias files are bookmark files and
 * symbolic links; a symbolic link's bookmark data is that of its target.
 *
 * The options are accepted and have no effect here. Failures answer NULL or
 * false with a kCFErrorDomainPOSIX error in *error when error is not NULL
 * (the caller owns it); on success *error is set to NULL. No function hands
 * back an object together with an error.
 */
#define kTVBookmarkMark "TVBM\x01\x00"
enum { kTVBookmarkMarkLength = 6 };

typedef CFOptionFlags CFURLBookmarkCreationOptions;
typedef CFOptionFlags CFURLBookmarkResolutionOptions;
typedef CFOptionFlags CFURLBookmarkFileCreationOptions;

/* Bookmark data of the existing item that a file URL names; with
 * relativeToURL (a file URL) its path relative to that URL's path is kept
 * too. resourcePropertiesToInclude (an array, or NULL) names resource keys
 * whose names the bookmark carries; elements that are not key strings are
 * dropped. EINVAL for a URL that names no local file, a relativeToURL that
 * is no file URL or a key list that is no array; the system's error number
 * when the item cannot be found (ENOENT, ELOOP, ...); ENAMETOOLONG when the
 * bookmark would pass the size cap. */
CF_EXPORT CFDataRef CFURLCreateBookmarkData(CFAllocatorRef allocator, CFURLRef url,
                                            CFURLBookmarkCreationOptions options,
                                            CFArrayRef resourcePropertiesToInclude, CFURLRef relativeToURL,
                                            CFErrorRef* error);

/* The file URL of the item the bookmark finds (ending in '/' for a folder).
 * *isStale (when isStale is not NULL) is written only when a URL is
 * returned. relativeToURL, a file URL, is what a relative path is resolved
 * against. resourcePropertiesToInclude (an array, or NULL) is not used.
 * EINVAL for data that is no bookmark, a relativeToURL that is no file URL
 * or a key list that is no array; ENOENT when nothing is found. */
CF_EXPORT CFURLRef CFURLCreateByResolvingBookmarkData(CFAllocatorRef allocator, CFDataRef bookmark,
                                                      CFURLBookmarkResolutionOptions options,
                                                      CFURLRef relativeToURL,
                                                      CFArrayRef resourcePropertiesToInclude, Boolean* isStale,
                                                      CFErrorRef* error);

/* The bookmark data of the alias file that a file URL names: a bookmark
 * file's contents, or the bookmark of a symbolic link's target. EINVAL for
 * an item that is no alias file (or a URL that names no local file). */
CF_EXPORT CFDataRef CFURLCreateBookmarkDataFromFile(CFAllocatorRef allocator, CFURLRef fileURL,
                                                    CFErrorRef* errorRef);

/* Writes bookmark data to a bookmark file at the path that a file URL names,
 * through a temporary file beside it and a rename, so that a failure leaves
 * whatever was there. EINVAL for data that is no bookmark or a URL that
 * names no local file. */
CF_EXPORT Boolean CFURLWriteBookmarkDataToFile(CFDataRef bookmarkRef, CFURLRef fileURL,
                                               CFURLBookmarkFileCreationOptions options, CFErrorRef* errorRef);

/* The resource keys. */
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
