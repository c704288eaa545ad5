#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "cfobjects/core/CFStringArgument.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

class CFArray;
class CFBoolean;
class CFData;
class CFDate;
class CFNumber;
class CFString;

/// A platform URL: made from text (absolute, or relative to another URL),
/// from a file-system path, from an FSRef record, from a file item (an alias
/// resolved to its target when asked) or from bookmark data, and taken apart
/// into its components, its path, its base and the file item it names; the
/// resource properties of the item it names; bookmark data of file items.
///
/// Every operation that yields another URL makes a new wrapper. A text or
/// path the platform cannot turn into a URL gives a wrapper that holds no
/// reference, without an error; such a wrapper answers the empty text, -1,
/// false or nil.
///
/// Parameters that go to the platform as strings take a platform string or
/// text (CFStringArgument).
class CFURL : public CFType, public std::enable_shared_from_this<CFURL> {
public:
    using CFType::CFType;
    using CFType::Constructor;

    /// A function that copies one text component of a URL: a platform
    /// string owned by the caller, or nil when the URL has no such part.
    using CopyStringValueDelegate = CFStringRef (*)(const CFURL* url);

    /// The URL type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A variant holding StringValue.
    fw::Variant Event_VariantValue() const override;

    /// The URL resolved against its base; a wrapper holding no reference
    /// when this one holds none. Never nil.
    virtual std::shared_ptr<CFURL> AbsoluteURL() const;
    /// A copy with a path component appended (a folder's ending in '/');
    /// a wrapper holding no reference when this one holds none.
    virtual std::shared_ptr<CFURL> AppendComponent(const CFStringArgument& component, bool isDirectory) const;
    /// The URL of the text relative to `base` (nil, or a wrapper holding no
    /// reference, for none). Holds no reference when the text is no URL.
    virtual void Constructor(const std::shared_ptr<CFURL>& base, const CFStringArgument& text);
    /// The URL of a file item's URL path; nothing for a nil item. With
    /// `resolveAlias`, an alias item gives the URL of its target: through
    /// its bookmark data when the platform has CFURLCreateBookmarkDataFromFile
    /// (asked once per run), else (or when that fails) through the child
    /// lookup of the item's parent folder, which follows aliases.
    /// fw::NilObjectException when that lookup has no parent folder or finds
    /// no item.
    virtual void Constructor(const std::shared_ptr<fw::FileItem>& item, bool resolveAlias);
    /// The URL of the text, without a base.
    virtual void Constructor(const CFStringArgument& text);
    virtual fw::Text HostName() const;
    virtual bool IsDecomposable() const;
    /// The net location by name ("CFURLCopyNetLocation" in "Carbon.framework").
    virtual fw::Text NetLocation() const;
    /// The password by name ("CFURLCopyPassword" in "Carbon.framework").
    virtual fw::Text Password() const;
    /// The file-system path of a file URL (against the base when asked); the
    /// empty text for any other URL and for a path of 64 KiB or more.
    virtual fw::Text Path(bool resolveAgainstBase) const;
    /// The port number; -1 without one.
    virtual std::int64_t Port() const;
    /// The query as written, percent escapes kept. The text is not used.
    virtual fw::Text QueryString(const fw::Text& unused) const;
    /// The URL of the item an alias file leads to; this very wrapper when
    /// the URL names no alias file; nil when the platform makes no bookmark
    /// data of the alias or finds no item. fw::NilObjectException when it
    /// cannot tell whether the URL names an alias (a missing item, a wrapper
    /// holding no reference).
    virtual std::shared_ptr<CFURL> ResolveAlias(std::uint32_t options);
    virtual fw::Text Scheme() const;
    virtual fw::Text UserName() const;

    /// Nil with the wrapper holding no reference, else the base URL (nil for
    /// a URL without one).
    std::shared_ptr<CFURL> BaseURL() const;
    /// The URL's own text, relative to its base when it has one.
    fw::Text RelativeURL() const;
    /// The URL's complete text: the RelativeURL of the AbsoluteURL.
    fw::Text StringValue() const;
    /// The file item a file URL names; nil for any other URL.
    std::shared_ptr<fw::FileItem> Item() const;

    // The resource properties of the item the URL names, each read anew
    // from the platform (the key fetched by name from the Carbon bundle);
    // nil when the wrapper holds no reference or the property cannot be read
    // (a missing item, a URL naming no file, a key the item has no value
    // for). fw::TypeMismatchException when the platform's value is not of
    // the property's class.

    /// Whether the item exists: IsRegularFile gives a value.
    bool Exists() const;
    std::shared_ptr<CFDate> AttributeModificationDate() const;
    std::shared_ptr<CFDate> ContentAccessDate() const;
    std::shared_ptr<CFDate> ContentModificationDate() const;
    std::shared_ptr<CFDate> CreationDate() const;
    std::shared_ptr<CFNumber> FileSize() const;
    /// The link count (kCFURLLinkCountKey).
    std::shared_ptr<CFNumber> HardLinkCount() const;
    std::shared_ptr<CFBoolean> HasHiddenExtension() const;
    /// Whether the item is an alias file (kCFURLIsAliasFileKey).
    std::shared_ptr<CFBoolean> IsAlias() const;
    std::shared_ptr<CFBoolean> IsDirectory() const;
    std::shared_ptr<CFBoolean> IsExecutable() const;
    std::shared_ptr<CFBoolean> IsHidden() const;
    std::shared_ptr<CFBoolean> IsMountTrigger() const;
    std::shared_ptr<CFBoolean> IsPackage() const;
    std::shared_ptr<CFBoolean> IsReadable() const;
    std::shared_ptr<CFBoolean> IsRegularFile() const;
    std::shared_ptr<CFBoolean> IsSymbolicLink() const;
    std::shared_ptr<CFBoolean> IsSystemImmutable() const;
    std::shared_ptr<CFBoolean> IsUserImmutable() const;
    std::shared_ptr<CFBoolean> IsVolume() const;
    std::shared_ptr<CFBoolean> IsWritable() const;
    std::shared_ptr<CFNumber> LabelNumber() const;
    std::shared_ptr<CFString> LocalizedLabel() const;
    std::shared_ptr<CFString> LocalizedName() const;
    std::shared_ptr<CFString> LocalizedTypeDescription() const;
    std::shared_ptr<CFString> Name() const;
    std::shared_ptr<CFURL> ParentDirectoryURL() const;
    std::shared_ptr<CFNumber> TotalFileAllocatedSize() const;
    std::shared_ptr<CFString> TypeIdentifier() const;
    std::shared_ptr<CFURL> VolumeURL() const;

    /// The platform's type identifier of URLs, asked once per run.
    static std::uint64_t ClassID();

    /// The URL of a path in the platform's path style (0 POSIX, 1 HFS),
    /// passed on unchanged. Never nil.
    static std::shared_ptr<CFURL> CreateFromFilesystemPath(const CFStringArgument& path, std::int64_t pathStyle,
                                                           bool isDirectory);
    static std::shared_ptr<CFURL> CreateFromPOSIXPath(const CFStringArgument& path, bool isDirectory);
    static std::shared_ptr<CFURL> CreateFromHFSPath(const CFStringArgument& path, bool isDirectory);
    /// The URL of the item an FSRef record names; fw::NilObjectException for
    /// a nil buffer, a wrapper holding no reference for a buffer shorter
    /// than a record. Never nil.
    static std::shared_ptr<CFURL> CreateFromFSRef(const std::shared_ptr<fw::ByteBuffer>& fsRef);

    // Bookmark data. Items become URLs through the file-item construction
    // without alias resolution. Resource keys are names of resource
    // properties ("NSURLNameKey", ...); nil and an empty list stand for none.
    // Options are the platform's creation or resolution options. The
    // platform functions are resolved by name in "Carbon.framework"
    // (fw::FunctionNotFoundException without them); a platform failure gives
    // nil, and the error object it hands back is released.

    /// Bookmark data of the item; nil for a nil item, without a lookup.
    static std::shared_ptr<CFData> CreateBookmarkData(const std::shared_ptr<fw::FileItem>& item,
                                                      std::uint32_t options,
                                                      const std::shared_ptr<std::vector<fw::Text>>& resourceKeys,
                                                      const std::shared_ptr<fw::FileItem>& relativeTo);
    /// The bookmark data an alias file holds; nil for a nil item, without a
    /// lookup.
    static std::shared_ptr<CFData> CreateBookmarkDataFromFile(const std::shared_ptr<fw::FileItem>& aliasFile);
    /// The URL that bookmark data resolves to. `isStale` is set false first,
    /// then true when the platform says the bookmark should be made again.
    /// fw::NilObjectException for nil data.
    static std::shared_ptr<CFURL> CreateByResolvingBookmarkData(
        const std::shared_ptr<CFData>& bookmark, bool& isStale, std::uint32_t options,
        const std::shared_ptr<std::vector<fw::Text>>& resourceKeys, const std::shared_ptr<fw::FileItem>& relativeTo);
    /// The same, dropping the stale flag.
    static std::shared_ptr<CFURL> CreateByResolvingBookmarkData(
        const std::shared_ptr<CFData>& bookmark, std::uint32_t options,
        const std::shared_ptr<std::vector<fw::Text>>& resourceKeys, const std::shared_ptr<fw::FileItem>& relativeTo);

    /// Construction from text (or a platform string) with no base:
    /// `New<CFURL>(nullptr, "...")`. Without it, nil and a text would reach
    /// the file-item construction, which takes a pointer as its flag.
    template <class T>
        requires(std::constructible_from<CFStringArgument, T &&> && !std::same_as<std::remove_cvref_t<T>, bool>)
    void Constructor(std::nullptr_t, T&& text) {
        Constructor(std::shared_ptr<CFURL>(), CFStringArgument(std::forward<T>(text)));
    }

private:
    /// The text of the component that the delegate copies; the empty text
    /// (without calling it) when the wrapper holds no reference.
    /// fw::NilObjectException for a nil delegate.
    fw::Text StringValue(CopyStringValueDelegate copy) const;

    // The component copy functions: the platform's copy for the URL's
    // reference; fw::NilObjectException for a nil URL.
    static CFStringRef CopyHostName(const CFURL* url);
    static CFStringRef CopyNetLocation(const CFURL* url);
    static CFStringRef CopyPassword(const CFURL* url);
    static CFStringRef CopyQueryString(const CFURL* url);
    static CFStringRef CopyScheme(const CFURL* url);
    static CFStringRef CopyUserName(const CFURL* url);

    /// The value of one resource property, which the caller owns; nil when
    /// the wrapper holds no reference (nothing is looked up) or the
    /// property cannot be read (the platform's error object is released).
    /// fw::NilObjectException without the Carbon bundle.
    CFTypeRef ResourcePropertyForKey(const fw::Text& keyConstantName) const;
    /// ResourcePropertyForKey wrapped in a new T that adopts the value.
    template <class T>
    std::shared_ptr<T> ResourceProperty(const char* keyConstantName) const;

    /// A new wrapper adopting a URL the caller owns (nil: holding none).
    static std::shared_ptr<CFURL> Adopt(CFURLRef owned);
    /// A platform array of the resource keys' strings; nil for none.
    static std::shared_ptr<CFArray> ResourceKeyArray(const std::shared_ptr<std::vector<fw::Text>>& resourceKeys);
};

// A text and nil never reach the adopting construction or the file-item
// construction.
static_assert(ConstructibleWrapper<CFURL, std::nullptr_t, const char (&)[14]>);
static_assert(ConstructibleWrapper<CFURL, std::nullptr_t, const fw::Text&>);
static_assert(ConstructibleWrapper<CFURL, std::nullptr_t, CFStringRef>);
static_assert(ConstructibleWrapper<CFURL, CFTypeRef, HasOwnership>);
static_assert(ConstructibleWrapper<CFURL, std::shared_ptr<fw::FileItem>, bool>);
static_assert(ConstructibleWrapper<CFURL, std::nullptr_t, bool>);
static_assert(!ConstructibleWrapper<CFURL, CFTypeRef, bool>);

}  // namespace CoreFoundation
